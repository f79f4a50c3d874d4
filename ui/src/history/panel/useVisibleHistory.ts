// What the history list shows and how the graph lays it out: the text filter's matches, narrowed
// to the focused stack, and the graph layout continued over streamed entries.
import { useMemo, useRef, useState } from 'react';
import type { HistoryEntry } from '../../session/history/historyEntries';
import { useBranches } from '../../session/refs/referenceStores';
import { useRepo } from '../../session/pageSession';
import { createGraphLayoutStream } from '../graph/graphLayout';
import { analyzeBranchStack, focusStackEntries } from '../../rewrite';
import { stripTimeRange, visibleEntries, type Orientation } from './historyPanelModel';

export function useVisibleHistory(entries: HistoryEntry[]) {
  const head = useRepo((s) => s.head);
  const localDetails = useBranches((s) => s.localDetails);
  const remoteDetails = useBranches((s) => s.remoteDetails);
  const [filter, setFilter] = useState('');
  const filterInput = useRef<HTMLInputElement>(null);
  const [stackFocused, setStackFocused] = useState(false);
  const stack = useMemo(() => analyzeBranchStack(localDetails, remoteDetails, head), [localDetails, remoteDetails, head]);
  const textVisible = useMemo(() => visibleEntries(entries, filter), [entries, filter]);
  const focusedStack = useMemo(() => (stackFocused ? focusStackEntries(textVisible, stack) : null), [stackFocused, textVisible, stack]);
  const visible = focusedStack ? focusedStack.entries : textVisible;
  const visibleIds = useMemo(() => visible.map((entry) => entry.id), [visible]);
  const stackActive = focusedStack !== null && focusedStack.focusedIds.size > 0;
  const filterActive = filter.trim() !== '' || stackActive;
  return { filter, setFilter, filterInput, stackFocused, setStackFocused, stack, textVisible, focusedStack, visible, visibleIds, filterActive };
}

export interface GraphLayoutInput {
  visible: HistoryEntry[];
  orientation: Orientation;
  repoEpoch: number;
  remoteAvatarsEnabled: boolean;
  avatarService: string;
}

export function useGraphLayout({ visible, orientation, repoEpoch, remoteAvatarsEnabled, avatarService }: GraphLayoutInput) {
  const horizontal = orientation === 'horizontal';
  const timeRange = useMemo(
    () => (horizontal ? stripTimeRange(visible, repoEpoch, Math.floor(Date.now() / 1000)) : undefined),
    [horizontal, visible, repoEpoch],
  );
  // Streamed entries extend the list: the layout continues from its last pass.
  const [layoutStream] = useState(createGraphLayoutStream);
  const layout = useMemo(
    () => layoutStream(visible, orientation, timeRange, { enabled: remoteAvatarsEnabled, service: avatarService }),
    [layoutStream, visible, orientation, timeRange, remoteAvatarsEnabled, avatarService],
  );
  return { timeRange, layout };
}
