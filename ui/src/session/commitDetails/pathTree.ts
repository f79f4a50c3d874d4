// Path trees for file lists: built from flat paths, flattened for display with expanded folders.
import { normalizeRelativePath } from '../status/changeRecords';

export type TreeKind = 'tree' | 'blob';

export interface PathTreeNode<T> {
  segment: string;
  path: string;
  kind: TreeKind;
  children: Map<string, PathTreeNode<T>>;
  data?: T;
}

export interface PathTreeRow<T> {
  id: string;
  path: string;
  name: string;
  depth: number;
  isDir: boolean;
  kind: TreeKind;
  data?: T;
}

export function buildPathTree<T>(items: T[], pathOf: (item: T) => string, kindOf?: (item: T) => TreeKind | undefined): PathTreeNode<T> {
  const root: PathTreeNode<T> = { segment: '', path: '', kind: 'tree', children: new Map() };
  for (const item of items) {
    const segments = normalizeRelativePath(pathOf(item)).split('/').filter(Boolean);
    let node = root;
    segments.forEach((segment, index) => {
      let child = node.children.get(segment);
      if (!child) {
        const last = index === segments.length - 1;
        const kind: TreeKind = last ? (kindOf?.(item) ?? 'blob') : 'tree';
        child = { segment, path: node.path ? `${node.path}/${segment}` : segment, kind, children: new Map() };
        if (last && kind === 'blob') child.data = item;
        node.children.set(segment, child);
      }
      node = child;
    });
  }
  return root;
}

const byKindThenName = <T>(a: PathTreeNode<T>, b: PathTreeNode<T>) => (a.kind === b.kind ? a.segment.localeCompare(b.segment) : a.kind === 'tree' ? -1 : 1);

export function flattenPathTree<T>(node: PathTreeNode<T>, expandedPaths: Set<string>, depth = 0): PathTreeRow<T>[] {
  const rows: PathTreeRow<T>[] = [];
  for (const child of [...node.children.values()].sort(byKindThenName)) {
    rows.push({ id: child.path, path: child.path, name: child.segment, depth, isDir: child.kind === 'tree', kind: child.kind, data: child.data });
    if (child.kind === 'tree' && expandedPaths.has(child.path)) rows.push(...flattenPathTree(child, expandedPaths, depth + 1));
  }
  return rows;
}

export function collectTreeFiles<T>(node: PathTreeNode<T>): string[] {
  if (node.kind === 'blob') return [node.path];
  return [...node.children.values()].flatMap((child) => collectTreeFiles(child));
}

export function findTreeNode<T>(root: PathTreeNode<T>, path: string): PathTreeNode<T> | undefined {
  let node: PathTreeNode<T> | undefined = root;
  for (const segment of normalizeRelativePath(path).split('/').filter(Boolean)) {
    node = node.children.get(segment);
    if (!node) return undefined;
  }
  return node;
}
