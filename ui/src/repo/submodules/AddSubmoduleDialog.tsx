// The add-submodule dialog: a URL and a repository-relative path, a preview of what will be
// added, and the checks run before anything is sent (a URL starting with "-" and a path with a
// ".." or ".git" segment are refused here).
import { useEffect, useState, type FormEvent } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { BUTTON_ACCENT, BUTTON_NEUTRAL, ErrorBox, InfoBoxes } from '../../shared/dialogs/DialogSections';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { useToastStore } from '../../shared/notices/toastStore';
import { isActionHandled } from '../../shared/recovery/handled';
import { joinRepoPath } from '../../shared/repoPaths/pathKey';
import type { SubmoduleItem } from '../../session/refs/sidebarModel';
import { submodulePathInRepo } from './openSubmodule';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { useStatus } from '../../session/status/statusStore';
import { addSubmoduleRefusal, isDuplicateSubmodulePath, normalizeSubmodulePath, submoduleName, transportPreview } from './addSubmoduleModel';
import { announceSubmoduleChange, openSubmoduleRecovery } from './submoduleRecovery';
import { useSubmodules } from './submoduleStore';
import { logFailure } from '../../shared/notices/failures';

const M = {
  title: { id: 'submodule.add.title', defaultMessage: 'Add Submodule' },
  description: {
    id: 'submodule.add.description',
    defaultMessage: 'Register another repository inside the current workspace and keep it visible in the submodule panel.',
  },
  badge: { id: 'submodule.add.badge', defaultMessage: 'Submodule' },
  source: { id: 'submodule.add.source', defaultMessage: 'Submodule source' },
  url: { id: 'submodule.add.url', defaultMessage: 'Repository URL' },
  urlHint: { id: 'submodule.add.urlHint', defaultMessage: 'HTTPS and SSH are both supported. Ostrel keeps the current superproject checkout untouched.' },
  path: { id: 'submodule.add.path', defaultMessage: 'Relative path' },
  pathHint: { id: 'submodule.add.pathHint', defaultMessage: 'Use a repository-relative destination. Git will create the directory if needed.' },
  preview: { id: 'submodule.add.preview', defaultMessage: 'Preview' },
  name: { id: 'submodule.add.name', defaultMessage: 'Name' },
  transport: { id: 'submodule.add.transport', defaultMessage: 'Transport' },
  host: { id: 'submodule.add.host', defaultMessage: 'Host' },
  destination: { id: 'submodule.add.destination', defaultMessage: 'Destination' },
  chooseDestination: { id: 'submodule.add.chooseDestination', defaultMessage: 'Choose a relative path inside the repository' },
  after: { id: 'submodule.add.after', defaultMessage: 'After this action' },
  after1: { id: 'submodule.add.after1', defaultMessage: 'The superproject records the new submodule path in `.gitmodules` and in the Git index.' },
  after2: { id: 'submodule.add.after2', defaultMessage: 'The destination path becomes part of the working tree immediately after Git completes the add.' },
  after3: { id: 'submodule.add.after3', defaultMessage: 'The submodule appears in this sidebar so you can open, update, deinitialize, or remove it later.' },
  existing: { id: 'submodule.add.existing', defaultMessage: 'Existing submodules: {submodules}.' },
  noneYet: { id: 'submodule.add.noneYet', defaultMessage: 'none yet' },
  registered: { id: 'submodule.add.registered', defaultMessage: '{path} is already registered.' },
  cancel: { id: 'submodule.add.cancel', defaultMessage: 'Cancel' },
  submit: { id: 'submodule.add.submit', defaultMessage: 'Add submodule' },
  adding: { id: 'submodule.add.adding', defaultMessage: 'Adding...' },
  busy: { id: 'submodule.add.busy', defaultMessage: 'A submodule add is already in progress.' },
  added: { id: 'submodule.add.added', defaultMessage: 'Added submodule {name}.' },
} satisfies Record<string, MessageDescriptor>;

export function AddSubmoduleDialog({ isOpen, items, onClose }: { isOpen: boolean; items: SubmoduleItem[]; onClose(): void }) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string>) => intl.formatMessage(descriptor, values);
  const repoId = useRepo((state) => state.repoId);
  const repoPath = useRepo((state) => state.path);
  const storeBusy = useSubmodules((state) => state.actionInFlight === 'add');
  const [urlField, setUrlField] = useState('');
  const [pathField, setPathField] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);

  useEffect(() => {
    if (isOpen) setError(null);
  }, [isOpen]);

  const url = urlField.trim();
  const path = normalizeSubmodulePath(pathField);
  const name = submoduleName(path, url);
  const preview = transportPreview(url);
  const destination = path ? (repoPath ? joinRepoPath(repoPath, path) : path) : f(M.chooseDestination);
  // The listing names submodules by their working-tree folder; the check compares declared paths.
  const declared = items.map((item) => ({ path: (repoPath && submodulePathInRepo(repoPath, item.path)) || item.path }));
  const duplicate = isDuplicateSubmodulePath(path, declared);
  const busy = storeBusy || submitting;

  const reset = () => {
    setUrlField('');
    setPathField('');
    setError(null);
  };
  const close = () => {
    if (busy) return;
    reset();
    onClose();
  };

  async function submit(event?: FormEvent) {
    event?.preventDefault();
    if (busy) return;
    const refusal = addSubmoduleRefusal({ repoOpen: !!repoId, url, path, existing: declared });
    if (refusal) {
      setError(refusal);
      return;
    }
    setSubmitting(true);
    setError(null);
    try {
      await useSubmodules.getState().add({ url, path });
      await useStatus.getState().refresh().catch(logFailure('Refreshing the status after adding the submodule failed'));
      announceSubmoduleChange();
      useToastStore.getState().success(f(M.added, { name }));
      reset();
      onClose();
    } catch (failure) {
      if (!isActionHandled(failure)) openSubmoduleRecovery({ action: 'submodule-add', error: failure, path, name });
    } finally {
      setSubmitting(false);
    }
  }

  const existing = items.length ? items.map((item) => item.name).join(', ') : f(M.noneYet);
  return (
    <ModalShell
      isOpen={isOpen}
      onClose={close}
      title={f(M.title)}
      description={f(M.description)}
      badge={f(M.badge)}
      size="2xl"
      closeDisabled={busy}
      footer={
        <>
          <button type="button" className={BUTTON_NEUTRAL} disabled={busy} onClick={close}>
            {f(M.cancel)}
          </button>
          <button
            type="submit"
            form="add-submodule-form"
            className={BUTTON_ACCENT}
            disabled={busy || !url || !path || duplicate}
            title={busy ? f(M.busy) : undefined}
          >
            {busy ? f(M.adding) : f(M.submit)}
          </button>
        </>
      }
    >
      <form id="add-submodule-form" onSubmit={submit} noValidate className="flex flex-col gap-3 text-sm">
        <section className="flex flex-col gap-2">
          <h3 className="text-xs font-semibold tracking-wide uppercase">{f(M.source)}</h3>
          <label className="flex flex-col gap-1">
            <span className="font-medium">{f(M.url)}</span>
            <input
              autoFocus
              dir="ltr"
              value={urlField}
              placeholder="https://example.com/org/lib-core.git"
              onChange={(event) => setUrlField(event.target.value)}
              className="px-2.5 py-1.5"
            />
            <span className="text-xs text-text-muted">{f(M.urlHint)}</span>
          </label>
          <label className="flex flex-col gap-1">
            <span className="font-medium">{f(M.path)}</span>
            <input dir="ltr" value={pathField} placeholder="vendor/lib-core" onChange={(event) => setPathField(event.target.value)} className="px-2.5 py-1.5" />
            <span className="text-xs text-text-muted">{f(M.pathHint)}</span>
          </label>
          {error ? <ErrorBox>{error}</ErrorBox> : null}
        </section>
        <section className="grid grid-cols-2 gap-2 rounded-xl border border-border p-3" data-testid="submodule-preview">
          <h3 className="col-span-2 text-xs font-semibold tracking-wide uppercase">{f(M.preview)}</h3>
          {[
            [f(M.name), name],
            [f(M.transport), preview.transport],
            [f(M.host), preview.host],
            [f(M.destination), destination],
          ].map(([label, value]) => (
            <div key={label} className="min-w-0">
              <p className="text-[11px] text-text-muted">{label}</p>
              <LtrData className="block truncate">{value}</LtrData>
            </div>
          ))}
        </section>
        <InfoBoxes boxes={[{ title: f(M.after), tone: 'info', items: [f(M.after1), f(M.after2), f(M.after3)] }]} />
        <p className="text-xs text-text-muted">
          {f(M.existing, { submodules: existing })}
          {duplicate ? ` ${f(M.registered, { path })}` : ''}
        </p>
      </form>
    </ModalShell>
  );
}
