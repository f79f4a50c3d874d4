// The inspector's FILE TREE tab: the commit's snapshot as folders read as they open, with a copy
// of the listing.
import { FileTree } from '../../repo';
import { useCommitDetails } from '../../session/commitDetails/commitDetailsStore';
import type { TreeEntry } from '../../session/commitDetails/commitDetailsTypes';
import { FileIcon } from '../../shared/fileIcons/FileIcon';
import { LtrData } from '../../shared/DataText';
import type { FileActions } from './CommitChanges';
import { copyText } from './inspectorCopy';
import { useInspectorText } from './inspectorMessages';
import { treeForm } from './inspectorModel';
import { SMALL } from './inspectorStyles';
import { fileTreeText, VIRTUALIZE_FROM } from './inspectorText';

export function CommitTree({ repoId, commitId, files }: { repoId: string | null; commitId: string; files: FileActions }) {
  const t = useInspectorText();
  const details = useCommitDetails();
  const form = treeForm({ error: details.error, treeLoading: details.treeLoading, count: details.treeEntries.length });
  const body = () => {
    switch (form) {
      case 'error':
        return <p className="px-3 py-2 text-xs text-danger">{t('commonError', { error: details.error ?? '' })}</p>;
      case 'loading':
        return <p className="px-3 py-2 text-xs text-text-muted">{t('loadingTree')}</p>;
      case 'empty':
        return (
          <div className="px-3 py-2 text-xs text-text-muted">
            <p className="font-semibold text-text">{t('emptyTreeTitle')}</p>
            <p>{t('emptyTreeHint')}</p>
          </div>
        );
      default:
        return (
          <FileTree
            items={details.treeEntries}
            getItemPath={(item: TreeEntry) => item.path}
            getItemKind={(item: TreeEntry) => item.kind}
            virtualize={details.treeEntries.length >= VIRTUALIZE_FROM}
            className="min-h-0 flex-1"
            onFolderClick={(path) => repoId && void useCommitDetails.getState().loadTree(repoId, commitId, path)}
            onFolderContextMenu={(event, path) => files.fileMenu(event, path, true)}
            renderItem={(item: TreeEntry) => (
              <div
                role="button"
                tabIndex={0}
                className="flex h-[26px] cursor-pointer items-center gap-1.5 text-xs hover:bg-surface-hover"
                onClick={() => files.openDiff(item.path)}
                onContextMenu={(event) => files.fileMenu(event, item.path, false)}
              >
                <FileIcon name={item.name} className="h-3.5 w-3.5 shrink-0" />
                <LtrData className="truncate">{item.name}</LtrData>
              </div>
            )}
          />
        );
    }
  };
  return (
    <>
      <div className="flex justify-end gap-1 px-3 py-1">
        <button type="button" className={SMALL} onClick={() => void copyText(fileTreeText(details.treeEntries), t('copyNoTree'), t('copyTreeCopied'))}>
          {t('commonCopy')}
        </button>
      </div>
      {body()}
    </>
  );
}
