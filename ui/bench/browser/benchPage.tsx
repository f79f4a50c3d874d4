// The view-cost page: the diff panel, the commit panel and the three-way lens on a fake bridge,
// each beside a plain list of the same rows. bench/diffViews.browser.mjs drives it through
// window.bench and reads the times it returns.
import { useState, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { IntlProvider } from 'react-intl';
import { flushSync } from 'react-dom';
import '../../src/frame/theme/styles.css';
import english from '../../src/shared/locale/messages/en.json';
import CommitPanel from '../../src/commit/CommitPanel';
import { SemanticMerge } from '../../src/rewrite/conflicts/SemanticMerge';
import { DiffPanel } from '../../src/diff/panel/DiffPanel';
import type { TextHunk } from '../../src/diff/lines/diffLines';
import { useMergeWorkspace } from '../../src/session/mergeWorkspace/mergeWorkspaceStore';
import type { ConflictEntry } from '../../src/session/mergeWorkspace/conflictModel';
import { useRepo } from '../../src/session/pageSession';
import { useStatus } from '../../src/session/status/statusStore';

type Change = { path: string; change: number; staged: boolean };

const data = {
  hunks: [] as TextHunk[],
  changes: [] as Change[],
  stagedAsked: false,
  statusAfterStage: false,
};

window.__OSTREL_BRIDGE__ = {
  invoke: (name: string) => {
    switch (name) {
      case 'rpc_diff_get':
        return Promise.resolve({ hunks: data.hunks });
      case 'rpc_diff_semantic_get':
        return Promise.resolve({ fallback_to_text: true, hunks: [] });
      case 'subscribe_status':
        return Promise.resolve(null);
      case 'rpc_stage':
        data.stagedAsked = true;
        return Promise.resolve(null);
      case 'rpc_repo_get_status': {
        const staged = data.stagedAsked;
        if (staged) data.statusAfterStage = true;
        return Promise.resolve({ repoId: 'bench', seq: 1, changes: data.changes.map((change) => ({ ...change, staged })) });
      }
      default:
        return Promise.resolve(null);
    }
  },
  listen: () => () => {},
};

const inIntl = (node: ReactNode) => (
  <IntlProvider locale="en" messages={english} onError={() => {}}>
    {node}
  </IntlProvider>
);

/** Resolves once the frame after the current changes has been painted. */
const afterPaint = () =>
  new Promise<void>((resolve) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(0);
    }),
  );

/** Resolves at the first DOM change (or at once) after which `ready` holds. */
function whenReady(container: HTMLElement, ready: () => boolean): Promise<void> {
  if (ready()) return Promise.resolve();
  return new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (!ready()) return;
      observer.disconnect();
      resolve();
    });
    observer.observe(container, { childList: true, subtree: true, characterData: true, attributes: true });
  });
}

function PlainList({ rows }: { rows: string[] }) {
  return (
    <ul className="font-mono text-xs">
      {rows.map((row, index) => (
        <li key={index} className="whitespace-pre">
          {row}
        </li>
      ))}
    </ul>
  );
}

let root: Root | null = null;
let container: HTMLElement | null = null;

function mount(node: ReactNode): HTMLElement {
  unmount();
  container = document.createElement('div');
  document.getElementById('root')!.append(container);
  root = createRoot(container);
  flushSync(() => root!.render(inIntl(node)));
  return container;
}

function unmount() {
  root?.unmount();
  container?.remove();
  root = null;
  container = null;
}

function Opener({ children }: { children: ReactNode }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" data-open onClick={() => setOpen(true)}>
        open
      </button>
      {open ? children : null}
    </>
  );
}

const FRAME_HEIGHT = 800;

/** Click on the opener to the painted rows, in milliseconds. */
async function clickToPaint(node: ReactNode, ready: (root: HTMLElement) => boolean): Promise<number> {
  const host = mount(<Opener>{node}</Opener>);
  await afterPaint();
  const started = performance.now();
  host.querySelector<HTMLButtonElement>('[data-open]')!.click();
  await whenReady(host, () => ready(host));
  await afterPaint();
  return performance.now() - started;
}

/** Frame times while `step` moves the view every frame. */
async function frameTimes(frames: number, step: (frame: number) => void): Promise<number[]> {
  await afterPaint();
  const times: number[] = [];
  let last = 0;
  await new Promise<void>((resolve) => {
    let frame = 0;
    const tick = (now: number) => {
      if (frame > 0) times.push(now - last);
      last = now;
      if (frame++ >= frames) {
        resolve();
        return;
      }
      step(frame);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  return times;
}

function scrollerIn(host: HTMLElement, selector: string): HTMLElement {
  const element = host.querySelector<HTMLElement>(selector);
  if (!element || element.scrollHeight <= element.clientHeight) throw new Error(`${selector} does not scroll`);
  return element;
}

const diffRows = () =>
  data.hunks.flatMap((hunk) => [
    `@@ -${hunk.old_start},${hunk.old_lines} +${hunk.new_start},${hunk.new_lines} @@`,
    ...(hunk.ops ?? []).flatMap((op) => (op.value ?? '').split('\n')),
  ]);

const paneText = (entry: ConflictEntry) => [entry.base.content, entry.ours.content, entry.theirs.content].map((text) => text.split('\n'));

function LinkedPlainLists({ columns }: { columns: string[][] }) {
  return (
    <div className="flex gap-2" style={{ height: FRAME_HEIGHT }}>
      {columns.map((rows, index) => (
        <div key={index} data-plain-pane className="min-w-0 flex-1 overflow-auto">
          <PlainList rows={rows} />
        </div>
      ))}
    </div>
  );
}

const bench = {
  setDiff(hunks: TextHunk[]) {
    data.hunks = hunks;
    useRepo.setState({ repoId: 'bench', path: '/bench', head: 'refs/heads/main' });
  },

  async diffClick(kind: 'panel' | 'plain'): Promise<number> {
    if (kind === 'plain') {
      const rows = diffRows();
      return clickToPaint(
        <div data-scroller style={{ height: FRAME_HEIGHT, overflow: 'auto' }}>
          <PlainList rows={rows} />
        </div>,
        (host) => host.querySelectorAll('li').length === rows.length,
      );
    }
    return clickToPaint(
      <div style={{ height: FRAME_HEIGHT }}>
        <DiffPanel path="big.txt" />
      </div>,
      (host) => host.querySelector('[data-testid="hunk-section"]') !== null && host.querySelector('[data-testid="diff-panel"] [data-kind]') !== null,
    );
  },

  /** The mounted diff panel scrolled to its end shows the last hunk with its actions. */
  async diffReachesEnd(): Promise<boolean> {
    const scroller = scrollerIn(container!, '[data-testid="diff-scroll"]');
    scroller.scrollTop = scroller.scrollHeight;
    await afterPaint();
    await afterPaint();
    const last = container!.querySelector(`[data-hunk-index="${data.hunks.length - 1}"]`);
    scroller.scrollTop = 0;
    return last !== null && last.querySelector('button') !== null;
  },

  /** Frame times of the view left mounted by the last click, scrolled `pixels` a frame. */
  async scrollMounted(selector: string, frames: number, pixels: number): Promise<number[]> {
    const scroller = scrollerIn(container!, selector);
    return frameTimes(frames, (frame) => {
      scroller.scrollTop = (frame * pixels) % (scroller.scrollHeight - scroller.clientHeight);
    });
  },

  async setStatus(count: number) {
    data.changes = Array.from({ length: count }, (_, index) => ({ path: `src/module-${Math.floor(index / 100)}/file-${index}.ts`, change: 2, staged: false }));
    data.stagedAsked = false;
    data.statusAfterStage = false;
    useRepo.setState({ repoId: 'bench', path: '/bench', head: 'refs/heads/main' });
    useStatus.getState().clear();
    await useStatus.getState().subscribe('bench');
    await useStatus.getState().refresh();
    if (useStatus.getState().unstagedChanges.length !== count) throw new Error('status not loaded');
  },

  async commitFirstPaint(kind: 'panel' | 'plain'): Promise<number> {
    data.stagedAsked = false;
    if (kind === 'plain') {
      const rows = data.changes.map((change) => change.path);
      return clickToPaint(<PlainList rows={rows} />, (host) => host.querySelectorAll('li').length === rows.length);
    }
    return clickToPaint(
      <div style={{ height: FRAME_HEIGHT, width: 380 }}>
        <CommitPanel />
      </div>,
      (host) => host.querySelectorAll('[data-testid="change-row"][data-staged="false"]').length > 0,
    );
  },

  /** "Stage All" on the mounted commit panel (or a flip of every plain row) to the painted result. */
  async stageAll(kind: 'panel' | 'plain'): Promise<number> {
    if (kind === 'plain') {
      const host = mount(<StagedPlain />);
      await afterPaint();
      const started = performance.now();
      host.querySelector<HTMLButtonElement>('[data-stage-all]')!.click();
      await whenReady(host, () => host.querySelector('li')?.textContent?.startsWith('staged ') ?? false);
      await afterPaint();
      return performance.now() - started;
    }
    const host = container!;
    const button = Array.from(host.querySelectorAll<HTMLButtonElement>('[data-testid="section-unstaged"] button')).find(
      (candidate) => candidate.textContent === 'Stage All',
    );
    if (!button) throw new Error('no Stage All button');
    const started = performance.now();
    button.click();
    await whenReady(
      host,
      () =>
        data.statusAfterStage &&
        host.querySelector('[data-testid="change-row"][data-staged="false"]') === null &&
        host.querySelector('[data-testid="change-row"][data-staged="true"]') !== null,
    );
    await afterPaint();
    return performance.now() - started;
  },

  setLens(lines: number) {
    const side = (tag: string) =>
      Array.from({ length: lines }, (_, index) => (index === lines / 2 ? `${tag} middle line` : `  const value${index} = compute(${index}); // shared`)).join(
        '\n',
      ) + '\n';
    const revision = (content: string, hash: string) => ({ author: 'Bench', date: 0, hash, message: 'bench', content });
    const entry: ConflictEntry = {
      path: 'src/big.ts',
      status: 'conflict',
      resolution: null,
      base: revision(side('base'), 'a'.repeat(40)),
      ours: revision(side('ours'), 'b'.repeat(40)),
      theirs: revision(side('theirs'), 'c'.repeat(40)),
    };
    useMergeWorkspace.setState({ conflicts: [entry], selectedFileIndex: 0, operation: 'merge', actionInFlight: null });
  },

  async lensFirstPaint(kind: 'lens' | 'plain'): Promise<number> {
    const entry = useMergeWorkspace.getState().conflicts[0];
    if (kind === 'plain') {
      const columns = paneText(entry);
      return clickToPaint(<LinkedPlainLists columns={columns} />, (host) => host.querySelectorAll('li').length === columns[0].length * 3);
    }
    return clickToPaint(
      <div className="flex flex-col" style={{ height: FRAME_HEIGHT + 300 }}>
        <SemanticMerge />
      </div>,
      (host) => host.querySelector('[data-testid="lens-pane-right"] [data-line]') !== null,
    );
  },

  /** Linked scrolling: the lens moves its current pane (the others follow); the plain lists move all three. */
  async lensScroll(kind: 'lens' | 'plain', frames: number, pixels: number): Promise<number[]> {
    const host = container!;
    const panes =
      kind === 'plain' ? Array.from(host.querySelectorAll<HTMLElement>('[data-plain-pane]')) : [scrollerIn(host, '[data-testid="lens-scroll-center"]')];
    const range = panes[0].scrollHeight - panes[0].clientHeight;
    const times = await frameTimes(frames, (frame) => {
      for (const pane of panes) pane.scrollTop = (frame * pixels) % range;
    });
    if (kind === 'lens') {
      const others = ['left', 'right'].map((side) => host.querySelector<HTMLElement>(`[data-testid="lens-scroll-${side}"]`)!.scrollTop);
      if (others.some((top) => Math.abs(top - panes[0].scrollTop) > 2)) throw new Error('the panes did not follow');
    }
    return times;
  },

  unmount,
};

function StagedPlain() {
  const [staged, setStaged] = useState(false);
  return (
    <>
      <button type="button" data-stage-all onClick={() => setStaged(true)}>
        Stage All
      </button>
      <PlainList rows={data.changes.map((change) => `${staged ? 'staged' : 'unstaged'} ${change.path}`)} />
    </>
  );
}

declare global {
  interface Window {
    bench: typeof bench;
  }
}
window.bench = bench;
document.body.dataset.benchReady = 'true';
