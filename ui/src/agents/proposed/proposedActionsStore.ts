// Follow-up actions the git service proposes for the shown repository, streamed by the
// application. An action is sent back exactly as it arrived: the service runs only what it
// proposed itself, so the page never composes a command line.
import { create } from 'zustand';
import { sendCommand } from '../../bridge/commands';
import { listenAppEvent } from '../../bridge/appEvents';
import { shownRepositoryLinks } from '../../shared/featureLinks/shownRepository';
import { errorText } from '../../shared/recovery/handled';
import { actionFingerprint, addDismissed, dismissalKeys, readDismissed, withoutDismissed, writeDismissed, type ProposedAction } from './dismissed';

export type { ProposedAction } from './dismissed';

export interface CommandOutput {
  visible: boolean;
  title: string;
  stdout: string;
  stderr: string;
  success: boolean;
}

interface RunReply {
  success?: boolean;
  stdout?: string;
  stderr?: string;
}

export interface ProposedActionsState {
  repoId: string | null;
  actions: ProposedAction[];
  loading: boolean;
  error: string | null;
  commandOutput: CommandOutput | undefined;
  subscribe(repoId: string | null | undefined): () => void;
  clear(): void;
  dismissCurrent(): void;
  runAction(action: ProposedAction): Promise<void>;
  closeOutput(): void;
}

export const NO_REPOSITORY_SELECTED = 'No repository selected.';

function keysFor(repoId: string): string[] {
  const links = shownRepositoryLinks();
  const tabPath = links.tabPathOf(repoId);
  return dismissalKeys(repoId, tabPath ? links.pathKeyOf(tabPath) : null);
}

function parseActions(payload: unknown): ProposedAction[] {
  const list = (payload as { actions?: unknown } | null)?.actions;
  if (!Array.isArray(list)) return [];
  return list.filter(
    (entry): entry is ProposedAction => typeof entry === 'object' && entry !== null && typeof entry.name === 'string' && typeof entry.run === 'string',
  );
}

export const useProposedActions = create<ProposedActionsState>()((set, get) => {
  // Subscription bookkeeping lives beside the store: the listeners, and a generation that makes
  // late events and replies of an older subscription harmless.
  let generation = 0;
  let removers: Array<() => void> = [];
  const removeListeners = () => {
    for (const remove of removers) remove();
    removers = [];
  };

  return {
    repoId: null,
    actions: [],
    loading: false,
    error: null,
    commandOutput: undefined,

    subscribe(repoId) {
      if (!repoId) {
        set({ actions: [], loading: false, error: NO_REPOSITORY_SELECTED });
        return () => {};
      }
      if (get().repoId === repoId && removers.length === 2) {
        set({ loading: false, error: null });
        return () => {};
      }
      const mine = ++generation;
      const current = () => generation === mine;
      set({ repoId, loading: true, error: null });
      removeListeners();
      removers = [
        listenAppEvent('proposed_actions:update', (payload) => {
          if (!current()) return;
          const shown = get().repoId;
          if (!shown || (payload as { repoId?: unknown } | null)?.repoId !== shown) return;
          set({ actions: withoutDismissed(parseActions(payload), readDismissed(), keysFor(shown)), loading: false, error: null });
        }),
        listenAppEvent('proposed_actions:error', (payload) => {
          if (!current()) return;
          set({ error: typeof payload === 'string' ? payload : errorText(payload), actions: [], loading: false });
        }),
      ];
      sendCommand('subscribe_proposed_actions', { repoId }).then(
        () => {
          if (current()) set({ loading: false });
        },
        (error: unknown) => {
          if (!current()) return;
          removeListeners();
          set({ error: errorText(error), actions: [], loading: false });
        },
      );
      return () => {
        if (generation === mine) removeListeners();
      };
    },

    clear() {
      generation += 1;
      removeListeners();
      set({ repoId: null, actions: [], loading: false, error: null, commandOutput: undefined });
    },

    dismissCurrent() {
      const { repoId, actions } = get();
      // What a killed git service left is told once per restart, and the same state left by a
      // later kill must be told again: it is closed, never remembered as dismissed.
      const remembered = actions.filter((action) => action.category !== 'recovery');
      if (repoId && remembered.length > 0) {
        writeDismissed(addDismissed(readDismissed(), keysFor(repoId), remembered.map(actionFingerprint)));
      }
      get().clear();
    },

    async runAction(action) {
      const repoId = get().repoId;
      if (action.guideOnly === true || !action.run || !repoId) return;
      try {
        const reply = await (sendCommand('rpc_run_proposed_action', {
          repoId,
          name: action.name,
          run: action.run,
          description: action.description ?? '',
          category: action.category ?? '',
          severity: action.severity ?? '',
          primaryLabel: action.primaryLabel ?? '',
          guideOnly: false,
        }) as Promise<RunReply>);
        const success = reply?.success === true;
        if (success) {
          set((state) => ({
            actions: state.actions.filter((entry) => !(entry.name === action.name && entry.run === action.run)),
          }));
        }
        set({
          commandOutput: {
            visible: true,
            title: `${success ? 'Run' : 'Failed'}: ${action.name}`,
            stdout: reply?.stdout ?? '',
            stderr: reply?.stderr ?? '',
            success,
          },
        });
      } catch (error) {
        set({ commandOutput: { visible: true, title: `Error: ${action.name}`, stdout: '', stderr: errorText(error), success: false } });
      }
    },

    closeOutput() {
      set({ commandOutput: undefined });
    },
  };
});
