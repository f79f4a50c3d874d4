// Maintenance task names and preferences kept in web storage.
import { readStored, writeStored } from '../../shared/storage';

export interface MaintenanceTasks {
  gc: boolean;
  repack: boolean;
  commitGraph: boolean;
  bloomFilters: boolean;
}
export type MaintenanceTask = keyof MaintenanceTasks;
export type MaintenanceSchedule = 'manual' | 'idle';

export const PREFERENCES_KEY = 'ostrel.maintenance.preferences';
export const SCHEDULE_KEY = 'ostrel.maintenance.schedule';
export const DEFAULT_TASKS: MaintenanceTasks = { gc: true, repack: false, commitGraph: false, bloomFilters: false };

const NAME_TO_TASK: Record<string, MaintenanceTask> = {
  gc: 'gc',
  repack: 'repack',
  'commit-graph': 'commitGraph',
  commitGraph: 'commitGraph',
  prefetch: 'bloomFilters',
  bloomFilters: 'bloomFilters',
};

export function taskFromName(name: unknown): MaintenanceTask | undefined {
  return typeof name === 'string' && Object.prototype.hasOwnProperty.call(NAME_TO_TASK, name) ? NAME_TO_TASK[name] : undefined;
}

export function tasksFromNames(names: unknown): MaintenanceTask[] {
  return Array.isArray(names) ? names.map(taskFromName).filter((task): task is MaintenanceTask => task !== undefined) : [];
}

export function enabledTaskNames(tasks: MaintenanceTasks): MaintenanceTask[] {
  return (Object.keys(DEFAULT_TASKS) as MaintenanceTask[]).filter((task) => tasks[task]);
}

const isSchedule = (value: unknown): value is MaintenanceSchedule => value === 'manual' || value === 'idle';

export function readPreferences(): { tasks: MaintenanceTasks; schedule: MaintenanceSchedule } {
  let stored: Record<string, unknown> = {};
  try {
    const parsed: unknown = JSON.parse(readStored(PREFERENCES_KEY) ?? 'null');
    if (typeof parsed === 'object' && parsed !== null) stored = parsed as Record<string, unknown>;
  } catch {
    stored = {};
  }
  const storedTasks = (typeof stored.tasks === 'object' && stored.tasks !== null ? stored.tasks : {}) as Record<string, unknown>;
  const tasks = { ...DEFAULT_TASKS };
  for (const task of Object.keys(DEFAULT_TASKS) as MaintenanceTask[]) {
    if (typeof storedTasks[task] === 'boolean') tasks[task] = storedTasks[task] as boolean;
  }
  const separate = readStored(SCHEDULE_KEY);
  const schedule = isSchedule(stored.schedule) ? stored.schedule : isSchedule(separate) ? separate : 'manual';
  return { tasks, schedule };
}

export function writePreferences(tasks: MaintenanceTasks, schedule: MaintenanceSchedule): void {
  writeStored(PREFERENCES_KEY, JSON.stringify({ schedule, tasks }));
  writeStored(SCHEDULE_KEY, schedule);
}
