// References sidebar cost, run by hand: `npx vitest bench --run bench/refsSidebar.bench.tsx`.
// 10,000 branches (5,000 local, 5,000 remote in three remotes) and 2,000 tags against a plain
// list of the same 12,000 names: first paint once the stores are filled, and the re-layout on a
// focus-mode switch (all, focused-only, split). The file tree expanding a folder of 50,000 files
// against a plain list of the names. Target for each: at most 1.5 times the plain list. Scroll
// frame times need a real browser and are not measured here.
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { IntlProvider } from 'react-intl';
import { bench, describe } from 'vitest';
import english from '../src/shared/locale/messages/en.json';
import { GitSidebar } from '../src/frame/sidebar/GitSidebar';
import { RepoFileTree } from '../src/repo/fileTree/RepoFileTree';
import { invalidateTreeListings } from '../src/repo/fileTree/treeListing';
import { useLayoutStore } from '../src/shared/layout/layoutStore';
import type { BranchDetail, TagRecord } from '../src/session/refs/referenceRecords';
import { useBranches, useTags } from '../src/session/refs/referenceStores';
import { useRepo } from '../src/session/pageSession';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// A few samples each: one sample of the plain lists takes about a second in jsdom.
const SAMPLES = { time: 0, iterations: 6, warmupTime: 0, warmupIterations: 1 };

const REMOTES = ['origin', 'upstream', 'mirror'];
const detail = (fullRef: string, index: number): BranchDetail => ({
  fullRef,
  shortName: fullRef.replace(/^refs\/(heads|remotes)\//, ''),
  isRemote: fullRef.startsWith('refs/remotes/'),
  isActive: index === 0 && fullRef.startsWith('refs/heads/'),
  isActiveUpstream: false,
  relation: index % 3 === 0 ? 'tracked-synced' : 'local-only',
  ahead: 0,
  behind: 0,
  trackedBy: [],
  ...(fullRef.startsWith('refs/heads/') && index % 3 === 0 ? { upstream: `refs/remotes/origin/feature/b${index}` } : {}),
});
const local = Array.from({ length: 5_000 }, (_, index) => detail(`refs/heads/feature/b${index}`, index));
const remote = Array.from({ length: 5_000 }, (_, index) => detail(`refs/remotes/${REMOTES[index % 3]}/feature/b${index}`, index));
const tags: TagRecord[] = Array.from({ length: 2_000 }, (_, index) => ({ fullRef: `refs/tags/v${index}`, name: `v${index}`, kind: 'lightweight' }));
const names = [...local, ...remote].map((entry) => entry.shortName).concat(tags.map((tag) => tag.name));

function fill() {
  useRepo.setState({
    repoId: 'bench',
    path: '/bench',
    head: 'refs/heads/feature/b0',
    remotes: REMOTES.map((name) => ({ name, urls: [`https://example.test/${name}.git`] })),
  });
  useBranches.setState({ repoId: 'bench', localDetails: local, remoteDetails: remote });
  useTags.setState({ repoId: 'bench', tags });
}

const inIntl = (node: React.ReactNode) => (
  <IntlProvider locale="en" messages={english} onError={() => {}}>
    {node}
  </IntlProvider>
);

function PlainList({ items }: { items: string[] }) {
  return (
    <ul>
      {items.map((name) => (
        <li key={name}>{name}</li>
      ))}
    </ul>
  );
}

describe('sidebar of 12,000 references', () => {
  fill();
  bench(
    'plain list of the names',
    () => {
      const container = document.createElement('div');
      const root = createRoot(container);
      act(() => root.render(<PlainList items={names} />));
      act(() => root.unmount());
    },
    SAMPLES,
  );

  bench(
    'sidebar first paint',
    () => {
      const container = document.createElement('div');
      const root = createRoot(container);
      act(() => root.render(inIntl(<GitSidebar bridgeReady={false} renderSharedContextMenus={false} />)));
      act(() => root.unmount());
    },
    SAMPLES,
  );

  const container = document.createElement('div');
  const root = createRoot(container);
  act(() => root.render(inIntl(<GitSidebar bridgeReady={false} renderSharedContextMenus={false} />)));
  let next = 0;
  bench(
    'focus-mode switch (all -> focused-only -> split ...)',
    () => {
      const mode = (['all', 'focused-only', 'split'] as const)[next++ % 3];
      act(() => useLayoutStore.getState().actions.setBranchFocusMode(mode as never));
    },
    SAMPLES,
  );
});

describe('file tree folder of 50,000 files', () => {
  const files = Array.from({ length: 50_000 }, (_, index) => ({
    path: `big/file-${String(index).padStart(5, '0')}.txt`,
    name: `file-${String(index).padStart(5, '0')}.txt`,
    kind: 'blob',
  }));
  const fileNames = files.map((file) => file.name);
  window.__OSTREL_BRIDGE__ = {
    invoke: (_name: string, args: Record<string, unknown>) => Promise.resolve(args.path === 'big' ? files : [{ path: 'big', name: 'big', kind: 'tree' }]),
    listen: () => () => {},
  };

  bench(
    'plain list of the names',
    () => {
      const container = document.createElement('div');
      const root = createRoot(container);
      act(() => root.render(<PlainList items={fileNames} />));
      act(() => root.unmount());
    },
    SAMPLES,
  );

  bench(
    'tree: expand the folder',
    async () => {
      invalidateTreeListings('bench');
      const container = document.createElement('div');
      document.body.append(container);
      const root = createRoot(container);
      await act(async () => root.render(inIntl(<RepoFileTree bridgeReady />)));
      const folder = container.querySelector<HTMLElement>('[data-path="big"]');
      if (!folder) throw new Error('folder row missing');
      await act(async () => folder.click());
      await act(async () => {});
      if (!container.querySelector('[data-path="big/file-00000.txt"]')) throw new Error('folder did not expand');
      act(() => root.unmount());
      container.remove();
    },
    SAMPLES,
  );
});
