// The stash inspector: the files a stash changed against its base, each opening its diff, and the
// stash actions. Everything is read by the stash's commit id, so a stash made or dropped outside
// meanwhile cannot make it show, or act on, another stash; "stash@{N}" is only the label.
import { useEffect, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { useActiveDiff } from '../../session/diff/activeDiffStore';
import { FileIcon } from '../../shared/fileIcons/FileIcon';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { useStashes } from '../../session/refs/stashStore';
import { LtrData } from '../../shared/DataText';
import { useStashInspector } from '../../session/refs/objectMenuStores';
import { STASH_MESSAGES, StashActionDialog, StashBranchDialog, type StashAction } from './stashDialogs';
import { readStashDetails, type StashDetails, type StashFile } from './stashDetails';
import { stashIndexOf, stashTitle, stripStashCode, suggestStashBranchName } from './stashText';
import { WindowedRows } from '../../shared/WindowedRows';

const M = {
  description: { id: 'stashInspector.description', defaultMessage: 'Inspecting the stash snapshot against {baseRef}.' },
  actionsTitle: { id: 'stashInspector.actions.title', defaultMessage: 'Stash actions' },
  actionsHint: {
    id: 'stashInspector.actions.hint',
    defaultMessage: 'Apply keeps the stash. Pop removes it only after a clean apply. Branch is the safest route when this work needs isolation.',
  },
  apply: { id: 'stashInspector.apply', defaultMessage: 'Apply' },
  pop: { id: 'stashInspector.pop', defaultMessage: 'Pop' },
  branch: { id: 'stashInspector.branch', defaultMessage: 'Branch' },
  drop: { id: 'stashInspector.drop', defaultMessage: 'Drop stash' },
  reference: { id: 'stashInspector.tile.reference', defaultMessage: 'Reference' },
  base: { id: 'stashInspector.tile.base', defaultMessage: 'Base revision' },
  author: { id: 'stashInspector.tile.author', defaultMessage: 'Author' },
  unknownAuthor: { id: 'stashInspector.unknownAuthor', defaultMessage: 'Unknown author' },
  loading: { id: 'stashInspector.loading', defaultMessage: 'Loading stash changes...' },
  empty: { id: 'stashInspector.empty', defaultMessage: 'This stash does not contain file changes.' },
  openDiff: { id: 'stashInspector.openDiff', defaultMessage: 'Open diff for {path}' },
  binary: { id: 'stashInspector.binary', defaultMessage: 'Binary file' },
  fromBase: { id: 'stashInspector.fromBase', defaultMessage: 'Open diff from stash base' },
} satisfies Record<string, MessageDescriptor>;

const FILE_ROW_HEIGHT = 44;
// A huge stash draws only the rows in view.
const FILES_WINDOW_FROM = 200;

const STATUS_TONE: Record<string, string> = { added: 'text-[var(--color-success)]', deleted: 'text-danger', renamed: 'text-[var(--color-upstream)]' };
const toast = () => useToastStore.getState();

export function StashInspector() {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const inspector = useStashInspector();
  const { isOpen, repoId, stashRef, stashId, stashMessage } = inspector;
  const [details, setDetails] = useState<StashDetails | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [action, setAction] = useState<StashAction | null>(null);
  const [branching, setBranching] = useState(false);
  // The commit the inspector reads: the stash's own id, else (an older caller) its position.
  const object = stashId || stashRef;
  const baseRef = `${stashRef}^1`;
  const index = stashIndexOf(stashRef);
  const title = stashTitle(stashMessage, details?.message, stashRef);

  useEffect(() => {
    if (!isOpen || !repoId || !object) return;
    let live = true;
    setLoading(true);
    setDetails(null);
    setError(null);
    // Every window of the stash's files, shown as each arrives.
    readStashDetails(sendCommand, repoId, object, (partial) => live && setDetails(partial)).then(
      (whole) => {
        if (!live) return;
        setDetails(whole);
        setLoading(false);
      },
      (failure) => {
        if (!live) return;
        setError(errorText(failure));
        setLoading(false);
      },
    );
    return () => {
      live = false;
    };
  }, [isOpen, repoId, object]);

  async function run(kind: StashAction) {
    if (!repoId || index === null) return;
    try {
      await useStashes.getState()[kind](repoId, index, stashId);
      toast().success(f(kind === 'apply' ? STASH_MESSAGES.applied : kind === 'pop' ? STASH_MESSAGES.popped : STASH_MESSAGES.dropped));
      if (kind !== 'apply') inspector.close();
    } catch (failure) {
      if (!isActionHandled(failure)) toast().error(stripStashCode(errorText(failure)));
    }
  }

  const fileRow = (file: StashFile) => (
    <button
      type="button"
      title={f(M.openDiff, { path: file.path })}
      className="flex h-full w-full items-center gap-2 rounded-md px-2 py-1 text-start text-sm hover:bg-surface-hover"
      onClick={() => useActiveDiff.getState().openDiff(file.path, `${object}^1`, object)}
    >
      <span className={`w-3 font-mono font-semibold ${STATUS_TONE[file.status] ?? 'text-[var(--color-warning)]'}`}>{file.status.charAt(0).toUpperCase()}</span>
      <FileIcon name={file.path} />
      <span className="flex min-w-0 flex-1 flex-col">
        <LtrData className="truncate">{file.path}</LtrData>
        <span className="text-[11px] text-text-muted">{file.binary ? f(M.binary) : f(M.fromBase)}</span>
      </span>
      <LtrData className="font-mono text-[11px]">{file.binary ? 'BIN' : `+${file.additions} / -${file.deletions}`}</LtrData>
    </button>
  );

  const author = details?.author || f(M.unknownAuthor);
  const when = details?.timestamp ? intl.formatDate(details.timestamp * 1000, { dateStyle: 'medium', timeStyle: 'short' }) : '';
  const button = 'rounded-md border border-border px-2.5 py-1 text-sm hover:bg-surface-hover';

  return (
    <>
      <ModalShell isOpen={isOpen} onClose={inspector.close} title={title} description={f(M.description, { baseRef })} badge={stashRef} size="2xl">
        <div className="flex flex-col gap-3" data-testid="stash-inspector">
          {index !== null ? (
            <section className="flex flex-col gap-2 rounded-xl border border-border p-3">
              <h3 className="text-xs font-semibold tracking-wide uppercase">{f(M.actionsTitle)}</h3>
              <p className="text-sm text-text-muted">{f(M.actionsHint)}</p>
              <div className="flex flex-wrap gap-2">
                <button type="button" className={button} onClick={() => setAction('apply')}>
                  {f(M.apply)}
                </button>
                <button type="button" className={button} onClick={() => setAction('pop')}>
                  {f(M.pop)}
                </button>
                <button type="button" className={button} onClick={() => setBranching(true)}>
                  {f(M.branch)}
                </button>
                <button type="button" className={`${button} text-danger`} onClick={() => setAction('drop')}>
                  {f(M.drop)}
                </button>
              </div>
            </section>
          ) : null}
          <div className="grid grid-cols-3 gap-2 text-sm">
            {[
              [f(M.reference), stashRef],
              [f(M.base), baseRef],
              [f(M.author), when ? `${author} · ${when}` : author],
            ].map(([label, value]) => (
              <div key={label} className="rounded-lg border border-border p-2">
                <p className="text-[11px] text-text-muted uppercase">{label}</p>
                <LtrData className="block truncate">{value}</LtrData>
              </div>
            ))}
          </div>
          <div className="flex flex-col gap-1">
            {loading ? <p className="text-sm text-text-muted">{f(M.loading)}</p> : null}
            {error ? <p className="text-sm text-danger">{error}</p> : null}
            {!loading && !error && details && details.files.length === 0 ? <p className="text-sm text-text-muted">{f(M.empty)}</p> : null}
            {details?.files.length ? (
              <WindowedRows
                count={details.files.length}
                heightOf={() => FILE_ROW_HEIGHT}
                keyOf={(row) => details.files[row].path}
                render={(row) => fileRow(details.files[row])}
                windowFrom={FILES_WINDOW_FROM}
                fixedHeights
                inFlow="rows"
                ownScroller={{ className: 'max-h-[24rem] overflow-auto', minHeight: 0 }}
              />
            ) : null}
          </div>
        </div>
      </ModalShell>
      <StashActionDialog action={action} index={index ?? 0} entry={title} variant="inspector" onClose={() => setAction(null)} onConfirm={run} />
      <StashBranchDialog
        isOpen={branching}
        index={index}
        message={title}
        suggestion={suggestStashBranchName(index, stashMessage || details?.message || '')}
        variant="inspector"
        onClose={() => setBranching(false)}
        onConfirm={async (name) => {
          if (!repoId || index === null) return;
          try {
            await useStashes.getState().branchFromStash(repoId, index, name, stashId);
            toast().success(f(STASH_MESSAGES.branchCreated, { name }));
            inspector.close();
          } catch (failure) {
            if (!isActionHandled(failure)) toast().error(stripStashCode(errorText(failure)));
          }
        }}
      />
    </>
  );
}
