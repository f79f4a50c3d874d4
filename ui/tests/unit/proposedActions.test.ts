import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { registerShownRepositoryLinks } from '../../src/shared/featureLinks/shownRepository';
import { DISMISSED_STORAGE_KEY, type ProposedAction } from '../../src/agents/proposed/dismissed';
import { useProposedActions } from '../../src/agents/proposed/proposedActionsStore';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const install: ProposedAction = { name: 'Install dependencies', run: 'npm ci', category: 'deps', severity: 'info', primaryLabel: 'Install' };
const guide: ProposedAction = { name: 'Read the notes', run: '', guideOnly: true };

describe('proposed actions store', () => {
  let bridge: FakeBridge;
  let tabPaths: Record<string, string>;
  let unregister: () => void;

  beforeEach(() => {
    useProposedActions.getState().clear();
    bridge = installFakeBridge();
    bridge.reply('subscribe_proposed_actions', () => null);
    tabPaths = {};
    unregister = registerShownRepositoryLinks({
      shownRepository: () => ({ repoId: null, path: null }),
      pathKeyOf: (path) => path.replace(/\/+$/, '').toLowerCase(),
      tabPathOf: (repoId) => tabPaths[repoId] ?? null,
    });
  });
  afterEach(() => unregister());

  it('keeps a dismissal across another id for the same path and another spelling of the same id', async () => {
    const store = useProposedActions.getState();
    const cases = [
      { first: { id: 'id-1', path: '/repos/App' }, again: { id: 'id-2', path: '/repos/app/' } },
      { first: { id: 'id-3', path: '/repos/one' }, again: { id: 'id-3', path: '/repos/ONE' } },
    ];
    for (const { first, again } of cases) {
      tabPaths = { [first.id]: first.path };
      store.subscribe(first.id);
      bridge.emit('proposed_actions:update', { repoId: first.id, actions: [install, guide] });
      expect(useProposedActions.getState().actions).toEqual([install, guide]);
      useProposedActions.getState().dismissCurrent();
      expect(useProposedActions.getState().actions).toEqual([]);

      tabPaths = { [again.id]: again.path };
      store.subscribe(again.id);
      bridge.emit('proposed_actions:update', { repoId: again.id, actions: [install, guide, { ...install, run: 'npm install' }] });
      // Only a changed command line is a different action.
      expect(useProposedActions.getState().actions).toEqual([{ ...install, run: 'npm install' }]);
      store.clear();
    }
    const stored = JSON.parse(window.localStorage.getItem(DISMISSED_STORAGE_KEY) ?? '{}');
    expect(Object.keys(stored).sort()).toEqual(['path:/repos/app', 'path:/repos/one', 'repo:id-1', 'repo:id-3']);
  });

  it('never remembers a recovery report as dismissed: a later kill that leaves the same state is told again', async () => {
    const left: ProposedAction = { name: 'Remove the stale index.lock', run: '', category: 'recovery', severity: 'high', guideOnly: true };
    const store = useProposedActions.getState();
    store.subscribe('id-9');
    bridge.emit('proposed_actions:update', { repoId: 'id-9', actions: [left, guide] });
    useProposedActions.getState().dismissCurrent();
    store.subscribe('id-9');
    bridge.emit('proposed_actions:update', { repoId: 'id-9', actions: [left, guide] });
    expect(useProposedActions.getState().actions).toEqual([left]);
  });

  it('ignores an update for another repository, empties the list on an error event, and reads bad storage as empty', async () => {
    window.localStorage.setItem(DISMISSED_STORAGE_KEY, '{not json');
    const store = useProposedActions.getState();
    store.subscribe('a');
    bridge.emit('proposed_actions:update', { repoId: 'a', actions: [install] });
    bridge.emit('proposed_actions:update', { repoId: 'b', actions: [] });
    expect(useProposedActions.getState().actions).toEqual([install]);
    bridge.emit('proposed_actions:error', { code: 'Cancelled', message: 'stream closed', reason: null });
    expect(useProposedActions.getState()).toMatchObject({ actions: [], error: 'stream closed', loading: false });
  });

  it('subscribes silently the second time and ignores events of an older subscription', async () => {
    const store = useProposedActions.getState();
    store.subscribe('a');
    await settle();
    store.subscribe('a');
    expect(bridge.calls.filter((call) => call.name === 'subscribe_proposed_actions')).toHaveLength(1);
    const dropOld = store.subscribe('b');
    store.subscribe('a');
    dropOld(); // must not remove the newer subscription's listeners
    bridge.emit('proposed_actions:update', { repoId: 'a', actions: [install] });
    expect(useProposedActions.getState().actions).toEqual([install]);
    expect(store.subscribe(null)).toBeTypeOf('function');
    expect(useProposedActions.getState().error).toBe('No repository selected.');
  });

  it('drops the listeners when the subscription is refused', async () => {
    bridge.reply('subscribe_proposed_actions', () => {
      throw 'repository not open';
    });
    useProposedActions.getState().subscribe('a');
    await settle();
    bridge.emit('proposed_actions:update', { repoId: 'a', actions: [install] });
    expect(useProposedActions.getState()).toMatchObject({ actions: [], error: 'repository not open', loading: false });
  });

  it('sends the action back unchanged and reports the three outcomes', async () => {
    const cases: Array<{ reply: () => unknown; title: string; stays: boolean; stderr: string }> = [
      { reply: () => ({ success: true, stdout: 'added 3 packages', stderr: '' }), title: 'Run: Install dependencies', stays: false, stderr: '' },
      { reply: () => ({ success: false, stdout: '', stderr: 'exit 1' }), title: 'Failed: Install dependencies', stays: true, stderr: 'exit 1' },
      {
        reply: () => {
          throw 'not proposed, or changed since shown';
        },
        title: 'Error: Install dependencies',
        stays: true,
        stderr: 'not proposed, or changed since shown',
      },
    ];
    for (const { reply, title, stays, stderr } of cases) {
      const store = useProposedActions.getState();
      store.subscribe('a');
      bridge.emit('proposed_actions:update', { repoId: 'a', actions: [install] });
      bridge.reply('rpc_run_proposed_action', reply);
      await store.runAction(install);
      const state = useProposedActions.getState();
      expect(state.commandOutput).toMatchObject({ visible: true, title, stderr });
      expect(state.actions).toEqual(stays ? [install] : []);
      store.clear();
    }
    const runs = bridge.calls.filter((call) => call.name === 'rpc_run_proposed_action');
    expect(runs[0].args).toEqual({
      repoId: 'a',
      name: 'Install dependencies',
      run: 'npm ci',
      description: '',
      category: 'deps',
      severity: 'info',
      primaryLabel: 'Install',
      guideOnly: false,
    });
    await useProposedActions.getState().runAction(guide);
    expect(bridge.calls.filter((call) => call.name === 'rpc_run_proposed_action')).toHaveLength(3);
  });
});
