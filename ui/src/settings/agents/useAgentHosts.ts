// The agent hosts found on this machine and one-click registration of the sidecar in a host's
// configuration. One registration per host at a time, also for clicks that arrive before the
// button has redrawn as disabled; other hosts stay available.
import { useCallback, useEffect, useRef, useState } from 'react';
import { sendCommand } from '../../bridge/commands';
import { errorText } from '../../shared/recovery/handled';
import { useToastStore } from '../../shared/notices/toastStore';
import { readHosts, type AgentHost } from './mcpContract';

export const CONNECT_NOTICE_MS = 6000;

export interface ConnectTexts {
  success(values: { name: string; path: string; backup: string }): string;
  backupNote: string;
  error(values: { name: string; error: string }): string;
}

export function connectSuccessText(texts: ConnectTexts, host: AgentHost, reply: unknown): string {
  const answer = typeof reply === 'object' && reply !== null ? (reply as { config_path?: unknown; backed_up?: unknown }) : {};
  const path = typeof answer.config_path === 'string' && answer.config_path ? answer.config_path : host.config_path;
  return texts.success({ name: host.name, path, backup: answer.backed_up === true ? texts.backupNote : '' });
}

export function useAgentHosts(texts: ConnectTexts) {
  const [hosts, setHosts] = useState<AgentHost[]>([]);
  const [connectingHostId, setConnectingHostId] = useState<string | null>(null);
  const connecting = useRef(new Set<string>());
  const live = useRef(true);

  const detect = useCallback(async () => {
    try {
      const found = readHosts(await sendCommand('mcp_detect_hosts'));
      if (live.current) setHosts(found);
    } catch {
      if (live.current) setHosts([]);
    }
  }, []);

  useEffect(() => {
    live.current = true;
    void detect();
    return () => {
      live.current = false;
    };
  }, [detect]);

  const connect = useCallback(
    async (host: AgentHost) => {
      if (connecting.current.has(host.id)) return;
      connecting.current.add(host.id);
      setConnectingHostId(host.id);
      const toasts = useToastStore.getState();
      try {
        const reply = await sendCommand('mcp_connect_host', { hostId: host.id });
        toasts.show(connectSuccessText(texts, host, reply), 'success', CONNECT_NOTICE_MS);
        await detect();
      } catch (failure) {
        toasts.show(texts.error({ name: host.name, error: errorText(failure) }), 'error', CONNECT_NOTICE_MS);
      } finally {
        connecting.current.delete(host.id);
        if (live.current) setConnectingHostId((current) => (current === host.id ? null : current));
      }
    },
    [detect, texts],
  );

  return { hosts, connectingHostId, connect };
}
