// The palette's general commands: open, initialise or clone a repository, feedback, side panel, close.
import { Command } from 'cmdk';
import { useRepo } from '../../session/pageSession';
import type { LayoutState } from '../../shared/layout/layoutStore';
import { showSettingsSection } from '../../shared/layout/navigation';
import { useRepoPicker } from '../../shared/surfaces/repoPickerStore';
import { GROUP, Item, usePaletteText, type PaletteRun } from './PaletteItem';

export function PaletteGeneralGroup({ layout, run, close, repoId }: { layout: LayoutState; run: PaletteRun; close: () => void; repoId: string | null }) {
  const t = usePaletteText();
  const openPicker = (mode: 'open' | 'init' | 'clone') => () => {
    close();
    useRepoPicker.getState().openPicker(mode);
  };
  return (
    <Command.Group heading={t({ id: 'app.command.group.general', defaultMessage: 'General' })} className={GROUP}>
      <Item value="general-open" title={t({ id: 'app.command.general.open', defaultMessage: 'Open Repository...' })} onSelect={openPicker('open')} />
      <Item value="general-init" title={t({ id: 'app.command.general.init', defaultMessage: 'Initialize Repository...' })} onSelect={openPicker('init')} />
      <Item value="general-clone" title={t({ id: 'app.command.general.clone', defaultMessage: 'Clone Repository...' })} onSelect={openPicker('clone')} />
      <Item
        value="general-feedback"
        title={t({ id: 'app.command.general.feedback', defaultMessage: 'Send Beta Feedback' })}
        hint={t({
          id: 'app.command.general.feedback.hint',
          defaultMessage: 'Report bugs, confusing flows or beta friction without automatic repository data.',
        })}
        onSelect={run(() => showSettingsSection('about'))}
      />
      <Item
        value="general-side-panel"
        title={
          layout.sidePanelVisible
            ? t({ id: 'app.command.general.hideSidePanel', defaultMessage: 'Hide Side Panel' })
            : t({ id: 'app.command.general.showSidePanel', defaultMessage: 'Show Side Panel' })
        }
        onSelect={run(layout.actions.toggleSidePanel)}
      />
      {repoId ? (
        <Item
          value="general-close-repo"
          title={t({ id: 'app.command.general.closeRepo', defaultMessage: 'Close Current Repository' })}
          onSelect={run(() => void useRepo.getState().close())}
        />
      ) : null}
    </Command.Group>
  );
}
