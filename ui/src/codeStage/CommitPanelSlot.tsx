// Holds the commit panel's place in the code stage until its module lands.
export default function CommitPanelSlot() {
  return <div className="h-full" data-testid="commit-panel-slot" />;
}
