// Which maintenance tasks to run, the schedule preference, and the state of the last run.
import { create } from 'zustand';
import { sendCommand } from '../../bridge/commands';
import { openShapeRecovery } from './shapeRecovery';
import {
  enabledTaskNames,
  readPreferences,
  taskFromName,
  tasksFromNames,
  writePreferences,
  type MaintenanceSchedule,
  type MaintenanceTask,
  type MaintenanceTasks,
} from './maintenanceTasks';
import { logFailure } from '../../shared/notices/failures';

export const STATUS_POLL_MS = 2000;

export interface MaintenanceProgress {
  task: MaintenanceTask;
  index: number;
  total: number;
}

export interface MaintenanceState {
  repoId: string | null;
  tasks: MaintenanceTasks;
  running: boolean;
  lastRunAt: number | null;
  lastTasks: MaintenanceTask[];
  statusMessage: string | null;
  error: string | null;
  schedule: MaintenanceSchedule;
  progress: MaintenanceProgress | undefined;
  setRepo(repoId: string | null): void;
  toggleTask(task: MaintenanceTask): void;
  setTask(task: MaintenanceTask, value: boolean): void;
  setSchedule(schedule: MaintenanceSchedule): void;
  hydrate(partial: Partial<Omit<MaintenanceState, 'progress'>> & { progress?: Partial<MaintenanceProgress> }): void;
  run(task?: MaintenanceTask): Promise<void>;
  loadStatus(repoId: string | null | undefined): Promise<void>;
}

interface StatusReply {
  last_run_at?: unknown;
  last_tasks?: unknown;
  last_error?: unknown;
  in_progress?: { task?: unknown; index?: unknown; total?: unknown } | null;
}

const initial = readPreferences();

export const useMaintenance = create<MaintenanceState>()((set, get) => ({
  repoId: null,
  tasks: initial.tasks,
  running: false,
  lastRunAt: null,
  lastTasks: [],
  statusMessage: null,
  error: null,
  schedule: initial.schedule,
  progress: undefined,

  setRepo(repoId) {
    set({ repoId, error: null });
    void get().loadStatus(repoId);
  },

  toggleTask(task) {
    get().setTask(task, !get().tasks[task]);
  },

  setTask(task, value) {
    const tasks = { ...get().tasks, [task]: value };
    set({ tasks });
    writePreferences(tasks, get().schedule);
  },

  setSchedule(schedule) {
    set({ schedule });
    writePreferences(get().tasks, schedule);
  },

  hydrate(partial) {
    const { tasks, progress, ...rest } = partial;
    set((state) => ({
      ...rest,
      ...(tasks ? { tasks: { ...state.tasks, ...tasks } } : {}),
      ...(progress ? { progress: { task: progress.task ?? 'gc', index: progress.index ?? 0, total: progress.total ?? 1 } } : {}),
    }));
  },

  async run(task) {
    const repoId = get().repoId;
    if (!repoId) {
      set({ error: 'maintenance.error.repoRequired' });
      throw new Error('maintenance.error.repoRequired');
    }
    const tasks = task ? { ...readPreferences().tasks, [task]: true } : get().tasks;
    if (enabledTaskNames(tasks).length === 0) {
      set({ error: 'maintenance.selectTask' });
      throw new Error('maintenance.selectTask');
    }
    set({ running: true, error: null, statusMessage: null, progress: undefined });
    const poll = setInterval(() => void get().loadStatus(repoId), STATUS_POLL_MS);
    try {
      await sendCommand('rpc_maintenance_run', { repoId, ...tasks });
      if (get().repoId === repoId) {
        set({ running: false, lastRunAt: Date.now(), lastTasks: enabledTaskNames(tasks), statusMessage: 'maintenance.success', progress: undefined });
      }
    } catch (error) {
      if (get().repoId === repoId) set({ running: false, error: null, progress: undefined });
      throw openShapeRecovery('maintenance-run', error, task ?? 'repository maintenance');
    } finally {
      clearInterval(poll);
      if (get().repoId === repoId) void get().loadStatus(repoId);
    }
  },

  loadStatus(repoId): Promise<void> {
    if (!repoId) {
      set({ lastRunAt: null, lastTasks: [], progress: undefined, statusMessage: null });
      return Promise.resolve();
    }
    return loadMaintenanceStatus(repoId).catch(logFailure('Reading the maintenance status failed'));
  },
}));

// The status read has no loading or error fields of its own (`error` reports the last run's
// failure), so it is a plain single-flight read per repository rather than the keyed loader;
// its failures are ignored.
const statusReads = new Map<string, Promise<void>>();

function loadMaintenanceStatus(repoId: string): Promise<void> {
  const running = statusReads.get(repoId);
  if (running) return running;
  const read = (async () => {
    const reply = await (sendCommand('rpc_maintenance_get_status', { repoId }) as Promise<StatusReply | null>);
    const state = useMaintenance.getState();
    if (!reply || state.repoId !== repoId) return;
    const tasks = tasksFromNames(reply.last_tasks);
    const inProgress = reply.in_progress;
    const progressTask = inProgress ? taskFromName(inProgress.task) : undefined;
    useMaintenance.setState({
      lastRunAt: typeof reply.last_run_at === 'number' ? reply.last_run_at : state.lastRunAt,
      lastTasks: tasks.length > 0 ? tasks : state.lastTasks,
      progress: progressTask
        ? {
            task: progressTask,
            index: typeof inProgress?.index === 'number' ? inProgress.index : 0,
            total: typeof inProgress?.total === 'number' ? inProgress.total : 1,
          }
        : undefined,
      error: typeof reply.last_error === 'string' && reply.last_error ? reply.last_error : state.error,
    });
  })().finally(() => statusReads.delete(repoId));
  statusReads.set(repoId, read);
  return read;
}
