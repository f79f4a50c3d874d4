// The quick-connect card's wiring: the sidecar runtime read, the connection test, copying the
// configuration block and opening the public guide.
import { useEffect, useRef, useState } from 'react';
import { useIntl } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText } from '../../shared/recovery/handled';
import { openAddress } from '../openAddress';
import { FREE_SHELL_TEST_RESULT, MCP_CONFIG_TEMPLATE, MCP_GUIDE_ADDRESS, runtimeStatusKind, type RuntimeStatusKind } from './mcpContract';
import { runtimeStatusText } from './agentMcpTexts';

const COPIED_MS = 2000;

export interface RuntimeView {
  serverStatus?: string;
  serverMessage?: string;
  error?: string;
}

async function readRuntime(): Promise<RuntimeView> {
  try {
    const snapshot = await (sendCommand('rpc_agent_mcp_get_runtime') as Promise<{ serverStatus?: unknown; serverMessage?: unknown } | null>);
    return {
      serverStatus: typeof snapshot?.serverStatus === 'string' ? snapshot.serverStatus : 'unknown',
      serverMessage: typeof snapshot?.serverMessage === 'string' ? snapshot.serverMessage : '',
    };
  } catch (failure) {
    return { error: errorText(failure) };
  }
}

export function useAgentRuntime(bridge: boolean) {
  const intl = useIntl();
  const [copyState, setCopyState] = useState<'idle' | 'copied'>('idle');
  const [testResult, setTestResult] = useState<string | null>(null);
  const [runtime, setRuntime] = useState<RuntimeView>({});
  const copyTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    if (!bridge) return undefined;
    let live = true;
    void readRuntime().then((view) => live && setRuntime(view));
    return () => {
      live = false;
    };
  }, [bridge]);
  useEffect(() => () => clearTimeout(copyTimer.current), []);

  const runtimeKind: RuntimeStatusKind = bridge && !runtime.error ? runtimeStatusKind(runtime.serverStatus) : 'free-shell';
  const runtimeFailed = bridge && runtime.error !== undefined;

  const testConnection = async () => {
    if (!bridge) {
      setTestResult(FREE_SHELL_TEST_RESULT);
      return;
    }
    const view = await readRuntime();
    setRuntime(view);
    if (view.error !== undefined) {
      setTestResult(
        intl.formatMessage({ id: 'settings.agentMcp.test.failed', defaultMessage: 'Could not read the MCP runtime: {error}' }, { error: view.error }),
      );
      return;
    }
    const kind = runtimeStatusKind(view.serverStatus);
    setTestResult(kind === 'free-shell' ? FREE_SHELL_TEST_RESULT : `${runtimeStatusText(intl, kind, view.serverStatus)}: ${view.serverMessage ?? ''}`);
  };

  const copyConfig = async () => {
    const clipboard = typeof navigator === 'undefined' ? undefined : navigator.clipboard;
    if (!clipboard || typeof clipboard.writeText !== 'function') return;
    try {
      await clipboard.writeText(MCP_CONFIG_TEMPLATE);
    } catch {
      return;
    }
    setCopyState('copied');
    clearTimeout(copyTimer.current);
    copyTimer.current = setTimeout(() => setCopyState('idle'), COPIED_MS);
  };

  const openGuide = async () => {
    try {
      await openAddress(MCP_GUIDE_ADDRESS);
    } catch (failure) {
      useToastStore.getState().error(errorText(failure));
    }
  };

  return { runtime, runtimeKind, runtimeFailed, copyState, testResult, copyConfig, testConnection, openGuide };
}
