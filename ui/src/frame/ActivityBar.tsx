// The mode switcher: four modes at the top, Fleet Radar and Settings at the bottom.
import { Code2, GitPullRequest, Radar, Settings, ShieldCheck, Wrench, type LucideIcon } from 'lucide-react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { FRAME_MODES, type FrameModeId } from './frameModel';

export const MODE_LABELS: Record<FrameModeId, MessageDescriptor> = {
  code: { id: 'app.mode.workspace', defaultMessage: 'Workspace' },
  review: { id: 'app.mode.review', defaultMessage: 'Review' },
  ops: { id: 'app.mode.ops', defaultMessage: 'Operations' },
  security: { id: 'app.mode.security', defaultMessage: 'Security' },
  fleet: { id: 'app.mode.fleet', defaultMessage: 'Fleet Radar' },
  settings: { id: 'app.mode.settings', defaultMessage: 'Settings' },
};

const ICONS: Record<FrameModeId, LucideIcon> = {
  code: Code2,
  review: GitPullRequest,
  ops: Wrench,
  security: ShieldCheck,
  fleet: Radar,
  settings: Settings,
};

/** Choosing the active mode only shows a hidden side panel; another mode switches and shows it. */
export function chooseMode(mode: FrameModeId): void {
  const { activeMode, sidePanelVisible, actions } = useLayoutStore.getState();
  if (mode !== activeMode) actions.setActiveMode(mode);
  if (!sidePanelVisible) actions.setSidePanelVisible(true);
}

function ModeButton({ mode }: { mode: FrameModeId }) {
  const intl = useIntl();
  const active = useLayoutStore((state) => state.activeMode === mode);
  const Icon = ICONS[mode];
  const label = intl.formatMessage(MODE_LABELS[mode]);
  return (
    <button
      type="button"
      data-mode={mode}
      aria-label={label}
      aria-pressed={active}
      title={label}
      onClick={() => chooseMode(mode)}
      className={`relative flex h-12 w-12 items-center justify-center ${active ? 'text-accent' : 'text-text-muted hover:text-text'}`}
    >
      {active ? <span className="absolute inset-y-2 start-0 w-[3px] rounded-e bg-accent" aria-hidden="true" /> : null}
      <Icon size={20} aria-hidden="true" />
    </button>
  );
}

export function ActivityBar() {
  const top = FRAME_MODES.filter((mode) => mode.position === 'top');
  const bottom = FRAME_MODES.filter((mode) => mode.position === 'bottom');
  return (
    <nav className="activity-bar flex w-12 shrink-0 flex-col justify-between border-e border-border bg-surface-muted">
      <div className="flex flex-col">
        {top.map((mode) => (
          <ModeButton key={mode.id} mode={mode.id} />
        ))}
      </div>
      <div className="flex flex-col">
        {bottom.map((mode) => (
          <ModeButton key={mode.id} mode={mode.id} />
        ))}
      </div>
    </nav>
  );
}
