// The repository workspace dialog: open an existing repository, initialise a folder, or clone a
// remote. It closes only after one of them worked or when the user closes it; a failure leaves the
// typed path in place.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { FolderGit2, FolderOpen, FolderPlus, GitBranchPlus, Keyboard } from 'lucide-react';
import { sendCommand } from '../../bridge/commands';
import { BUTTON_ACCENT, BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { useRepoHygiene } from '../hygiene/hygieneStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { cleanErrorMessage } from '../../shared/recovery/handled';
import { openRepositoryPath } from '../../session/openRepositoryPath';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { useRecents } from '../../session/tabs/repoTabs';
import { takeHygieneOffer } from '../hygiene/hygieneOffer';
import { samePickerPath } from './cloneModel';
import { chosenFolder, CloneForm } from './CloneForm';

export type PickerFlow = 'open' | 'init' | 'clone';

export interface RepoPickerProps {
  trigger?: ReactNode;
  open?: boolean;
  onOpenChange?(open: boolean): void;
  showTrigger?: boolean;
  initialMode?: PickerFlow;
  onRepoActivated?(path: string): unknown;
}

const RECENT_SHOWN = 6;

const folderName = (path: string | null) => (path ? (path.split(/[\\/]/).filter(Boolean).pop() ?? path) : null);

/**
 * After an open: a fresh clone gets the hygiene dialog; a repository without remotes gets it the
 * first time it is opened only.
 */
function afterOpen(flow: 'open' | 'clone', path: string) {
  const { repoId, path: openPath, remotes } = useRepo.getState();
  if (!repoId || !openPath || !samePickerPath(openPath, path)) return;
  const firstTime = takeHygieneOffer(openPath);
  if (flow === 'clone' || (remotes.length === 0 && firstTime)) void useRepoHygiene.getState().open(repoId);
}

export function RepoPicker({ trigger, open, onOpenChange, showTrigger = true, initialMode = 'open', onRepoActivated }: RepoPickerProps) {
  const intl = useIntl();
  const controlled = typeof open === 'boolean';
  const [ownOpen, setOwnOpen] = useState(false);
  const isOpen = controlled ? open : ownOpen;
  const [flow, setFlow] = useState<PickerFlow>(initialMode);
  const [manualPath, setManualPath] = useState('');
  const [cloneBusy, setCloneBusy] = useState(false);
  const manualField = useRef<HTMLInputElement>(null);
  const recents = useRecents((state) => state.repos);
  const repoPath = useRepo((state) => state.path);

  const setOpen = (next: boolean) => {
    if (controlled) onOpenChange?.(next);
    else setOwnOpen(next);
  };
  useEffect(() => {
    if (isOpen) setFlow(initialMode);
  }, [isOpen, initialMode]);

  const finish = async (path: string) => {
    await onRepoActivated?.(path);
    setOpen(false);
    setManualPath('');
  };

  async function openPath(raw: string, how: 'open' | 'clone') {
    const path = raw.trim();
    if (!path) return;
    const opened = await openRepositoryPath({ path, openRepo: (target) => useRepo.getState().open(target) });
    if (!opened) return;
    afterOpen(how, path);
    useRecents.getState().add(path);
    await finish(path);
  }

  async function initPath(raw: string) {
    const path = raw.trim();
    if (!path) return;
    try {
      await useRepo.getState().init(path);
    } catch {
      // The session store has shown the recovery dialog; the picker stays open with the path.
      return;
    }
    await finish(path);
  }

  async function chooseNative() {
    let reply: unknown;
    try {
      reply = await sendCommand('shell:pick_folder', { title: intl.formatMessage({ id: 'app.repoPicker', defaultMessage: 'Repository path' }) });
    } catch (error) {
      useToastStore
        .getState()
        .error(
          intl.formatMessage(
            { id: 'app.repoPicker.nativeUnavailable', defaultMessage: 'The native folder picker is unavailable here. Paste a path instead. ({error})' },
            { error: cleanErrorMessage(error) },
          ),
        );
      manualField.current?.focus();
      return;
    }
    const chosen = chosenFolder(reply);
    if (!chosen) return;
    if (flow === 'init') {
      setManualPath(chosen);
      manualField.current?.focus();
    } else {
      await openPath(chosen, 'open');
    }
  }

  const modeButton = (mode: PickerFlow, label: string, icon: ReactNode) => (
    <button
      key={mode}
      type="button"
      role="tab"
      aria-selected={flow === mode}
      data-flow={mode}
      onClick={() => setFlow(mode)}
      disabled={cloneBusy}
      className={`flex items-center gap-1.5 rounded-lg px-3 py-1.5 text-sm ${flow === mode ? 'bg-accent text-accent-contrast' : 'text-text-muted hover:bg-surface-hover'}`}
    >
      {icon}
      {label}
    </button>
  );

  const blank = !manualPath.trim();
  const local = flow !== 'clone';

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
              <span className="truncate">{folderName(repoPath) ?? intl.formatMessage({ id: 'app.topchrome.repo.none', defaultMessage: 'No repository' })}</span>
            </>
          )}
        </button>
      ) : null}
      <ModalShell
        isOpen={isOpen}
        onClose={() => setOpen(false)}
        size="5xl"
        closeDisabled={cloneBusy}
        title={intl.formatMessage({ id: 'app.repoPicker.title', defaultMessage: 'Repository workspace' })}
        badge={intl.formatMessage({ id: 'app.repoPicker.badge', defaultMessage: 'Repository' })}
        description={
          <>
            <span className="font-semibold">
              {folderName(repoPath) ?? intl.formatMessage({ id: 'app.topchrome.repo.none', defaultMessage: 'No repository' })}
            </span>
            {' · '}
            {intl.formatMessage({
              id: 'app.repoPicker.description',
              defaultMessage: 'Open an existing repo, initialize a new folder, or clone a remote without leaving the current workspace.',
            })}
          </>
        }
      >
        <div className="space-y-3" data-testid="repo-picker" data-flow={flow}>
          <div role="tablist" className="flex flex-wrap gap-1 rounded-xl border border-border p-1">
            {modeButton(
              'open',
              intl.formatMessage({ id: 'app.repoPicker.mode.open', defaultMessage: 'Open Existing' }),
              <FolderOpen size={14} aria-hidden="true" />,
            )}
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

          {local ? (
            <div className="space-y-3">
              <p className="text-xs font-semibold tracking-wide text-text-muted uppercase">
                {flow === 'open'
                  ? intl.formatMessage({ id: 'app.repoPicker.flow.open', defaultMessage: 'Open flow' })
                  : intl.formatMessage({ id: 'app.repoPicker.flow.init', defaultMessage: 'Initialize flow' })}
              </p>
              <div className="grid gap-3 sm:grid-cols-2">
                <button
                  type="button"
                  onClick={() => void chooseNative()}
                  data-testid="picker-browse"
                  className="flex items-start gap-3 rounded-xl border border-border p-3 text-start hover:bg-surface-hover"
                >
                  <FolderOpen size={20} aria-hidden="true" className="mt-0.5 text-accent" />
                  <span>
                    <span className="block font-semibold">
                      {flow === 'open'
                        ? intl.formatMessage({ id: 'app.repoPicker.local.openTitle', defaultMessage: 'Open a local repository' })
                        : intl.formatMessage({ id: 'app.repoPicker.local.initTitle', defaultMessage: 'Initialize a local folder' })}
                    </span>
                    <span className="block text-sm text-text-muted">
                      {intl.formatMessage({ id: 'app.repoPicker.open', defaultMessage: 'Open repository...' })}
                    </span>
                  </span>
                </button>
                <button
                  type="button"
                  onClick={() => manualField.current?.focus()}
                  className="flex items-start gap-3 rounded-xl border border-border p-3 text-start hover:bg-surface-hover"
                >
                  <Keyboard size={20} aria-hidden="true" className="mt-0.5 text-accent" />
                  <span className="block font-semibold">{intl.formatMessage({ id: 'app.repoPicker.manual', defaultMessage: 'Paste a path' })}</span>
                </button>
              </div>
              <p className="rounded-xl border border-info-box-border bg-info-box-bg px-3 py-2 text-sm">
                <span className="font-semibold">{intl.formatMessage({ id: 'app.repoPicker.initHintLabel', defaultMessage: 'New folder?' })}</span>{' '}
                {intl.formatMessage({
                  id: 'app.repoPicker.initHint',
                  defaultMessage:
                    'If the folder does not already contain a .git directory, Ostrel will offer "Initialize repository here" in the recovery panel and keep your files on disk.',
                })}
              </p>
              <form
                className="flex flex-wrap gap-2"
                data-testid="picker-manual"
                onSubmit={(event) => {
                  event.preventDefault();
                  void (flow === 'init' ? initPath(manualPath) : openPath(manualPath, 'open'));
                }}
              >
                <input
                  ref={manualField}
                  dir="ltr"
                  value={manualPath}
                  onChange={(event) => setManualPath(event.target.value)}
                  data-testid="picker-path"
                  aria-label={intl.formatMessage({ id: 'app.repoPicker.manual', defaultMessage: 'Paste a path' })}
                  className="min-w-0 flex-1 rounded-lg border border-border bg-surface px-2.5 py-1.5 font-mono text-sm"
                />
                <button type="submit" className={BUTTON_ACCENT} disabled={blank} data-testid="picker-submit">
                  {flow === 'init'
                    ? intl.formatMessage({ id: 'app.repoPicker.submit.init', defaultMessage: 'Initialize repository' })
                    : intl.formatMessage({ id: 'app.repoPicker.submit.open', defaultMessage: 'Open' })}
                </button>
                <button type="button" className={BUTTON_NEUTRAL} disabled={blank} onClick={() => void initPath(manualPath)} data-testid="picker-init">
                  {intl.formatMessage({ id: 'app.repoPicker.init', defaultMessage: 'Initialize here' })}
                </button>
              </form>
              {flow === 'open' && recents.length > 0 ? (
                <section>
                  <h3 className="mb-1 text-xs font-semibold tracking-wide text-text-muted uppercase">
                    {intl.formatMessage({ id: 'app.repoPicker.recent', defaultMessage: 'Recent' })}
                  </h3>
                  <ul className="grid gap-1 sm:grid-cols-2" data-testid="picker-recents">
                    {recents.slice(0, RECENT_SHOWN).map((repo) => (
                      <li key={repo.path}>
                        <button
                          type="button"
                          onClick={() => void openPath(repo.path, 'open')}
                          data-recent={repo.path}
                          className="flex w-full min-w-0 flex-col rounded-lg border border-border px-3 py-1.5 text-start hover:bg-surface-hover"
                        >
                          <bdi className="truncate text-sm font-medium">{repo.name}</bdi>
                          <LtrData className="truncate text-xs text-text-muted">{repo.path}</LtrData>
                        </button>
                      </li>
                    ))}
                  </ul>
                </section>
              ) : null}
            </div>
          ) : (
            <CloneForm onCloned={(path) => openPath(path, 'clone')} onCancel={() => setOpen(false)} onBusyChange={setCloneBusy} />
          )}
        </div>
      </ModalShell>
    </>
  );
}

export default RepoPicker;
