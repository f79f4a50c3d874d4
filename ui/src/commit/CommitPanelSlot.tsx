// The commit panel in the code stage's dock.
import CommitPanel from './CommitPanel';

export default function CommitPanelSlot() {
  return <CommitPanel />;
}
