// Agent write proposals as the proposal bridge reports them, read defensively: the bridge relays
// what an agent sent, so every field is checked and unknown kinds are dropped.

export const PROPOSAL_TYPES = ['merge', 'rebase', 'discard', 'reset', 'patch', 'plan'] as const;
export type ProposalType = (typeof PROPOSAL_TYPES)[number];

export interface ProposalBody {
  operationType: ProposalType;
  sourceRef?: string;
  targetRef?: string;
  strategy?: string;
  ontoRef?: string;
  currentRef?: string;
  interactive?: boolean;
  paths?: string[];
  mode?: string;
  patchContent?: string;
  applyToIndex?: boolean;
  steps?: ProposalBody[];
}

export interface Proposal extends ProposalBody {
  previewId: string;
  agentId: string;
  repoPath: string;
  reason: string;
  requestedAt: string | number | undefined;
  status: string;
  simulated?: boolean;
}

const text = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);

function readBody(raw: Record<string, unknown>): ProposalBody | undefined {
  const operationType = raw.operationType === undefined || raw.operationType === null ? 'merge' : raw.operationType;
  if (!PROPOSAL_TYPES.includes(operationType as ProposalType)) return undefined;
  const body: ProposalBody = { operationType: operationType as ProposalType };
  for (const field of ['sourceRef', 'targetRef', 'strategy', 'ontoRef', 'currentRef', 'mode', 'patchContent'] as const) {
    const value = text(raw[field]);
    if (value !== undefined) body[field] = value;
  }
  if (typeof raw.interactive === 'boolean') body.interactive = raw.interactive;
  if (typeof raw.applyToIndex === 'boolean') body.applyToIndex = raw.applyToIndex;
  if (Array.isArray(raw.paths)) body.paths = raw.paths.filter((path): path is string => typeof path === 'string');
  if (body.operationType === 'plan') {
    const steps = Array.isArray(raw.steps) ? raw.steps : [];
    // A step of an unknown kind stays, so that running the plan reports it instead of silently
    // doing less than the agent asked.
    body.steps = steps
      .filter((step): step is Record<string, unknown> => typeof step === 'object' && step !== null)
      .map((step) => readBody(step) ?? ({ operationType: String(step.operationType) } as unknown as ProposalBody));
    if (body.steps.length === 0) return undefined;
  }
  return body;
}

export function readProposal(raw: unknown): Proposal | undefined {
  if (typeof raw !== 'object' || raw === null) return undefined;
  const record = raw as Record<string, unknown>;
  const previewId = text(record.previewId);
  if (!previewId) return undefined;
  const body = readBody(record);
  if (!body) return undefined;
  const requestedAt = typeof record.requestedAt === 'number' || typeof record.requestedAt === 'string' ? record.requestedAt : undefined;
  return {
    ...body,
    previewId,
    agentId: text(record.agentId) ?? '',
    repoPath: text(record.repoPath) ?? '',
    reason: text(record.reason) ?? '',
    requestedAt,
    status: text(record.status) ?? 'pending',
    ...(record.simulated === true ? { simulated: true } : {}),
  };
}

export function readProposals(reply: unknown): Proposal[] {
  if (!Array.isArray(reply)) return [];
  return reply.map(readProposal).filter((proposal): proposal is Proposal => proposal !== undefined);
}
