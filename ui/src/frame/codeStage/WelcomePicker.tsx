// The picker the welcome screen opens. It is kept by the stage, not by the welcome screen: the
// welcome screen gives way to the workspace as soon as the core has opened the repository, and
// the picker has to stay until the whole open has settled (or show its failure).
import { lazy, Suspense } from 'react';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { tabNameForPath } from '../../commit';
import type { PickerFlow } from '../../repo';
import { loadRepoPicker } from '../../repo';

const RepoPicker = lazy(() => loadRepoPicker());

export interface WelcomePickerState {
  open: boolean;
  mode: PickerFlow;
}

// The picker's repository takes the place of the blank tab instead of opening another.
function activated(path: string) {
  const tab = useRepoTabs.getState().tabs.find((entry) => entry.id === useRepoTabs.getState().activeTabId);
  if (tab && !tab.path) useRepoTabs.getState().actions.replaceTab(tab.id, path, tabNameForPath(path));
}

export function WelcomePicker({ picker, onPicker }: { picker: WelcomePickerState; onPicker(next: WelcomePickerState): void }) {
  if (!picker.open) return null;
  return (
    <Suspense fallback={null}>
      <RepoPicker open showTrigger={false} initialMode={picker.mode} onOpenChange={(open) => onPicker({ ...picker, open })} onRepoActivated={activated} />
    </Suspense>
  );
}
