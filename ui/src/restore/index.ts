// What the restore feature offers the rest of the page; everything else in the folder is its own.
export { RestorePointDialog } from './RestorePointDialog';
export { operationInSentenceMessage, operationLabelMessage, PLAN_STEP_LABELS } from './restorePointModel';

// Parts other features load on demand, each in a chunk of its own.
export const loadRestorePointHost = () => import('./RestorePointHost');
