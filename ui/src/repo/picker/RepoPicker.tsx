// The repository workspace dialog: open an existing repository, initialise a folder, or clone a
// remote. It closes only after one of them worked or when the user closes it; a failure leaves the
// typed path in place.
import type { ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { FolderGit2 } from 'lucide-react';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { useRepo } from '../../session/pageSession';
import { CloneForm } from './CloneForm';
import { PickerLocalFlow } from './PickerLocalFlow';
import { PickerModeTabs } from './PickerModeTabs';
import { useRepoWorkspace, type PickerFlow } from './useRepoWorkspace';

export type { PickerFlow } from './useRepoWorkspace';

export interface RepoPickerProps {
  trigger?: ReactNode;
  open?: boolean;
  onOpenChange?(open: boolean): void;
  showTrigger?: boolean;
  initialMode?: PickerFlow;
  onRepoActivated?(path: string): unknown;
}

const folderName = (path: string | null) => (path ? (path.split(/[\\/]/).filter(Boolean).pop() ?? path) : null);

export function RepoPicker({ trigger, open, onOpenChange, showTrigger = true, initialMode = 'open', onRepoActivated }: RepoPickerProps) {
  const intl = useIntl();
  const shownPath = useRepo((state) => state.path);
  const picker = useRepoWorkspace({ open, onOpenChange, initialMode, onRepoActivated });
  // While an open runs the picker names the repository it began from, until it closes.
  const repoPath = picker.openingFrom === undefined ? shownPath : picker.openingFrom;
  const { flow, setOpen } = picker;
  const noRepo = () => intl.formatMessage({ id: 'app.topchrome.repo.none', defaultMessage: 'No repository' });

  return (
    <>
      {showTrigger ? (
        <button
          type="button"
          data-testid="repo-picker-open"
          onClick={() => setOpen(true)}
          className="flex h-7 max-w-[180px] items-center gap-1.5 rounded-md border border-border px-2 text-xs text-text-muted hover:bg-surface-hover"
        >
          {trigger ?? (
            <>
              <FolderGit2 size={13} aria-hidden="true" />
              <span className="truncate">{folderName(repoPath) ?? noRepo()}</span>
            </>
          )}
        </button>
      ) : null}
      <ModalShell
        isOpen={picker.isOpen}
        onClose={() => setOpen(false)}
        size="5xl"
        closeDisabled={picker.cloneBusy}
        title={intl.formatMessage({ id: 'app.repoPicker.title', defaultMessage: 'Repository workspace' })}
        badge={intl.formatMessage({ id: 'app.repoPicker.badge', defaultMessage: 'Repository' })}
        description={
          <>
            <span className="font-semibold">{folderName(repoPath) ?? noRepo()}</span>
            {' · '}
            {intl.formatMessage({
              id: 'app.repoPicker.description',
              defaultMessage: 'Open an existing repo, initialize a new folder, or clone a remote without leaving the current workspace.',
            })}
          </>
        }
      >
        <div className="space-y-3" data-testid="repo-picker" data-flow={flow}>
          <PickerModeTabs flow={flow} onFlow={picker.setFlow} disabled={picker.cloneBusy} />
          {flow !== 'clone' ? (
            <PickerLocalFlow
              flow={flow}
              manualPath={picker.manualPath}
              onManualPathChange={picker.setManualPath}
              manualField={picker.manualField}
              onBrowse={() => void picker.chooseNative()}
              onOpen={(path) => void picker.openPath(path, 'open')}
              onInit={(path) => void picker.initPath(path)}
            />
          ) : (
            <CloneForm onCloned={(path) => picker.openPath(path, 'clone')} onCancel={() => setOpen(false)} onBusyChange={picker.setCloneBusy} />
          )}
        </div>
      </ModalShell>
    </>
  );
}

export default RepoPicker;
