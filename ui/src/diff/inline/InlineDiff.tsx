// A compact, read-only diff of one file shown in place under a row or inside a card.
import { useEffect, useState } from 'react';
import { useIntl } from 'react-intl';
import { DiffLines } from '../lines/DiffLines';
import { loadSemanticDiff, loadTextDiff, loadTextPatch } from '../../session/diff/diffRequests';
import { useToastStore } from '../../shared/notices/toastStore';
import { inlineCopyText, inlineLines, loadInlineDiff, semanticActive, type InlineDiffKind, type InlineDiffLoad } from './inlineDiffModel';

export interface InlineDiffProps {
  repoId: string;
  path: string;
  oldSha?: string | null;
  newSha?: string | null;
  mode?: 'split' | 'unified';
  diffKind?: InlineDiffKind;
}

export function InlineDiff({ repoId, path, oldSha, newSha, mode = 'split', diffKind = 'standard' }: InlineDiffProps) {
  const intl = useIntl();
  const [load, setLoad] = useState<InlineDiffLoad | null>(null);

  useEffect(() => {
    let current = true;
    setLoad(null);
    void loadInlineDiff(diffKind, { repoId, path, oldSha, newSha }, { loadTextDiff, loadSemanticDiff }).then((result) => {
      // A load overtaken by new inputs is dropped.
      if (current) setLoad(result);
    });
    return () => {
      current = false;
    };
  }, [diffKind, newSha, oldSha, path, repoId]);

  if (!load) {
    return (
      <p className="animate-pulse px-2 py-1 text-xs text-text-muted">
        {intl.formatMessage({ id: 'inlineDiff.loading', defaultMessage: 'Loading inline diff...' })}
      </p>
    );
  }
  if (load.error) return <p className="px-2 py-1 text-xs text-danger">{load.error}</p>;
  if (!load.text) return null;

  const semantic = semanticActive(diffKind, load);
  const copy = async () => {
    const toast = useToastStore.getState();
    try {
      // The standard copy is git's own patch of the file, which `git apply` takes as git wrote it.
      const text = semantic ? inlineCopyText(diffKind, load) : await loadTextPatch({ repoId, path, oldSha, newSha });
      if (!text.trim()) {
        toast.error(intl.formatMessage({ id: 'inlineDiff.emptyCopy', defaultMessage: 'No inline diff content to copy.' }));
        return;
      }
      await navigator.clipboard.writeText(text);
      toast.success(
        semantic
          ? intl.formatMessage({ id: 'inlineDiff.semanticCopied', defaultMessage: 'Inline semantic diff copied.' })
          : intl.formatMessage({ id: 'inlineDiff.diffCopied', defaultMessage: 'Inline diff copied.' }),
      );
    } catch (error) {
      toast.error(
        intl.formatMessage(
          { id: 'inlineDiff.copyFailed', defaultMessage: 'Failed to copy inline diff: {error}' },
          { error: String(error instanceof Error ? error.message : error) },
        ),
      );
    }
  };
  const fallbackNotice =
    diffKind === 'semantic' && load.state === 'fallback'
      ? intl.formatMessage({ id: 'inlineDiff.semanticFallback', defaultMessage: 'Semantic diff is not available for this change. Showing standard diff.' })
      : diffKind === 'semantic' && load.state === 'unavailable'
        ? intl.formatMessage({ id: 'inlineDiff.semanticUnavailable', defaultMessage: 'Semantic diff is temporarily unavailable. Showing standard diff.' })
        : null;

  return (
    <div data-testid="inline-diff" className="flex max-h-[24rem] flex-col overflow-hidden rounded border border-border text-text">
      <div className="flex items-center gap-2 border-b border-border px-2 py-1 text-[11px]">
        <span className="flex-1 font-semibold">
          {mode === 'unified'
            ? intl.formatMessage({ id: 'inlineDiff.unifiedTitle', defaultMessage: 'Inline diff - unified' })
            : intl.formatMessage({ id: 'inlineDiff.splitTitle', defaultMessage: 'Inline diff - split' })}
        </span>
        {semantic ? (
          <span className="rounded bg-accent/15 px-1 text-accent">{intl.formatMessage({ id: 'inlineDiff.semanticBadge', defaultMessage: 'Semantic' })}</span>
        ) : null}
        <button
          type="button"
          className="rounded border border-border px-1.5 hover:bg-surface-hover"
          title={
            semantic
              ? intl.formatMessage({ id: 'inlineDiff.copySemanticTitle', defaultMessage: 'Copy inline semantic diff' })
              : intl.formatMessage({ id: 'inlineDiff.copyTitle', defaultMessage: 'Copy inline diff' })
          }
          onClick={() => void copy()}
        >
          {intl.formatMessage({ id: 'inlineDiff.copy', defaultMessage: 'Copy' })}
        </button>
      </div>
      {fallbackNotice ? (
        <p data-testid="inline-diff-notice" className="border-b border-border bg-warning/10 px-2 py-1 text-[11px]">
          {fallbackNotice}
        </p>
      ) : null}
      <div className="max-h-[22rem] overflow-auto">
        <DiffLines lines={inlineLines(diffKind, load)} mode={mode} />
      </div>
    </div>
  );
}
