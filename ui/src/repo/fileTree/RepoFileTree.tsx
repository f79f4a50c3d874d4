// The working-tree file tree of the sidebar: one folder level loaded at a time from the shared
// listing cache, status dots from the status store, and only the visible rows drawn.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { ChevronDown, ChevronRight, Folder } from 'lucide-react';
import { useFileContextMenu } from '../../shared/menus/contextMenuStores';
import { useActiveDiff } from '../../session/diff/activeDiffStore';
import { INDEX_REVISION } from '../../session/diff/diffRequests';
import { FileIcon } from '../../shared/fileIcons/FileIcon';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText } from '../../shared/recovery/handled';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { useStatus } from '../../session/status/statusStore';
import { REFRESH_TREE_EVENT } from '../submodules/submoduleRecovery';
import { menuStatus, statusDot } from './fileTarget';
import { invalidateTreeListings, loadTreeListing, type TreeEntry } from './treeListing';

const M = {
  loading: { id: 'repoTree.loading', defaultMessage: 'Loading tree...' },
  caption: { id: 'repoTree.caption', defaultMessage: 'Files' },
  loadFailed: { id: 'repoTree.loadFailed', defaultMessage: 'Failed to load repository tree: {error}' },
  folderFailed: { id: 'repoTree.folderFailed', defaultMessage: 'Failed to load folder {path}: {error}' },
} satisfies Record<string, MessageDescriptor>;

export interface TreeNode {
  id: string;
  name: string;
  path: string;
  kind: 'tree' | 'blob';
  depth: number;
  isExpanded: boolean;
  isLoaded: boolean;
  children: string[];
}

export const ROW_HEIGHT = 24;

/** Depth-first through expanded folders. */
export function visibleRows(nodes: ReadonlyMap<string, TreeNode>, roots: readonly string[]): TreeNode[] {
  const rows: TreeNode[] = [];
  const walk = (paths: readonly string[]) => {
    for (const path of paths) {
      const node = nodes.get(path);
      if (!node) continue;
      rows.push(node);
      if (node.kind === 'tree' && node.isExpanded) walk(node.children);
    }
  };
  walk(roots);
  return rows;
}

const toNode = (entry: TreeEntry, depth: number): TreeNode => ({
  id: entry.path,
  name: entry.name,
  path: entry.path,
  kind: entry.kind,
  depth,
  isExpanded: false,
  isLoaded: false,
  children: [],
});

const DOT: Record<string, string> = {
  both: 'bg-[var(--color-warning)] ring-2 ring-accent/60',
  modified: 'bg-[var(--color-warning)]',
  added: 'bg-[var(--color-success)]',
  other: 'bg-danger',
};

export function RepoFileTree({ bridgeReady }: { bridgeReady: boolean }) {
  const intl = useIntl();
  const repoId = useRepo((state) => state.repoId);
  const changesByPath = useStatus((state) => state.changesByPath);
  const selectedPath = useStatus((state) => state.selectedPath);
  const [nodes, setNodes] = useState<Map<string, TreeNode>>(new Map());
  const [roots, setRoots] = useState<string[]>([]);
  const [loading, setLoading] = useState(false);
  const [counter, setCounter] = useState(0);
  const [scrollTop, setScrollTop] = useState(0);
  const [height, setHeight] = useState(288);
  const scroller = useRef<HTMLDivElement>(null);
  const repoRef = useRef(repoId);
  repoRef.current = repoId;

  useEffect(() => {
    const onRefresh = () => {
      const id = repoRef.current;
      if (id) invalidateTreeListings(id);
      setCounter((value) => value + 1);
    };
    window.addEventListener(REFRESH_TREE_EVENT, onRefresh);
    return () => window.removeEventListener(REFRESH_TREE_EVENT, onRefresh);
  }, []);

  useEffect(() => {
    if (!repoId) {
      setNodes(new Map());
      setRoots([]);
      return;
    }
    if (!bridgeReady) return;
    let live = true;
    setLoading(true);
    loadTreeListing(repoId, '').then(
      (entries) => {
        if (!live) return;
        setNodes(new Map(entries.map((entry) => [entry.path, toNode(entry, 0)])));
        setRoots(entries.map((entry) => entry.path));
        setLoading(false);
      },
      (error) => {
        if (!live) return;
        setLoading(false);
        useToastStore.getState().error(intl.formatMessage(M.loadFailed, { error: errorText(error) }));
      },
    );
    return () => {
      live = false;
    };
  }, [repoId, bridgeReady, counter]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    const element = scroller.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setHeight(element.clientHeight || 288));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  async function toggleFolder(node: TreeNode) {
    if (node.isLoaded) {
      setNodes((current) => new Map(current).set(node.path, { ...node, isExpanded: !node.isExpanded }));
      return;
    }
    const asked = repoId;
    if (!asked) return;
    try {
      const entries = await loadTreeListing(asked, node.path);
      if (repoRef.current !== asked) return;
      setNodes((current) => {
        const next = new Map(current);
        for (const entry of entries) if (!next.has(entry.path)) next.set(entry.path, toNode(entry, node.depth + 1));
        next.set(node.path, { ...(next.get(node.path) ?? node), isExpanded: true, isLoaded: true, children: entries.map((entry) => entry.path) });
        return next;
      });
    } catch (error) {
      useToastStore.getState().error(intl.formatMessage(M.folderFailed, { path: node.path, error: errorText(error) }));
    }
  }

  function openFile(node: TreeNode) {
    const entries = changesByPath.get(node.path);
    const entry = entries?.find((candidate) => !candidate.staged) ?? entries?.[0];
    useStatus.getState().select(node.path, entry?.staged ?? false);
    if (entry) useActiveDiff.getState().openDiff(node.path, null, entry.staged ? INDEX_REVISION : null);
  }

  const rows = useMemo(() => visibleRows(nodes, roots), [nodes, roots]);
  const first = Math.max(0, Math.floor(scrollTop / ROW_HEIGHT) - 5);
  const last = Math.min(rows.length, Math.ceil((scrollTop + height) / ROW_HEIGHT) + 5);

  return (
    <div className="flex h-full flex-col" data-testid="repo-file-tree" aria-label={intl.formatMessage(M.caption)}>
      {loading && roots.length === 0 ? <p className="px-2 py-1 text-xs text-text-muted">{intl.formatMessage(M.loading)}</p> : null}
      <div ref={scroller} className="relative min-h-0 flex-1 overflow-auto" onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}>
        <div style={{ height: rows.length * ROW_HEIGHT }} className="relative">
          {rows.slice(first, last).map((node, offset) => {
            const entries = changesByPath.get(node.path);
            const dot = statusDot(entries);
            const isDir = node.kind === 'tree';
            return (
              <div
                key={node.path}
                role="treeitem"
                aria-expanded={isDir ? node.isExpanded : undefined}
                aria-selected={selectedPath === node.path}
                tabIndex={0}
                draggable
                data-path={node.path}
                onDragStart={(event) => event.dataTransfer.setData('text/plain', node.path)}
                onClick={() => (isDir ? void toggleFolder(node) : openFile(node))}
                onKeyDown={(event) => {
                  if (event.key !== 'Enter') return;
                  if (isDir) void toggleFolder(node);
                  else openFile(node);
                }}
                onContextMenu={(event) => {
                  event.preventDefault();
                  const status = menuStatus(entries);
                  useFileContextMenu.getState().open(event.clientX, event.clientY, { path: node.path, isDirectory: isDir, ...(status ? { status } : {}) });
                }}
                style={{ top: (first + offset) * ROW_HEIGHT, height: ROW_HEIGHT, paddingInlineStart: 8 + 16 * node.depth }}
                className={`absolute inset-x-0 flex cursor-pointer items-center gap-1.5 pe-2 text-sm hover:bg-surface-hover ${selectedPath === node.path ? 'bg-accent/10' : ''}`}
              >
                {isDir ? (
                  node.isExpanded ? (
                    <ChevronDown aria-hidden className="h-3.5 w-3.5 shrink-0" />
                  ) : (
                    <ChevronRight aria-hidden className="h-3.5 w-3.5 shrink-0 rtl:rotate-180" />
                  )
                ) : (
                  <span className="w-3.5 shrink-0" />
                )}
                {isDir ? <Folder aria-hidden className="h-4 w-4 shrink-0 text-text-muted" /> : <FileIcon name={node.name} />}
                <LtrData className="min-w-0 flex-1 truncate">{node.name}</LtrData>
                {dot ? <span aria-hidden className={`h-2 w-2 shrink-0 rounded-full ${DOT[dot]}`} /> : null}
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}
