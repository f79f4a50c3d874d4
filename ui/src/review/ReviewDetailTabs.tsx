// The pull request's two tabs: its description with the review threads, and its files, each
// opening to its diff between the two branches.
import { useIntl } from 'react-intl';
import { ChevronDown, ChevronRight } from 'lucide-react';
import { Avatar } from '../shared/avatars/Avatar';
import { InlineDiff } from '../diff';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { LtrData } from '../shared/DataText';
import { CARD, useCheckTime, type OpenMenuAt } from './reviewParts';

export function ReviewDetailTabs({
  repoId,
  body,
  baseSha,
  headSha,
  threads,
  files,
  expanded,
  onToggle,
  openMenuAt,
}: {
  repoId: string;
  body: string | undefined;
  baseSha: string | undefined;
  headSha: string | undefined;
  threads: Array<Record<string, unknown>>;
  files: Array<Record<string, unknown>>;
  expanded: ReadonlySet<string>;
  onToggle(path: string): void;
  openMenuAt: OpenMenuAt;
}) {
  const intl = useIntl();
  const tab = useLayoutStore((state) => state.reviewDetailActiveTab);
  const diffViewMode = useLayoutStore((state) => state.textDiffViewMode);
  const diffKind = useLayoutStore((state) => state.defaultDiffMode);
  const checkTime = useCheckTime();
  return (
    <section className={CARD}>
      <div role="tablist" className="mb-2 flex gap-1">
        {(['overview', 'files'] as const).map((value) => (
          <button
            key={value}
            type="button"
            role="tab"
            aria-selected={tab === value}
            onClick={() => useLayoutStore.getState().actions.setReviewDetailActiveTab(value)}
            className={`rounded-lg px-2.5 py-1 text-sm ${tab === value ? 'bg-accent text-accent-contrast' : 'text-text-muted hover:bg-surface-hover'}`}
          >
            {value === 'overview'
              ? intl.formatMessage({ id: 'review.tab.overview', defaultMessage: 'Overview' })
              : intl.formatMessage({ id: 'review.tab.files', defaultMessage: 'Files ({count})' }, { count: files.length })}
          </button>
        ))}
      </div>
      {tab === 'files' ? (
        <ul className="divide-y divide-border" data-testid="review-files">
          {files.map((file, index) => {
            const path = String(file.path ?? '');
            const open = expanded.has(path);
            return (
              <li key={`${path}-${index}`} data-file={path} className="py-1 text-sm">
                <button
                  type="button"
                  aria-expanded={open}
                  className="flex w-full items-center gap-2 rounded px-1 text-start hover:bg-surface-hover"
                  onClick={() => onToggle(path)}
                  onContextMenu={openMenuAt({ kind: 'file', path, additions: Number(file.additions) || 0, deletions: Number(file.deletions) || 0 })}
                >
                  {open ? <ChevronDown size={14} aria-hidden="true" /> : <ChevronRight size={14} aria-hidden="true" className="rtl:-scale-x-100" />}
                  <LtrData className="min-w-0 flex-1 truncate font-mono text-xs">{path}</LtrData>
                  <LtrData className="text-xs" data-testid="review-file-stats">
                    <span className="text-branch">+{Number(file.additions) || 0}</span> <span className="text-danger">-{Number(file.deletions) || 0}</span>
                  </LtrData>
                </button>
                {open && path ? (
                  <div className="mt-1">
                    <InlineDiff repoId={repoId} path={path} oldSha={baseSha || null} newSha={headSha || null} mode={diffViewMode} diffKind={diffKind} />
                  </div>
                ) : null}
              </li>
            );
          })}
        </ul>
      ) : (
        <div className="space-y-2 text-sm" data-testid="review-overview">
          <p className="whitespace-pre-wrap [overflow-wrap:anywhere]">
            <bdi>{body || intl.formatMessage({ id: 'review.detail.noBody', defaultMessage: 'No description provided.' })}</bdi>
          </p>
          <h3 className="font-semibold">
            {intl.formatMessage({ id: 'review.threads.title', defaultMessage: 'Review threads' })}{' '}
            <span className="text-xs text-text-muted">
              {intl.formatMessage(
                { id: 'review.threads.count', defaultMessage: '{count, plural, one {# thread} other {# threads}}' },
                { count: threads.length },
              )}
            </span>
          </h3>
          {threads.length === 0 ? (
            <p className="text-text-muted">{intl.formatMessage({ id: 'review.threads.none', defaultMessage: 'No review threads yet.' })}</p>
          ) : null}
          {threads.map((thread, index) => (
            <article key={String(thread.id ?? index)} className="rounded-lg border border-border p-2">
              <p className="text-xs text-text-muted">
                {thread.resolved === true ? 'Resolved' : 'Open'}{' '}
                <LtrData>
                  {String(thread.path ?? '')}
                  {thread.line ? `:${String(thread.line)}` : ''}
                </LtrData>
              </p>
              {(Array.isArray(thread.comments) ? (thread.comments as Array<Record<string, unknown>>) : []).map((comment, commentIndex) => (
                <div
                  key={String(comment.id ?? commentIndex)}
                  className="mt-1"
                  data-comment={String(comment.id ?? commentIndex)}
                  onContextMenu={openMenuAt({ kind: 'comment', body: String(comment.body ?? ''), author: String(comment.author ?? '') })}
                >
                  <p className="flex items-center gap-1.5 text-xs">
                    {typeof comment.author === 'string' ? <Avatar name={comment.author} /> : null}
                    <bdi className="font-medium">{String(comment.author ?? '')}</bdi>
                    {checkTime(comment.created_unix) ? <span className="text-text-muted">{checkTime(comment.created_unix)}</span> : null}
                    {comment.pending === true ? <span className="rounded bg-risk-medium-bg px-1 text-risk-medium">Pending</span> : null}
                  </p>
                  <p className="whitespace-pre-wrap [overflow-wrap:anywhere]">
                    <bdi>{String(comment.body ?? '')}</bdi>
                  </p>
                </div>
              ))}
            </article>
          ))}
        </div>
      )}
    </section>
  );
}
