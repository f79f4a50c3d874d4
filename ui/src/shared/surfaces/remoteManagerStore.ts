// Which of the page-wide remote dialogs is open: the manager, or the add form on its own.
import { create } from 'zustand';

interface RemoteManagerState {
  view: 'closed' | 'manager' | 'add';
  openManager(): void;
  openAdd(): void;
  close(): void;
}

export const useRemoteManager = create<RemoteManagerState>()((set) => ({
  view: 'closed',
  openManager: () => set({ view: 'manager' }),
  openAdd: () => set({ view: 'add' }),
  close: () => set({ view: 'closed' }),
}));
