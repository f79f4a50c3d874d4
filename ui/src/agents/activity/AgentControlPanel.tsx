// The agent control panel: the MCP sidecar's runtime state, observed sessions, approval policy, an
// activity report and the audit stream. It shows evidence; agents act only through proposals.
import { AgentActivityReport } from './AgentActivityReport';
import { ApprovalPolicySection, AuditSection, ControlHeader, SessionsSection } from './ControlSections';
import { useRuntimePolling } from './useRuntimePolling';

export { AgentActivityReport } from './AgentActivityReport';
export { serverMessageText } from './controlTexts';

export function AgentControlPanel() {
  const { checking, refresh } = useRuntimePolling();
  return (
    <div className="space-y-3" data-testid="agent-control">
      <ControlHeader checking={checking} onRefresh={() => void refresh()} />

      <SessionsSection />

      <ApprovalPolicySection />

      <AgentActivityReport />

      <AuditSection />
    </div>
  );
}
