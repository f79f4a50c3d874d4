// The layout button's menu: the six presets, information density, the side panel and a link to
// the appearance settings.
import { useIntl, type MessageDescriptor } from 'react-intl';
import { useLayoutStore } from './layoutStore';
import { LAYOUT_PRESET_IDS, LAYOUT_PRESETS, type LayoutPresetId } from './presets';
import { MenuSurface } from '../menus/MenuSurface';
import { showSettingsSection } from './navigation';

export const PRESET_SHORT_NAMES: Record<LayoutPresetId | 'custom', MessageDescriptor> = {
  classic: { id: 'topChrome.layoutPreset.balanced', defaultMessage: 'Balanced' },
  'wide-history': { id: 'topChrome.layoutPreset.history', defaultMessage: 'History' },
  'wide-inspector': { id: 'topChrome.layoutPreset.review', defaultMessage: 'Review' },
  'graph-focus': { id: 'topChrome.layoutPreset.graph', defaultMessage: 'Graph' },
  'dense-history': { id: 'topChrome.layoutPreset.dense', defaultMessage: 'Dense' },
  'time-strip': { id: 'topChrome.layoutPreset.timeline', defaultMessage: 'Timeline' },
  custom: { id: 'topChrome.layoutPreset.custom', defaultMessage: 'Custom' },
};

const ITEM = 'rounded-lg border px-2.5 py-2 text-start text-xs';

export function LayoutMenu({ onClose }: { onClose(): void }) {
  const intl = useIntl();
  const preset = useLayoutStore((state) => state.layoutPreset);
  const density = useLayoutStore((state) => state.historyDensity);
  const sidePanelVisible = useLayoutStore((state) => state.sidePanelVisible);
  const actions = useLayoutStore((state) => state.actions);
  const close = (run: () => void) => () => {
    run();
    onClose();
  };
  return (
    <MenuSurface
      onDismiss={onClose}
      positionClassName="absolute end-0 top-full mt-1"
      className="w-[22rem] gap-3 p-3 text-text"
      data-no-drag="true"
      data-testid="layout-menu"
    >
      <div>
        <p className="text-sm font-semibold">{intl.formatMessage({ id: 'topChrome.layout.menuTitle', defaultMessage: 'Workspace layout' })}</p>
        <p className="mt-0.5 text-xs text-text-muted">
          {intl.formatMessage({
            id: 'topChrome.layout.menuDescription',
            defaultMessage: 'Switch between guided layouts without rebuilding the interface by hand.',
          })}
        </p>
      </div>
      <div className="grid grid-cols-2 gap-1.5">
        {LAYOUT_PRESET_IDS.map((id) => (
          <button
            key={id}
            type="button"
            role="menuitemradio"
            aria-checked={preset === id}
            onClick={close(() => actions.applyLayoutPreset(id))}
            className={`${ITEM} ${preset === id ? 'border-accent bg-accent/10 text-accent' : 'border-border hover:bg-surface-hover'}`}
          >
            <span className="block font-semibold">{intl.formatMessage(PRESET_SHORT_NAMES[id])}</span>
            <span className="mt-0.5 block text-[11px] text-text-muted">{LAYOUT_PRESETS[id].description}</span>
          </button>
        ))}
      </div>
      <div>
        <p className="mb-1 text-xs font-semibold text-text-muted">
          {intl.formatMessage({ id: 'topChrome.layout.density', defaultMessage: 'Information density' })}
        </p>
        <div className="grid grid-cols-2 gap-1.5">
          {(['comfortable', 'compact'] as const).map((value) => (
            <button
              key={value}
              type="button"
              role="menuitemradio"
              aria-checked={density === value}
              onClick={close(() => actions.setHistoryDensity(value))}
              className={`${ITEM} ${density === value ? 'border-accent bg-accent/10 text-accent' : 'border-border hover:bg-surface-hover'}`}
            >
              {value === 'comfortable'
                ? intl.formatMessage({ id: 'topChrome.layout.comfortable', defaultMessage: 'Comfortable' })
                : intl.formatMessage({ id: 'topChrome.layout.compact', defaultMessage: 'Compact' })}
            </button>
          ))}
        </div>
      </div>
      <div className="flex gap-1.5">
        <button
          type="button"
          role="menuitem"
          className={`${ITEM} flex-1 border-border hover:bg-surface-hover`}
          onClick={() => actions.setSidePanelVisible(!sidePanelVisible)}
        >
          {sidePanelVisible
            ? intl.formatMessage({ id: 'topChrome.layout.hideSidebar', defaultMessage: 'Hide sidebar' })
            : intl.formatMessage({ id: 'topChrome.layout.showSidebar', defaultMessage: 'Show sidebar' })}
        </button>
        <button
          type="button"
          role="menuitem"
          className={`${ITEM} flex-1 border-border hover:bg-surface-hover`}
          onClick={close(() => showSettingsSection('appearance'))}
        >
          {intl.formatMessage({ id: 'topChrome.layout.moreControls', defaultMessage: 'More layout controls' })}
        </button>
      </div>
    </MenuSurface>
  );
}
