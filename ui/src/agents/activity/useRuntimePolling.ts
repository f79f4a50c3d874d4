// Keeps the agent runtime's state fresh while the control panel shows: a first read when nothing is
// known yet, a poll, and a manual refresh with its busy flag.
import { useEffect, useState } from 'react';
import { useAgentControl } from '../agentControlStore';

const POLL_MS = 5000;

export function useRuntimePolling() {
  const serverStatus = useAgentControl((state) => state.serverStatus);
  const sessionCount = useAgentControl((state) => state.sessions.length);
  const auditCount = useAgentControl((state) => state.auditEvents.length);
  const [checking, setChecking] = useState(false);

  useEffect(() => {
    const state = useAgentControl.getState();
    if (state.sessions.length === 0 && state.auditEvents.length === 0 && state.serverStatus !== 'running' && state.serverStatus !== 'not_configured') {
      // A failed read shows in the store's server status; it never rejects.
      void state.loadRuntime().catch(() => undefined);
    }
    const timer = setInterval(
      () =>
        void useAgentControl
          .getState()
          .loadRuntime()
          // A failed read shows in the store's server status; it never rejects.
          .catch(() => undefined),
      POLL_MS,
    );
    return () => clearInterval(timer);
  }, [sessionCount, auditCount, serverStatus]);

  async function refresh() {
    setChecking(true);
    try {
      await useAgentControl.getState().loadRuntime();
    } catch {
      await useAgentControl
        .getState()
        .loadRuntime()
        // A failed read shows in the store's server status; it never rejects.
        .catch(() => undefined);
    } finally {
      setChecking(false);
    }
  }

  return { checking, refresh };
}
