// The inspector's clipboard texts and the notice that reports a copied commit diff.
import type { FileChange, TreeEntry } from '../../session/commitDetails/commitDetailsTypes';
import { formatMessage } from '../../shared/messages';
import type { CommitDiffResult, DiffKind } from './commitDiffExport';

export const VIRTUALIZE_FROM = 80;
export const EXPAND_ALL_UP_TO = 40;

export const changeListText = (changes: readonly FileChange[]) =>
  changes.map((change) => `${change.status} ${change.path} (${change.binary ? 'binary' : `+${change.additions} -${change.deletions}`})`).join('\n');

export const fileTreeText = (entries: readonly TreeEntry[]) => entries.map((entry) => `${entry.kind === 'tree' ? 'DIR' : 'FILE'} ${entry.path}`).join('\n');

export function commitDiffCopiedNotice(result: CommitDiffResult, kind: DiffKind): string {
  if (kind === 'semantic' && result.fallbackFiles > 0) {
    return result.semanticFiles > 0
      ? formatMessage(
          {
            id: 'commitInspector.copy.semanticFallback',
            defaultMessage: 'Commit diff copied. {semanticCount} semantic file(s), {fallbackCount} standard fallback file(s).',
          },
          { semanticCount: result.semanticFiles, fallbackCount: result.fallbackFiles },
        )
      : formatMessage(
          { id: 'commitInspector.copy.fallback', defaultMessage: 'Commit diff copied with standard fallback for {count} file(s).' },
          { count: result.fallbackFiles },
        );
  }
  return kind === 'semantic'
    ? formatMessage({ id: 'commitInspector.copy.semanticCopied', defaultMessage: 'Semantic commit diff copied.' })
    : formatMessage({ id: 'commitInspector.copy.diffCopied', defaultMessage: 'Commit diff copied.' });
}
