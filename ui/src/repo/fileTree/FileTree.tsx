// A folder tree over a flat list of items with paths: folders toggle open, files draw themselves.
// Dragging a folder hands over every file under it, so a drop acts on what the folder shows.
import { ChevronRight, Folder } from 'lucide-react';
import { useEffect, useMemo, useState, type DragEvent, type KeyboardEvent, type MouseEvent, type ReactNode } from 'react';
import { useIntl } from 'react-intl';
import {
  buildPathTree,
  collectTreeFiles,
  findTreeNode,
  flattenPathTree,
  type PathTreeNode,
  type PathTreeRow,
  type TreeKind,
} from '../../session/commitDetails/pathTree';
import { LtrData } from '../../shared/DataText';
import { ScrollingRows } from '../../shared/WindowedRows';

export interface FileTreeProps<T> {
  items: readonly T[];
  getItemPath(item: T): string;
  getItemKind?(item: T): TreeKind | undefined;
  renderItem(item: T): ReactNode;
  onFolderClick?(path: string): void;
  onFolderContextMenu?(event: MouseEvent, path: string): void;
  onDragStart?(event: DragEvent, paths: string[]): void;
  className?: string;
  indentSize?: number;
  defaultExpanded?: boolean;
  virtualize?: boolean;
  virtualizedMinHeight?: number;
  /** Asked when the rows drawn come near the end: the items arrive in pages. */
  onNearEnd?(): void;
}

/** Every folder of the tree: a "tree" entry or a node with children. */
export function folderPaths<T>(node: PathTreeNode<T>): string[] {
  const found: string[] = [];
  for (const child of node.children.values()) {
    if (child.kind === 'tree' || child.children.size > 0) found.push(child.path, ...folderPaths(child));
  }
  return found;
}

const sameSet = (a: Set<string>, b: Set<string>) => a.size === b.size && [...a].every((value) => b.has(value));

export function FileTree<T>({
  items,
  getItemPath,
  getItemKind,
  renderItem,
  onFolderClick,
  onFolderContextMenu,
  onDragStart,
  className = '',
  indentSize = 16,
  defaultExpanded = false,
  virtualize = true,
  virtualizedMinHeight = 120,
  onNearEnd,
}: FileTreeProps<T>) {
  const intl = useIntl();
  const root = useMemo(() => buildPathTree([...items], getItemPath, getItemKind), [items, getItemPath, getItemKind]);
  const [expanded, setExpanded] = useState<Set<string>>(() => new Set(defaultExpanded ? folderPaths(root) : []));
  const pathKey = useMemo(() => items.map(getItemPath).join('\0'), [items, getItemPath]);

  useEffect(() => {
    if (!defaultExpanded) return;
    const all = new Set(folderPaths(root));
    setExpanded((previous) => (sameSet(previous, all) ? previous : all));
    // The expansion follows the set of paths, not every new items array.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [defaultExpanded, pathKey]);

  const rows = useMemo(() => flattenPathTree(root, expanded), [root, expanded]);
  if (items.length === 0) return null;

  const toggle = (path: string) => {
    setExpanded((previous) => {
      const next = new Set(previous);
      if (next.has(path)) next.delete(path);
      else next.add(path);
      return next;
    });
    onFolderClick?.(path);
  };

  const renderRow = (row: PathTreeRow<T>) => {
    if (row.isDir) {
      const open = expanded.has(row.path);
      const onKeyDown = (event: KeyboardEvent) => {
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          toggle(row.path);
        }
      };
      const dragStart = onDragStart
        ? (event: DragEvent) => {
            const node = findTreeNode(root, row.path);
            onDragStart(event, node ? collectTreeFiles(node) : []);
          }
        : undefined;
      return (
        <div
          role="button"
          tabIndex={0}
          data-testid="tree-folder"
          title={row.path}
          aria-label={intl.formatMessage({ id: 'fileTree.folderLabel', defaultMessage: 'Folder {path}' }, { path: row.path })}
          aria-expanded={open}
          draggable={!!onDragStart}
          onDragStart={dragStart}
          onClick={() => toggle(row.path)}
          onKeyDown={onKeyDown}
          onContextMenu={(event) => {
            if (!onFolderContextMenu) return;
            event.preventDefault();
            onFolderContextMenu(event, row.path);
          }}
          className="flex h-full cursor-pointer items-center gap-1 text-xs text-text hover:bg-surface-hover"
          style={{ paddingInlineStart: 12 + row.depth * indentSize }}
        >
          <ChevronRight size={12} className={`shrink-0 transition-transform ${open ? 'rotate-90' : 'rtl:rotate-180'}`} />
          <Folder size={13} className="shrink-0 text-text-muted" />
          <LtrData className="truncate">{row.name}</LtrData>
        </div>
      );
    }
    return (
      <div className="h-full" style={{ paddingInlineStart: 12 + row.depth * indentSize + 20 }}>
        {row.data !== undefined ? renderItem(row.data) : null}
      </div>
    );
  };

  return (
    <ScrollingRows
      items={rows}
      keyOf={(row) => `${row.isDir ? 'dir:' : 'file:'}${row.path}`}
      render={renderRow}
      virtualize={virtualize}
      minHeight={virtualize ? virtualizedMinHeight : 0}
      className={className}
      onNearEnd={onNearEnd}
    />
  );
}
