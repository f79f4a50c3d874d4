// A tab's recovery signal asks for the restore point dialog of that tab's repository: the tab is
// activated first, and the request is kept until that repository is the open one.
import { create } from 'zustand';
import { useRepoTabs } from './repoTabs';

interface TabRecoveryState {
  requestedTabId: string | null;
  request(tabId: string): void;
  clear(): void;
}

export const useTabRecovery = create<TabRecoveryState>()((set) => ({
  requestedTabId: null,
  request(tabId) {
    set({ requestedTabId: tabId });
    const tabs = useRepoTabs.getState();
    if (tabs.activeTabId !== tabId) tabs.actions.activateTab(tabId);
  },
  clear: () => set({ requestedTabId: null }),
}));

export const useRecoveryRequest = () => useTabRecovery((state) => state.request);
