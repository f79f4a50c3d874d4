// What the history feature offers the rest of the page; everything else in the folder is its own.
export { CreateTagDialog } from './actions/CreateTagDialog';
export { HistoryPanel } from './panel/HistoryPanel';
export { leastHistoryWidth } from './panel/historyPanelModel';

// Parts other features load on demand, each in a chunk of its own.
export const loadCommitInspector = () => import('./inspector/CommitInspector');
