// The open recovery dialog (at most one specification), and the guard that turns a missing
// desktop bridge into one error notice.
import { create } from 'zustand';
import { isBridgeUnavailableError } from '../../bridge/bridge';
import { useToastStore } from '../notices/toastStore';
import { buildActionRecovery } from './buildRecovery';
import { markActionHandled, type HandledError } from './handled';
import type { FailureInput, RecoverySpec } from './types';

interface RecoveryDialogState {
  isOpen: boolean;
  spec: RecoverySpec | undefined;
  open(spec: RecoverySpec): void;
  openFromFailure(input: FailureInput): RecoverySpec;
  close(): void;
}

export const useRecoveryDialog = create<RecoveryDialogState>()((set) => ({
  isOpen: false,
  spec: undefined,
  open(spec) {
    set({ isOpen: true, spec });
  },
  openFromFailure(input) {
    const spec = buildActionRecovery(input);
    set({ isOpen: true, spec });
    return spec;
  },
  close() {
    set({ isOpen: false, spec: undefined });
  },
}));

export function bridgeRequiredMessage(label: string): string {
  return `${label} requires the Ostrel desktop backend. Start the desktop shell (in development, with the project's development start command) or open the packaged Ostrel desktop application.`;
}

export function guardBridgeFailure(error: unknown, label: string): HandledError | undefined {
  if (!isBridgeUnavailableError(error)) return undefined;
  useToastStore.getState().error(bridgeRequiredMessage(label));
  return markActionHandled(error);
}
