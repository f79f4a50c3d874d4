// What the agents feature offers the rest of the page; everything else in the folder is its own.
export { AgentControlPanel } from './activity/AgentControlPanel';
export { CommandLogView } from './activity/CommandLogView';
export { useAgentControl } from './agentControlStore';
export { useAgentProposals } from './agentProposalsStore';
export type { AgentSession, AuditEvent, SessionStatus } from './agentRuntime';
export { AgentProposalCards } from './cards/AgentProposalCards';
export { FleetStageContent } from './fleet/FleetStageContent';
export { type ProposedAction, useProposedActions } from './proposed/proposedActionsStore';
