// The repository shape sections of the operations stage: sparse checkout (with drops from the file
// tree or a file manager), partial clone filters and maintenance.
import { useEffect, useRef, useState, type DragEvent } from 'react';
import { useIntl } from 'react-intl';
import { X } from 'lucide-react';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { BUTTON_ACCENT, BUTTON_NEUTRAL, ErrorBox } from '../../shared/dialogs/DialogSections';
import { useToastStore } from '../../shared/notices/toastStore';
import { cleanErrorMessage, isActionHandled } from '../../shared/recovery/handled';
import { useMaintenance } from './maintenanceStore';
import { usePartialClone } from './partialCloneStore';
import { useSparse } from './sparseStore';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { applyDrop, coneIncludes, splitPatternText } from './sparseDrop';
import { showFailure } from '../../shared/notices/failures';

const FIELD_BASE = 'rounded-lg border border-border bg-surface px-2.5 py-1.5 text-sm';
const FIELD = `w-full ${FIELD_BASE}`;

type ApplyStatus = 'success' | 'error' | null;

export function SparseSection({ bridgeReady }: { bridgeReady: boolean }) {
  const intl = useIntl();
  const repoId = useRepo((state) => state.repoId);
  const repoPath = useRepo((state) => state.path);
  const sparse = useSparse();
  const [includeText, setIncludeText] = useState('');
  const [excludeText, setExcludeText] = useState('');
  const [cone, setCone] = useState(true);
  const [status, setStatus] = useState<ApplyStatus>(null);
  const [dropError, setDropError] = useState<string | null>(null);
  const [hovered, setHovered] = useState<'include' | 'exclude' | null>(null);
  const [pending, setPending] = useState<{ include: string[]; exclude: string[]; cone: boolean } | null>(null);
  const [profileName, setProfileName] = useState('');

  useEffect(() => {
    if (!bridgeReady) return;
    if (!repoId) useSparse.getState().clear();
    else void useSparse.getState().load(repoId);
  }, [bridgeReady, repoId]);
  useEffect(() => {
    setIncludeText(sparse.include.join('\n'));
    setExcludeText(sparse.exclude.join('\n'));
    setCone(sparse.cone);
  }, [sparse.include, sparse.exclude, sparse.cone]);

  const include = splitPatternText(includeText);
  const exclude = splitPatternText(excludeText);
  const total = include.length + exclude.length;

  const onDrop = (list: 'include' | 'exclude') => (event: DragEvent<HTMLTextAreaElement>) => {
    event.preventDefault();
    setHovered(null);
    const outcome = applyDrop(list === 'include' ? includeText : excludeText, event.dataTransfer, cone, repoPath);
    if (outcome.kind === 'error') setDropError(outcome.message);
    else setDropError(null);
    if (outcome.kind === 'added') (list === 'include' ? setIncludeText : setExcludeText)(outcome.text);
  };

  const listBox = (list: 'include' | 'exclude', text: string, setText: (value: string) => void, patterns: string[]) => (
    <div className="space-y-1.5">
      <label className="block text-xs text-text-muted">
        {list === 'include'
          ? intl.formatMessage({ id: 'ops.sparse.include', defaultMessage: 'Include patterns' })
          : intl.formatMessage({ id: 'ops.sparse.exclude', defaultMessage: 'Exclude patterns' })}
        <textarea
          rows={4}
          dir="ltr"
          data-testid={`ops-sparse-${list}`}
          value={text}
          onChange={(event) => setText(event.target.value)}
          onDragOver={(event) => {
            event.preventDefault();
            setHovered(list);
          }}
          onDragLeave={() => setHovered(null)}
          onDrop={onDrop(list)}
          className={`${FIELD} font-mono ${hovered === list ? 'border-accent ring-1 ring-accent' : ''}`}
        />
      </label>
      <div className="flex flex-wrap gap-1" data-testid={`ops-sparse-${list}-chips`}>
        {patterns.map((pattern) => (
          <span key={pattern} className="flex items-center gap-1 rounded-full border border-border bg-surface-muted px-2 text-xs">
            <LtrData className="font-mono">{pattern}</LtrData>
            <button
              type="button"
              aria-label={`Remove ${pattern}`}
              onClick={() =>
                setText(
                  text
                    .split('\n')
                    .filter((line) => line.trim() !== pattern)
                    .join('\n'),
                )
              }
            >
              <X size={11} aria-hidden="true" />
            </button>
          </span>
        ))}
      </div>
    </div>
  );

  return (
    <div className="space-y-2" data-testid="ops-sparse-section">
      {sparse.error ? <ErrorBox>{sparse.error}</ErrorBox> : null}
      {dropError ? (
        <div data-testid="ops-sparse-drop-error">
          <ErrorBox>{dropError}</ErrorBox>
        </div>
      ) : null}
      <form
        className="space-y-2"
        onSubmit={(event) => {
          event.preventDefault();
          setPending({ include, exclude, cone });
        }}
      >
        <div className="grid gap-3 md:grid-cols-2">
          {listBox('include', includeText, setIncludeText, include)}
          {listBox('exclude', excludeText, setExcludeText, exclude)}
        </div>
        <div className="flex flex-wrap items-center gap-3">
          <label className="flex items-center gap-1.5 text-sm">
            <input type="checkbox" checked={cone} onChange={(event) => setCone(event.target.checked)} data-testid="ops-sparse-cone" />
            {intl.formatMessage({ id: 'ops.sparse.cone', defaultMessage: 'Cone mode' })}
          </label>
          <button type="submit" className={BUTTON_ACCENT} disabled={!repoId || !bridgeReady || sparse.loading || total === 0} data-testid="ops-sparse-review">
            {intl.formatMessage({ id: 'ops.sparse.review', defaultMessage: 'Review & apply' })}
          </button>
          {status === 'success' ? (
            <span className="text-sm text-branch">{intl.formatMessage({ id: 'ops.sparse.applied', defaultMessage: 'Profile applied successfully.' })}</span>
          ) : null}
        </div>
      </form>
      <div className="space-y-1.5 rounded-xl border border-border p-2.5">
        <form
          className="flex gap-2"
          onSubmit={(event) => {
            event.preventDefault();
            const name = profileName.trim();
            if (!name) return;
            void useSparse
              .getState()
              .saveProfile(name)
              .then(
                () => setProfileName(''),
                () => undefined,
              );
          }}
        >
          <input
            className={FIELD}
            placeholder={intl.formatMessage({ id: 'ops.sparse.profileName', defaultMessage: 'Profile Name' })}
            value={profileName}
            onChange={(event) => setProfileName(event.target.value)}
          />
          <button type="submit" className={BUTTON_NEUTRAL} disabled={!profileName.trim() || !repoId || sparse.loading}>
            {intl.formatMessage({ id: 'ops.sparse.save', defaultMessage: 'Save' })}
          </button>
        </form>
        {sparse.profiles.length === 0 ? (
          <p className="text-xs text-text-muted">{intl.formatMessage({ id: 'ops.sparse.noProfiles', defaultMessage: 'No profiles saved' })}</p>
        ) : (
          <ul className="space-y-1">
            {sparse.profiles.map((profile) => (
              <li key={profile.name} className="flex items-center gap-2 text-sm">
                <bdi className="min-w-0 flex-1 truncate">{profile.name}</bdi>
                <button type="button" className="rounded border border-border px-2 text-xs" onClick={() => useSparse.getState().applyProfile(profile.name)}>
                  {intl.formatMessage({ id: 'ops.sparse.load', defaultMessage: 'Load' })}
                </button>
                <button
                  type="button"
                  aria-label={`Delete ${profile.name}`}
                  onClick={() => void useSparse.getState().deleteProfile(profile.name).catch(showFailure('Could not delete the sparse profile'))}
                >
                  <X size={13} aria-hidden="true" />
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
      {pending ? (
        <ActionDialog
          isOpen
          title="Apply sparse checkout profile"
          description="This changes which paths are materialized in the working tree."
          badge="Sparse checkout"
          confirmLabel="Apply sparse checkout"
          cancelLabel="Keep current view"
          riskLevel="medium"
          details={[
            { label: 'Include patterns', value: String(pending.include.length) },
            { label: 'Exclude patterns', value: String(pending.exclude.length) },
            { label: 'Cone mode', value: pending.cone ? 'Enabled' : 'Disabled' },
          ]}
          infoBoxes={[
            {
              title: 'What changes',
              tone: 'warning',
              items: [
                'Paths outside the patterns leave the working tree; their history stays in the repository.',
                'Local changes under removed paths can make Git refuse the change.',
              ],
            },
            {
              title: 'Best practice',
              tone: 'info',
              items: ['Save the current profile first so you can return to it.', 'Commit or stash local work before narrowing the view.'],
            },
          ]}
          note={
            pending.include.length + pending.exclude.length === 0
              ? 'Add at least one include or exclude pattern before confirming.'
              : pending.include.length + pending.exclude.length === 1
                ? 'You are about to apply 1 pattern to this repository.'
                : `You are about to apply ${pending.include.length + pending.exclude.length} patterns to this repository.`
          }
          onClose={() => setPending(null)}
          onConfirm={async () => {
            const { include: wanted, exclude: unwanted, cone: coneMode } = pending;
            setPending(null);
            try {
              await useSparse.getState().apply(coneIncludes(wanted, coneMode), unwanted, coneMode);
              setStatus('success');
            } catch (failure) {
              setStatus('error');
              if (!isActionHandled(failure)) throw failure;
            }
          }}
        />
      ) : null}
    </div>
  );
}

const STRATEGIES = [
  {
    filter: '',
    title: { id: 'ops.partial.full', defaultMessage: 'Full Clone' },
    body: { id: 'ops.partial.fullBody', defaultMessage: 'Download everything. Best for backups or offline work.' },
  },
  {
    filter: 'blob:none',
    title: { id: 'ops.partial.blobless', defaultMessage: 'Blobless (Recommended)' },
    body: { id: 'ops.partial.bloblessBody', defaultMessage: 'Download commits & trees. Blobs fetched on demand. Fast.' },
  },
  {
    filter: 'tree:0',
    title: { id: 'ops.partial.treeless', defaultMessage: 'Treeless' },
    body: { id: 'ops.partial.treelessBody', defaultMessage: 'Download only latest commit. Very fast, but log/blame is slow.' },
  },
] as const;

const PRESETS = [
  { filter: 'blob:none', label: { id: 'ops.partial.preset.blobless', defaultMessage: 'Blobless' } },
  { filter: 'blob:limit=5m', label: { id: 'ops.partial.preset.blobLimit', defaultMessage: 'Blob limit 5m' } },
  { filter: 'tree:0', label: { id: 'ops.partial.preset.treeless', defaultMessage: 'Treeless' } },
] as const;

export function PartialSection({ bridgeReady }: { bridgeReady: boolean }) {
  const intl = useIntl();
  const repoId = useRepo((state) => state.repoId);
  const store = usePartialClone();
  const seeded = useRef<string | null | undefined>(undefined);
  const [remote, setRemote] = useState(store.remote);
  const [filter, setFilter] = useState(store.filter);
  const [fetchNow, setFetchNow] = useState(store.fetchNow);
  const [status, setStatus] = useState<ApplyStatus>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  // The store configures the repository it was loaded for: without this every apply was refused.
  useEffect(() => {
    if (!bridgeReady) return;
    if (!repoId) usePartialClone.getState().reset();
    else void usePartialClone.getState().hydrate(repoId);
  }, [bridgeReady, repoId]);
  // The fields start from what the shown repository is configured with, once per repository.
  useEffect(() => {
    if (store.loading || seeded.current === store.repoId) return;
    seeded.current = store.repoId;
    setRemote(store.remote);
    setFilter(store.filter);
    setFetchNow(store.fetchNow);
    setStatus(null);
    setRefusal(null);
  }, [store.repoId, store.loading, store.remote, store.filter, store.fetchNow]);

  return (
    <form
      className="space-y-2"
      data-testid="ops-partial-section"
      onSubmit={(event) => {
        event.preventDefault();
        setRefusal(null);
        void usePartialClone
          .getState()
          .configure({ remote, filter, fetchNow })
          .then(
            () => {
              setStatus('success');
              useToastStore.getState().success(intl.formatMessage({ id: 'ops.partial.applied', defaultMessage: 'Settings applied.' }));
            },
            (failure) => {
              setStatus('error');
              // A failed command opened its recovery; a refusal before any command is said here.
              if (!isActionHandled(failure)) setRefusal(cleanErrorMessage(failure));
            },
          );
      }}
    >
      {store.error ? <ErrorBox>{store.error}</ErrorBox> : null}
      {refusal ? (
        <div data-testid="ops-partial-error">
          <ErrorBox>{refusal}</ErrorBox>
        </div>
      ) : null}
      <div className="grid gap-2 sm:grid-cols-3">
        {STRATEGIES.map((strategy) => (
          <button
            key={strategy.filter}
            type="button"
            aria-pressed={filter === strategy.filter}
            onClick={() => setFilter(strategy.filter)}
            className={`rounded-xl border px-3 py-2 text-start text-sm ${filter === strategy.filter ? 'border-accent bg-accent/10' : 'border-border hover:bg-surface-hover'}`}
          >
            <span className="block font-semibold">{intl.formatMessage(strategy.title)}</span>
            <span className="block text-xs text-text-muted">{intl.formatMessage(strategy.body)}</span>
          </button>
        ))}
      </div>
      <div className="flex flex-wrap items-center gap-2">
        {PRESETS.map((preset) => (
          <button
            key={preset.filter}
            type="button"
            className="rounded-full border border-border px-2 py-0.5 text-xs hover:bg-surface-hover"
            onClick={() => setFilter(preset.filter)}
          >
            {intl.formatMessage(preset.label)}
          </button>
        ))}
        <input
          className={`${FIELD_BASE} w-48 font-mono`}
          dir="ltr"
          translate="no"
          placeholder="blob:none"
          value={filter}
          onChange={(event) => setFilter(event.target.value)}
          data-testid="ops-partial-filter"
          aria-label={intl.formatMessage({ id: 'ops.partial.filter', defaultMessage: 'Filter' })}
        />
        <input
          className={`${FIELD_BASE} w-32`}
          dir="ltr"
          placeholder="origin"
          value={remote}
          onChange={(event) => setRemote(event.target.value)}
          aria-label={intl.formatMessage({ id: 'ops.partial.remote', defaultMessage: 'Remote' })}
        />
        <label className="flex items-center gap-1.5 text-sm">
          <input type="checkbox" checked={fetchNow} onChange={(event) => setFetchNow(event.target.checked)} />
          {intl.formatMessage({ id: 'ops.partial.fetchNow', defaultMessage: 'Fetch Immediately' })}
        </label>
        <button type="submit" className={BUTTON_ACCENT} disabled={!repoId || !bridgeReady || store.loading}>
          {intl.formatMessage({ id: 'ops.partial.apply', defaultMessage: 'Apply Configuration' })}
        </button>
        {status === 'success' ? (
          <span className="text-sm text-branch">{intl.formatMessage({ id: 'ops.partial.applied', defaultMessage: 'Settings applied.' })}</span>
        ) : null}
      </div>
    </form>
  );
}

export function MaintenanceSection({ bridgeReady }: { bridgeReady: boolean }) {
  const intl = useIntl();
  const repoId = useRepo((state) => state.repoId);
  const { running, lastRunAt, statusMessage, error } = useMaintenance();
  // The store runs on the repository it was given; without this the button could only fail.
  useEffect(() => {
    if (bridgeReady && useMaintenance.getState().repoId !== repoId) useMaintenance.getState().setRepo(repoId);
  }, [bridgeReady, repoId]);
  if (!bridgeReady) return <p className="text-sm text-text-muted">{intl.formatMessage({ id: 'ops.maintenance.offline', defaultMessage: 'Bridge offline' })}</p>;
  if (!repoId)
    return (
      <p className="text-sm text-text-muted">{intl.formatMessage({ id: 'ops.maintenance.noRepo', defaultMessage: 'Open a repo to manage maintenance.' })}</p>
    );
  return (
    <div className="space-y-2" data-testid="ops-maintenance-section">
      {error ? <ErrorBox>{error}</ErrorBox> : null}
      <p className="font-semibold">
        {running
          ? intl.formatMessage({ id: 'ops.maintenance.running', defaultMessage: 'Running maintenance' })
          : lastRunAt
            ? intl.formatMessage({ id: 'ops.maintenance.optimized', defaultMessage: 'Optimized' })
            : intl.formatMessage({ id: 'ops.maintenance.notRun', defaultMessage: 'Not run yet' })}
      </p>
      <p className="text-sm text-text-muted">
        {intl.formatMessage(
          { id: 'ops.maintenance.lastRun', defaultMessage: 'Last run: {value}' },
          {
            value: lastRunAt
              ? intl.formatDate(lastRunAt, { dateStyle: 'medium', timeStyle: 'short' })
              : intl.formatMessage({ id: 'ops.maintenance.never', defaultMessage: 'Never' }),
          },
        )}
      </p>
      {statusMessage ? (
        <p className="text-sm" data-testid="ops-maintenance-status">
          {statusMessage === 'maintenance.success'
            ? intl.formatMessage({ id: 'ops.maintenance.success', defaultMessage: 'Maintenance completed successfully.' })
            : statusMessage}
        </p>
      ) : null}
      {running ? (
        <div className="h-1.5 overflow-hidden rounded-full bg-surface-muted">
          <div className="h-full w-1/3 animate-[pulse_1s_ease-in-out_infinite] bg-accent" />
        </div>
      ) : null}
      <div className="flex items-center gap-3">
        <span className="text-sm">{intl.formatMessage({ id: 'ops.maintenance.gcTitle', defaultMessage: 'Run Garbage Collection' })}</span>
        <button
          type="button"
          className={BUTTON_NEUTRAL}
          title={intl.formatMessage({ id: 'ops.maintenance.gcTooltip', defaultMessage: 'Run GC' })}
          disabled={running}
          data-testid="ops-maintenance-gc"
          onClick={() =>
            void useMaintenance
              .getState()
              .run('gc')
              // A failed run opens its recovery dialog in the store.
              .catch(() => undefined)
          }
        >
          {intl.formatMessage({ id: 'ops.maintenance.gc', defaultMessage: 'Run garbage collection' })}
        </button>
      </div>
    </div>
  );
}
