// The side panel contents of the operations and security modes: jump links into their stage's
// sections. Labels are looked up at render so they follow a locale change.
import { useIntl, type MessageDescriptor } from 'react-intl';
import { SidePanelNavIcon, type NavIconKind } from './navIcons';

export interface SidePanelEntry {
  target: string;
  icon: NavIconKind;
  label: MessageDescriptor;
}

export const OPS_SIDE_PANEL_ENTRIES: readonly SidePanelEntry[] = [
  { target: 'ops-worktrees', icon: 'tree', label: { id: 'worktrees.title', defaultMessage: 'Worktrees' } },
  { target: 'ops-sparse', icon: 'scissors', label: { id: 'sparse.title', defaultMessage: 'Sparse Checkout' } },
  { target: 'ops-partial', icon: 'cloud', label: { id: 'partial.title', defaultMessage: 'Partial Clone' } },
  { target: 'ops-maintenance', icon: 'broom', label: { id: 'maintenance.title', defaultMessage: 'Maintenance' } },
  { target: 'ops-command-log', icon: 'list', label: { id: 'commandLog.title', defaultMessage: 'Command Log' } },
  { target: 'ops-agent-control', icon: 'shield', label: { id: 'agentControl.title', defaultMessage: 'Agent Control' } },
];

export const SECURITY_SIDE_PANEL_ENTRIES: readonly SidePanelEntry[] = [
  { target: 'sec-trust', icon: 'shield', label: { id: 'app.security.nav.overview', defaultMessage: 'Trust & Overview' } },
  { target: 'sec-policies', icon: 'document', label: { id: 'app.security.nav.policies', defaultMessage: 'Policies' } },
  { target: 'sec-credentials', icon: 'credentials', label: { id: 'app.security.nav.credentials', defaultMessage: 'Credentials' } },
  { target: 'sec-hooks', icon: 'hooks', label: { id: 'app.security.nav.hooks', defaultMessage: 'Hooks' } },
];

/** Scrolls the section into view; a section not rendered yet is left alone. */
export function jumpToSection(target: string, root: Document = document): void {
  root.getElementById(target)?.scrollIntoView({ behavior: 'smooth', block: 'start' });
}

function SidePanelNav({ entries }: { entries: readonly SidePanelEntry[] }) {
  const intl = useIntl();
  return (
    <nav className="flex flex-col gap-1 p-2">
      {entries.map((entry) => (
        <button
          key={entry.target}
          type="button"
          className="flex items-center gap-2 rounded-md px-2 py-1.5 text-start text-sm text-text hover:bg-surface-hover"
          onClick={() => jumpToSection(entry.target)}
        >
          <SidePanelNavIcon kind={entry.icon} />
          <span className="truncate">{intl.formatMessage(entry.label)}</span>
        </button>
      ))}
    </nav>
  );
}

export function OpsSidePanelContent() {
  return <SidePanelNav entries={OPS_SIDE_PANEL_ENTRIES} />;
}

export function SecuritySidePanelContent() {
  return <SidePanelNav entries={SECURITY_SIDE_PANEL_ENTRIES} />;
}
