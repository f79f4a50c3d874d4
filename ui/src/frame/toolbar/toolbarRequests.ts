// Toolbar actions asked for from elsewhere (the command palette): the toolbar runs each with the
// same checks as its button, so a request never does what the disabled button would refuse.
import { create } from 'zustand';

export const TOOLBAR_REQUESTS = [
  'checkout',
  'new-branch',
  'new-tag',
  'fetch',
  'pull',
  'push',
  'push-options',
  'stash',
  'history-scope',
  'terminal',
  'explorer',
] as const;
export type ToolbarRequest = (typeof TOOLBAR_REQUESTS)[number];

interface ToolbarRequestState {
  pending: ToolbarRequest | null;
  request(kind: ToolbarRequest): void;
  take(): ToolbarRequest | null;
}

export const useToolbarRequests = create<ToolbarRequestState>()((set, get) => ({
  pending: null,
  request: (kind) => set({ pending: kind }),
  take: () => {
    const { pending } = get();
    if (pending) set({ pending: null });
    return pending;
  },
}));
