import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PREFERENCES_KEY, SCHEDULE_KEY, readPreferences, tasksFromNames } from '../../src/repo/shape/maintenanceTasks';
import { useMaintenance } from '../../src/repo/shape/maintenanceStore';
import { partialKey, usePartialClone } from '../../src/repo/shape/partialCloneStore';
import { isActionHandled } from '../../src/shared/recovery/handled';
import { useRecoveryDialog } from '../../src/shared/recovery/recoveryStore';
import { useToastStore } from '../../src/shared/notices/toastStore';
import { installFakeBridge } from './fakeBridge';

describe('maintenance', () => {
  beforeEach(() => useMaintenance.setState({ repoId: null, running: false, lastTasks: [], error: null, progress: undefined }));
  afterEach(() => vi.useRealTimers());

  it('maps task names and reads preferences with their fallbacks', () => {
    expect(tasksFromNames(['gc', 'commit-graph', 'prefetch', 'loose-objects', 7])).toEqual(['gc', 'commitGraph', 'bloomFilters']);
    const cases: Array<[string | null, string | null, unknown]> = [
      [null, null, { tasks: { gc: true, repack: false, commitGraph: false, bloomFilters: false }, schedule: 'manual' }],
      ['{"schedule":"weekly","tasks":{"gc":false,"repack":true}}', 'idle', { tasks: { gc: false, repack: true }, schedule: 'idle' }],
      ['{broken', 'hourly', { schedule: 'manual' }],
    ];
    for (const [preferences, schedule, expected] of cases) {
      window.localStorage.clear();
      if (preferences) window.localStorage.setItem(PREFERENCES_KEY, preferences);
      if (schedule) window.localStorage.setItem(SCHEDULE_KEY, schedule);
      expect(readPreferences()).toMatchObject(expected as object);
    }
  });

  it('runs a single task together with the stored preferences, polling status while it lasts', async () => {
    vi.useFakeTimers();
    window.localStorage.setItem(PREFERENCES_KEY, JSON.stringify({ schedule: 'manual', tasks: { gc: true } }));
    const bridge = installFakeBridge();
    let finish!: () => void;
    bridge.reply('rpc_maintenance_run', () => new Promise<null>((resolve) => (finish = () => resolve(null))));
    bridge.reply('rpc_maintenance_get_status', () => ({ last_tasks: ['loose-objects'], in_progress: { task: 'repack', index: 1, total: 2 } }));
    useMaintenance.setState({ repoId: 'r', lastTasks: ['gc'] });
    const run = useMaintenance.getState().run('repack');
    await vi.advanceTimersByTimeAsync(2000);
    expect(useMaintenance.getState()).toMatchObject({ running: true, progress: { task: 'repack', index: 1, total: 2 }, lastTasks: ['gc'] });
    finish();
    await run;
    const sent = bridge.calls.find((call) => call.name === 'rpc_maintenance_run')!.args;
    expect(sent).toEqual({ repoId: 'r', gc: true, repack: true, commitGraph: false, bloomFilters: false });
    expect(useMaintenance.getState()).toMatchObject({ running: false, lastTasks: ['gc', 'repack'], statusMessage: 'maintenance.success' });
  });

  it('refuses without a repository or a task, and shows the recovery when the run fails', async () => {
    await expect(useMaintenance.getState().run()).rejects.toThrow('maintenance.error.repoRequired');
    useMaintenance.setState({ repoId: 'r', tasks: { gc: false, repack: false, commitGraph: false, bloomFilters: false } });
    await expect(useMaintenance.getState().run()).rejects.toThrow('maintenance.selectTask');
    const bridge = installFakeBridge();
    bridge.reply('rpc_maintenance_run', () => {
      throw 'fatal: Unable to create index.lock: File exists';
    });
    bridge.reply('rpc_maintenance_get_status', () => null);
    const failure = await useMaintenance
      .getState()
      .run('gc')
      .catch((error: unknown) => error);
    expect(isActionHandled(failure)).toBe(true);
    expect(useRecoveryDialog.getState().spec).toMatchObject({ title: 'Maintenance could not start', riskLevel: 'low' });
    expect(useRecoveryDialog.getState().spec?.details).toContainEqual({ label: 'Target', value: 'gc' });
    expect(useMaintenance.getState()).toMatchObject({ running: false, error: null });
  });
});

describe('partial clone', () => {
  beforeEach(() => usePartialClone.getState().reset());

  it('refuses a blank filter before any command', async () => {
    const bridge = installFakeBridge();
    await expect(usePartialClone.getState().configure({ remote: '', filter: 'blob:none', fetchNow: false })).rejects.toThrow(
      'Open a repository before configuring partial clone.',
    );
    usePartialClone.setState({ repoId: 'r' });
    await expect(usePartialClone.getState().configure({ remote: '', filter: '  ', fetchNow: false })).rejects.toThrow('Filter is required (e.g., blob:none).');
    expect(bridge.calls).toEqual([]);
  });

  it('says so when the partial clone is configured but its record could not be saved', async () => {
    const bridge = installFakeBridge();
    useToastStore.setState({ toasts: [] });
    bridge.reply('rpc_partial_configure', () => null);
    bridge.reply('rpc_partial_save_config', () => {
      throw { code: 'Internal', message: 'Failed to write partial/r.json: No space left on device', reason: null };
    });
    usePartialClone.setState({ repoId: 'r' });
    await usePartialClone.getState().configure({ remote: 'origin', filter: 'blob:none', fetchNow: false });
    expect(useToastStore.getState().toasts.map((toast) => [toast.type, toast.message])).toEqual([
      ['error', 'The partial clone is configured, but its settings could not be saved: Failed to write partial/r.json: No space left on device'],
    ]);
  });

  it('configures, saves the record, and falls back to the stored copy when the application cannot answer', async () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_partial_configure', () => null);
    bridge.reply('rpc_partial_save_config', () => null);
    bridge.reply('rpc_partial_get_config', () => {
      throw 'application unavailable';
    });
    await usePartialClone.getState().hydrate('r');
    await usePartialClone.getState().configure({ remote: ' ', filter: ' tree:0 ', fetchNow: true });
    expect(bridge.calls.find((call) => call.name === 'rpc_partial_configure')?.args).toEqual({
      repoId: 'r',
      remote: 'origin',
      filter: 'tree:0',
      fetchNow: true,
    });
    expect(JSON.parse(window.localStorage.getItem(partialKey('r')) ?? '{}')).toEqual({ remote: 'origin', filter: 'tree:0', fetch_now: true });
    usePartialClone.getState().reset();
    await usePartialClone.getState().hydrate('r');
    expect(usePartialClone.getState()).toMatchObject({ repoId: 'r', filter: 'tree:0', fetchNow: true });
    await usePartialClone.getState().hydrate('other');
    expect(usePartialClone.getState()).toMatchObject({ repoId: 'other', filter: 'blob:none', fetchNow: false });
  });
});
