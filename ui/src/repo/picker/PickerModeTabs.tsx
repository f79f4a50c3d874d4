// The three flows of the repository workspace dialog as tabs.
import type { ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { FolderOpen, FolderPlus, GitBranchPlus } from 'lucide-react';
import type { PickerFlow } from './useRepoWorkspace';

export function PickerModeTabs({ flow, onFlow, disabled }: { flow: PickerFlow; onFlow(flow: PickerFlow): void; disabled: boolean }) {
  const intl = useIntl();
  const modeButton = (mode: PickerFlow, label: string, icon: ReactNode) => (
    <button
      key={mode}
      type="button"
      role="tab"
      aria-selected={flow === mode}
      data-flow={mode}
      onClick={() => onFlow(mode)}
      disabled={disabled}
      className={`flex items-center gap-1.5 rounded-lg px-3 py-1.5 text-sm ${flow === mode ? 'bg-accent text-accent-contrast' : 'text-text-muted hover:bg-surface-hover'}`}
    >
      {icon}
      {label}
    </button>
  );
  return (
    <div role="tablist" className="flex flex-wrap gap-1 rounded-xl border border-border p-1">
      {modeButton('open', intl.formatMessage({ id: 'app.repoPicker.mode.open', defaultMessage: 'Open Existing' }), <FolderOpen size={14} aria-hidden="true" />)}
      {modeButton(
        'init',
        intl.formatMessage({ id: 'app.repoPicker.mode.init', defaultMessage: 'Initialize Here' }),
        <FolderPlus size={14} aria-hidden="true" />,
      )}
      {modeButton(
        'clone',
        intl.formatMessage({ id: 'app.repoPicker.mode.clone', defaultMessage: 'Clone Remote' }),
        <GitBranchPlus size={14} aria-hidden="true" />,
      )}
    </div>
  );
}
