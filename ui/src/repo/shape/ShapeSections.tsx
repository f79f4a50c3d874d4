// The repository shape sections of the operations stage: sparse checkout (with drops from the file
// tree or a file manager), partial clone filters and maintenance.
import { useEffect, useRef, useState } from 'react';
import { useIntl } from 'react-intl';
import { BUTTON_ACCENT, BUTTON_NEUTRAL, ErrorBox } from '../../shared/dialogs/DialogSections';
import { useToastStore } from '../../shared/notices/toastStore';
import { cleanErrorMessage, isActionHandled } from '../../shared/recovery/handled';
import { useMaintenance } from './maintenanceStore';
import { usePartialClone } from './partialCloneStore';
import { useRepo } from '../../session/pageSession';
import { SparseApplyDialog } from './SparseApplyDialog';
import { SparsePatternList } from './SparsePatternList';
import { SparseProfiles } from './SparseProfiles';
import { useSparseSection, type SparseList } from './useSparseSection';

const FIELD_BASE = 'rounded-lg border border-border bg-surface px-2.5 py-1.5 text-sm';
const FIELD = `w-full ${FIELD_BASE}`;

type ApplyStatus = 'success' | 'error' | null;

export function SparseSection({ bridgeReady }: { bridgeReady: boolean }) {
  const intl = useIntl();
  const section = useSparseSection(bridgeReady);
  const { repoId, sparse, include, exclude, cone, hovered, setHovered, onDrop } = section;
  const total = include.length + exclude.length;
  const list = (name: SparseList, text: string, setText: (value: string) => void, patterns: string[]) => (
    <SparsePatternList
      list={name}
      text={text}
      onText={setText}
      patterns={patterns}
      hovered={hovered === name}
      onHover={setHovered}
      onDrop={onDrop(name)}
      fieldClass={FIELD}
    />
  );

  return (
    <div className="space-y-2" data-testid="ops-sparse-section">
      {sparse.error ? <ErrorBox>{sparse.error}</ErrorBox> : null}
      {section.dropError ? (
        <div data-testid="ops-sparse-drop-error">
          <ErrorBox>{section.dropError}</ErrorBox>
        </div>
      ) : null}
      <form
        className="space-y-2"
        onSubmit={(event) => {
          event.preventDefault();
          section.review();
        }}
      >
        <div className="grid gap-3 md:grid-cols-2">
          {list('include', section.includeText, section.setIncludeText, include)}
          {list('exclude', section.excludeText, section.setExcludeText, exclude)}
        </div>
        <div className="flex flex-wrap items-center gap-3">
          <label className="flex items-center gap-1.5 text-sm">
            <input type="checkbox" checked={cone} onChange={(event) => section.setCone(event.target.checked)} data-testid="ops-sparse-cone" />
            {intl.formatMessage({ id: 'ops.sparse.cone', defaultMessage: 'Cone mode' })}
          </label>
          <button type="submit" className={BUTTON_ACCENT} disabled={!repoId || !bridgeReady || sparse.loading || total === 0} data-testid="ops-sparse-review">
            {intl.formatMessage({ id: 'ops.sparse.review', defaultMessage: 'Review & apply' })}
          </button>
          {section.status === 'success' ? (
            <span className="text-sm text-branch">{intl.formatMessage({ id: 'ops.sparse.applied', defaultMessage: 'Profile applied successfully.' })}</span>
          ) : null}
        </div>
      </form>
      <SparseProfiles repoId={repoId} fieldClass={FIELD} />
      {section.pending ? <SparseApplyDialog pending={section.pending} onClose={section.cancelReview} onConfirm={section.confirmApply} /> : null}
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
