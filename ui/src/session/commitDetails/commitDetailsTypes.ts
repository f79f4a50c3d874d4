// What the commit inspector holds, shared by its store and the loaders that fill it.
export type FileStatus = 'A' | 'D' | 'R' | 'U' | 'M';

export interface FileChange {
  path: string;
  status: FileStatus;
  additions: number;
  deletions: number;
  binary: boolean;
  /** The old path of a renamed file. */
  fromPath?: string;
}

export interface TreeEntry {
  id: string;
  name: string;
  path: string;
  kind: 'tree' | 'blob';
}

export interface CommitInfo {
  message: string;
  author: string;
  committer: string;
  timestamp: number;
}

export interface CommitDetailsState {
  repoId: string | null;
  commitId: string | null;
  baseCommitId: string | null;
  commitInfo: CommitInfo | null;
  changes: FileChange[];
  /** How many files the commit changed; `changes` holds the first of them, a page at a time. */
  changesTotal: number;
  changesLoading: boolean;
  moreChangesLoading: boolean;
  treePath: string;
  treeEntries: TreeEntry[];
  loadedPaths: Set<string>;
  treeLoading: boolean;
  error: string | null;
  loadDetails(repoId: string, commitId: string, baseCommitId?: string | null): Promise<void>;
  /** Asks for the next page of the shown commit's files, when it has more than are loaded. */
  loadMoreChanges(): Promise<void>;
  loadTree(repoId: string, commitId: string, path?: string): Promise<void>;
  clear(): void;
}
