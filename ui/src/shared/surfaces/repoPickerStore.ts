// Whether the repository picker is open and in which mode. The top bar owns its trigger; the
// palette opens it without one.
import { create } from 'zustand';

export type RepoPickerMode = 'open' | 'init' | 'clone';

export interface RepoPickerState {
  isOpen: boolean;
  mode: RepoPickerMode;
  openPicker(mode?: RepoPickerMode): void;
  closePicker(): void;
}

export const useRepoPicker = create<RepoPickerState>()((set) => ({
  isOpen: false,
  mode: 'open',
  openPicker: (mode = 'open') => set({ isOpen: true, mode }),
  closePicker: () => set({ isOpen: false }),
}));
