// The history workspace: scope, filter, compare base and selection banners over the commit list,
// with the commit graph beside it (vertical) or above it (horizontal). It filters the store's
// entries, lays out the graph, decorates rows and drives selection and keyboard navigation.
import { useCallback, useContext, useEffect, useEffectEvent, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { useHistory } from '../../session/history/historyStore';
import { windowStart, WIP_NODE_ID, type HistoryEntry } from '../../session/history/historyEntries';
import { CommitGraph, type CommitGraphHandle } from '../graph/CommitGraph';
import { createGraphLayoutStream } from '../graph/graphLayout';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { ERROR_DURATION_MS, useToastStore } from '../../shared/notices/toastStore';
import { useBranches, useTags } from '../../session/refs/referenceStores';
import { checkoutRefByName } from '../../session/refs/checkoutRefByName';
import { useRepo } from '../../session/pageSession';
import { rowTextIsNarrow } from './CommitRow';
import { HistoryRowList, type HistoryRowListHandle } from './HistoryRowList';
import { LtrData } from '../../shared/DataText';
import {
  applyFilter,
  buildRefContext,
  classifyHistoryRef,
  compareDistance,
  compareDistanceMessage,
  currentCheckoutEntryId,
  effectiveOrientation,
  filterRefsForScope,
  fitVerticalColumns,
  minimapWidthFor,
  NARROW_LIST_WIDTH,
  horizontalGraphHeight,
  horizontalStripSize,
  stripCanvasOffset,
  isNavigationKey,
  jumpTo,
  listingEdge,
  navigate,
  rowHeightFor,
  shortRefName,
  sortRefBadges,
  splitVisibleRefs,
  stepMatch,
  stripTimeRange,
  verticalGraphWidths,
  visibleEntries,
  type FilterMemory,
  type RefBadgeMeta,
} from './historyPanelModel';
import { RefBadge, RefOverflowButton } from './RefBadges';
import { DragMergeDialog } from './DragMergeDialog';
import { usePointerDragMerge } from './pointerDrag';
import { analyzeBranchStack, decideDrop, focusStackEntries } from '../../rewrite';
import { SafetyTimeline } from './SafetyTimeline';
import { StackInsight } from './StackInsight';
import { WorktreeStrip } from './WorktreeStrip';
import { CommitContextMenu } from '../actions/CommitContextMenu';
import { useCommitContextMenu } from '../actions/commitMenuStore';
import { TimeMinimap } from '../time/TimeMinimap';
import { HorizontalTimeAxis } from '../time/HorizontalTimeAxis';
import { dailyBuckets, riskMarkers } from '../time/timeModel';
import { BridgeContext } from '../../shared/contexts';
import { ColumnMenu, COLUMN_LABELS } from './ColumnMenu';
import { GitMissingCard, HistoryErrorView } from './HistoryFailure';
import { HistoryLegend } from './HistoryLegend';
import { LayoutControls } from './LayoutControls';
import { HistoryListStates } from './HistoryListStates';
import { isEditable, useElementSize, useHistoryPopovers, useLayoutShortcuts } from './historyPanelHooks';
import { columnMenuPosition, HISTORY_COLUMNS, isGitMissingError, matchReasons, stripFocusScroll, stripScrollForKey } from './panelControls';

export interface HistoryPanelProps {
  renderRefContextMenus?: boolean;
  /** Address of the avatar-generation service; remote avatars need one. */
  avatarService?: string;
}

export function HistoryPanel({ avatarService = '' }: HistoryPanelProps) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const notify = useToastStore((state) => state.show);

  const layoutMode = useLayoutStore((s) => s.layoutMode);
  const storedOrientation = useLayoutStore((s) => s.graphOrientation);
  const density = useLayoutStore((s) => s.historyDensity);
  const historyGraphWidth = useLayoutStore((s) => s.historyGraphWidth);
  const safetyOpen = useLayoutStore((s) => s.historySafetyTimelineOpen);
  const columns = useLayoutStore((s) => s.historyVisibleColumns);
  const dateFormat = useLayoutStore((s) => s.dateFormat);
  const remoteAvatarsEnabled = useLayoutStore((s) => s.remoteAvatarsEnabled);
  const timelineWidth = useLayoutStore((s) => s.timelineWidth);
  const commitDistribution = useHistory((s) => s.commitDistribution);

  const entries = useHistory((s) => s.entries);
  const loading = useHistory((s) => s.loading);
  const error = useHistory((s) => s.error);
  const selectedCommitId = useHistory((s) => s.selectedCommitId);
  const selectedCommitIds = useHistory((s) => s.selectedCommitIds);
  const compareBaseCommitId = useHistory((s) => s.compareBaseCommitId);
  const currentRevision = useHistory((s) => s.currentRevision);
  const draggingRef = useHistory((s) => s.draggingRef);
  const dropTargetCommitId = useHistory((s) => s.dropTargetCommitId);
  const repoEpoch = useHistory((s) => s.repoEpoch);
  const checkoutHint = useHistory((s) => s.checkoutHint);
  const revealRequest = useHistory((s) => s.revealRequest);
  const head = useRepo((s) => s.head);
  const localDetails = useBranches((s) => s.localDetails);
  const remoteDetails = useBranches((s) => s.remoteDetails);
  const tags = useTags((s) => s.tags);

  const [filter, setFilter] = useState('');
  const memoryRef = useRef<FilterMemory>({ filter: '', remembered: null, pendingTarget: null });
  const filterInput = useRef<HTMLInputElement>(null);
  const widenedNonces = useRef(new Set<number>());
  const jumpedNonces = useRef(new Set<number>());

  const orientation = effectiveOrientation(layoutMode, storedOrientation);
  const horizontal = orientation === 'horizontal';
  const rowHeight = rowHeightFor(orientation, density);
  const compactRows = horizontal || density === 'compact';

  const [stackFocused, setStackFocused] = useState(false);
  const { stackOpen, setStackOpen, layoutOpen, setLayoutOpen, legendOpen, setLegendOpen, columnMenuAt, setColumnMenuAt, closePopovers } = useHistoryPopovers();
  const panelRef = useRef<HTMLDivElement>(null);
  const bannersRef = useRef<HTMLDivElement>(null);
  const selectionBannerRef = useRef<HTMLDivElement>(null);
  const showHelp = useLayoutStore((s) => s.historyPanelShowHelp);
  const presentation = useLayoutStore((s) => s.workspacePresentationMode);
  const bridgeAvailable = useContext(BridgeContext);
  useLayoutShortcuts();
  const stack = useMemo(() => analyzeBranchStack(localDetails, remoteDetails, head), [localDetails, remoteDetails, head]);
  const textVisible = useMemo(() => visibleEntries(entries, filter), [entries, filter]);
  const focusedStack = useMemo(() => (stackFocused ? focusStackEntries(textVisible, stack) : null), [stackFocused, textVisible, stack]);
  const visible = focusedStack ? focusedStack.entries : textVisible;
  const visibleIds = useMemo(() => visible.map((entry) => entry.id), [visible]);
  const stackActive = focusedStack !== null && focusedStack.focusedIds.size > 0;
  const filterActive = filter.trim() !== '' || stackActive;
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

  const currentTarget = checkoutHint?.target ?? head;
  const refContext = useMemo(
    () =>
      buildRefContext(
        localDetails,
        remoteDetails,
        tags.map((tag) => tag.fullRef),
        currentTarget,
      ),
    [localDetails, remoteDetails, tags, currentTarget],
  );
  const currentBranch = useMemo(() => localDetails.find((detail) => detail.fullRef === head || detail.shortName === head), [localDetails, head]);
  const checkoutNodeId = useMemo(() => currentCheckoutEntryId(visible, currentTarget), [visible, currentTarget]);
  const badgesFor = useCallback(
    (refs: string[]) =>
      sortRefBadges(
        filterRefsForScope(
          refs.map((ref) => classifyHistoryRef(ref, refContext)),
          currentRevision === 'ALL',
          { ref: head, upstream: currentBranch?.upstream, counterpart: currentBranch?.counterpartRef },
        ),
      ),
    [refContext, currentRevision, head, currentBranch],
  );

  const [listRef, listSize] = useElementSize<HTMLDivElement>();
  const graphRef = useRef<CommitGraphHandle>(null);
  const stripGraphRef = useRef<CommitGraphHandle>(null);
  const stripRef = useRef<HTMLDivElement | null>(null);
  const [stripViewport, setStripViewport] = useState(0);
  // The strip comes and goes with the orientation, so it is measured whenever it mounts.
  const bindStrip = useCallback((element: HTMLDivElement | null) => {
    stripRef.current = element;
    if (!element) return undefined;
    const measure = () => setStripViewport(element.clientWidth);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => {
      observer.disconnect();
      stripRef.current = null;
    };
  }, []);
  const vertical = verticalGraphWidths(layout.maxLane, historyGraphWidth, columns.graph);
  const fitted = fitVerticalColumns(listSize.width, columns.refs ? 240 : 0, vertical.column, layoutMode === 'custom' ? historyGraphWidth : 0);
  const refsWidth = columns.refs ? (horizontal ? 196 : fitted.refs) : 0;
  const graphColumn = fitted.graph;
  const narrowList = !horizontal && listSize.width > 0 && listSize.width < NARROW_LIST_WIDTH;
  const graphOffset = horizontal ? 0 : graphColumn;
  const stripHeight = horizontalGraphHeight(layout.height, historyGraphWidth);
  const strip = horizontalStripSize(layout.width, listSize.width, stripViewport);
  const { content: stripWidth, canvas: stripCanvasWidth } = strip;
  const [stripView, setStripView] = useState({ left: 0, viewport: 0 });
  const stripMaxScroll = () => {
    const element = stripRef.current;
    return element ? Math.max(0, element.scrollWidth - element.clientWidth) : 0;
  };
  // Brings the selected node into the strip's view, at 42 % of its width.
  const focusStripSelection = useCallback(
    (always: boolean) => {
      const element = stripRef.current;
      const id = useHistory.getState().selectedCommitId;
      const node = id ? layout.nodesById.get(id) : undefined;
      if (!element || !node) return;
      const target = stripFocusScroll(node.x, element.scrollLeft, element.clientWidth, Math.max(0, element.scrollWidth - element.clientWidth), always);
      if (target !== null) element.scrollTo({ left: target, behavior: 'smooth' });
    },
    [layout],
  );
  // Only a new selection moves the strip; a layout that grows leaves it where the user put it.
  const showSelectionInStrip = useEffectEvent(() => focusStripSelection(false));
  useEffect(() => {
    if (horizontal && selectedCommitId) showSelectionInStrip();
  }, [horizontal, selectedCommitId]);
  // A strip that grows or shrinks without scrolling still draws where its canvas now sits.
  useEffect(() => {
    const element = stripRef.current;
    if (element) stripGraphRef.current?.setScrollLeft(stripCanvasOffset(element.scrollLeft, { content: stripWidth, canvas: stripCanvasWidth }));
  }, [stripWidth, stripCanvasWidth]);

  const rowList = useRef<HistoryRowListHandle>(null);
  const scrollToRow = useCallback(
    (id: string, behavior: 'auto' | 'smooth') => {
      const index = visibleIds.indexOf(id);
      if (index >= 0) rowList.current?.scrollToIndex(index, behavior);
    },
    [visibleIds],
  );
  const select = useCallback(
    (id: string | null, behavior: 'auto' | 'smooth' = 'auto') => {
      useHistory.getState().selectCommit(id);
      if (id) scrollToRow(id, behavior);
    },
    [scrollToRow],
  );

  // The filter's memory of the selection, and the pending jump target once it is visible.
  useEffect(() => {
    const outcome = applyFilter(memoryRef.current, filter, useHistory.getState().selectedCommitId, visibleIds);
    memoryRef.current = outcome.memory;
    if (outcome.select) select(outcome.select);
  }, [filter, visibleIds, select]);

  const jump = useCallback(
    (id: string, behavior: 'auto' | 'smooth' = 'smooth') => {
      const outcome = jumpTo(memoryRef.current, id, visibleIds);
      memoryRef.current = outcome.memory;
      if (outcome.clearFilter) setFilter('');
      else if (outcome.select) select(outcome.select, behavior);
    },
    [visibleIds, select],
  );

  // Reveal requests from other panels: find the reference or commit, widen the scope once, or say so.
  useEffect(() => {
    if (!revealRequest) return;
    const history = useHistory.getState();
    const wanted = revealRequest.refName;
    const found = entries.find(
      (entry) =>
        (wanted && entry.refs.some((ref) => ref === wanted || shortRefName(ref) === shortRefName(wanted))) ||
        (revealRequest.commitId && entry.id === revealRequest.commitId),
    );
    if (found) {
      jump(found.id, revealRequest.behavior === 'smooth' ? 'smooth' : 'auto');
      history.acknowledgeRevealRequest(revealRequest.nonce);
    } else if (revealRequest.allowScopeExpand && history.currentRevision !== 'ALL' && !widenedNonces.current.has(revealRequest.nonce)) {
      widenedNonces.current.add(revealRequest.nonce);
      void history.setRevision('ALL');
    } else if (
      revealRequest.commitId &&
      !revealRequest.missing &&
      (history.hasMore || windowStart(entries) > 0) &&
      !jumpedNonces.current.has(revealRequest.nonce)
    ) {
      // Beyond the shown window: the entries around the commit are read at its place, at any depth.
      jumpedNonces.current.add(revealRequest.nonce);
      const { nonce, commitId } = revealRequest;
      void history.jumpTo({ commitId }).then((landed) => {
        const request = useHistory.getState().revealRequest;
        if (!landed && request?.nonce === nonce) useHistory.setState({ revealRequest: { ...request, missing: true } });
      });
    } else if (revealRequest.missing || (!history.loading && !history.loadingMore && !history.hasMore && entries.length > 0)) {
      history.acknowledgeRevealRequest(revealRequest.nonce);
      const label = wanted ? shortRefName(wanted) : revealRequest.commitId ? revealRequest.commitId.slice(0, 7) : 'the requested commit';
      notify(
        t({ id: 'historyPanel.toast.couldNotLocate', defaultMessage: 'Could not locate {ref} in the current history view.' }, { ref: label }),
        'info',
        4000,
      );
    }
  }, [revealRequest, entries, jump, notify, t]);

  const [mergeSource, setMergeSource] = useState<string | null>(null);
  const pointerDrag = usePointerDragMerge((source, targetId) => {
    const decision = decideDrop(source, targetId, useRepo.getState().head);
    if (decision.kind === 'merge') setMergeSource(decision.source);
    else notify(decision.message, decision.tone, decision.durationMs);
  });

  const info = (message: string) => notify(message, 'info', 4500);
  const compareStack = () => {
    const history = useHistory.getState();
    const current = stack.current;
    const base = stack.base;
    if (!current || !base) {
      info(t({ id: 'historyPanel.toast.stackCompareNeedsBranches', defaultMessage: 'Stack compare needs both a current branch and a base branch.' }));
      return;
    }
    const carrying = (ref: string) => history.entries.find((entry) => entry.refs.some((name) => name === ref || shortRefName(name) === shortRefName(ref)));
    const tip = carrying(current.fullRef);
    const baseEntry = carrying(base.fullRef);
    if ((!tip || !baseEntry) && history.currentRevision !== 'ALL') {
      void history.setRevision('ALL');
      info(t({ id: 'historyPanel.toast.expandingForStack', defaultMessage: 'Expanding history to all branches so Ostrel can locate the stack endpoints.' }));
      return;
    }
    if (!tip || !baseEntry) {
      info(t({ id: 'historyPanel.toast.stackEndpointsMissing', defaultMessage: 'Could not locate both stack endpoints in the loaded history yet.' }));
      return;
    }
    history.setCompareBase(baseEntry.id);
    jump(tip.id);
    setStackOpen(false);
    notify(
      t({ id: 'historyPanel.toast.stackCompareReady', defaultMessage: 'Stack compare ready. Inspecting the current branch tip against its base.' }),
      'success',
    );
  };
  const toggleStackFocus = () => {
    if (stackFocused) {
      setStackFocused(false);
      info(t({ id: 'historyPanel.toast.stackFocusCleared', defaultMessage: 'Focused stack filter cleared. Showing the loaded history window again.' }));
      return;
    }
    if (useHistory.getState().currentRevision !== 'ALL') void useHistory.getState().setRevision('ALL');
    setStackFocused(true);
    info(
      t({
        id: 'historyPanel.toast.stackFocusActive',
        defaultMessage: 'Focused stack filter active. Ostrel is only narrowing the visible history, not changing Git refs.',
      }),
    );
  };

  // `top` is the list's scroll position over the held rows, which the graph draws.
  const onListScroll = useCallback(
    (list: HTMLDivElement, top: number, jumped: boolean) => {
      if (!horizontal) graphRef.current?.setScrollTop(top, jumped);
      else if (stripRef.current) {
        const held = visibleCountRef.current * rowHeight - list.clientHeight;
        const fraction = held > 0 ? Math.min(1, Math.max(0, top / held)) : 0;
        stripRef.current.scrollLeft = fraction * (stripRef.current.scrollWidth - stripRef.current.clientWidth);
      }
    },
    [horizontal, rowHeight],
  );
  // The list's scroll extent stands for the whole listing, the held window at its place in it;
  // a filtered list is only what it holds.
  const listingSize = useHistory((s) => s.listingSize);
  const placedList = !filterActive;
  const leadingRows = placedList ? windowStart(entries) : 0;
  const heldReal = visible.length - (visible[0]?.isWip ? 1 : 0);
  const trailingRows = placedList && listingSize !== null ? Math.max(0, listingSize - leadingRows - heldReal) : 0;
  const visibleCountRef = useRef(visible.length);
  visibleCountRef.current = visible.length;
  const wipRows = visible.length - heldReal;
  const onBeyondWindow = useCallback(
    // Above the window no uncommitted row stands; below it, the rows count it.
    (row: number) => void useHistory.getState().loadAt(row < leadingRows ? row : row - wipRows),
    [leadingRows, wipRows],
  );

  const toggleCompareBase = () => {
    const history = useHistory.getState();
    const id = history.selectedCommitId;
    if (!id) return;
    if (id === WIP_NODE_ID) {
      notify(
        t({ id: 'commitContext.toast.cannotUseWipCompareBase', defaultMessage: 'Cannot use uncommitted changes as a compare base.' }),
        'error',
        ERROR_DURATION_MS,
      );
    } else if (history.compareBaseCommitId === id) {
      history.clearCompareBase();
      notify(t({ id: 'commitContext.toast.compareBaseCleared', defaultMessage: 'Comparison base cleared.' }), 'info');
    } else {
      history.setCompareBase(id);
      notify(t({ id: 'commitContext.toast.compareBaseSet', defaultMessage: 'Comparison base set. Select another commit to inspect the range.' }), 'success');
    }
  };

  const swapCompareBase = () => {
    const history = useHistory.getState();
    const id = history.selectedCommitId;
    const base = history.compareBaseCommitId;
    if (!id || !base) return;
    if (id === WIP_NODE_ID) {
      notify(
        t({ id: 'commitContext.toast.cannotUseWipCompareBase', defaultMessage: 'Cannot use uncommitted changes as a compare base.' }),
        'error',
        ERROR_DURATION_MS,
      );
      return;
    }
    history.setCompareBase(id);
    jump(base);
    notify(t({ id: 'historyPanel.toast.selectionSwapped', defaultMessage: 'Selection and compare base swapped.' }), 'success');
  };

  const stepThroughMatches = (step: 1 | -1) => {
    const index = stepMatch(visibleIds.indexOf(useHistory.getState().selectedCommitId ?? ''), visibleIds.length, step);
    if (index >= 0) select(visibleIds[index]);
  };

  const onPanelKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (
      (event.key === '/' || event.code === 'Slash' || event.code === 'NumpadDivide') &&
      !event.altKey &&
      !event.ctrlKey &&
      !event.metaKey &&
      !isEditable(event.target)
    ) {
      // Handled here, so the command palette stays closed while focus is in the history.
      event.preventDefault();
      event.stopPropagation();
      filterInput.current?.focus();
      filterInput.current?.select();
      return;
    }
    if (isEditable(event.target) || event.altKey || event.ctrlKey || event.metaKey || useCommitContextMenu.getState().isOpen || layoutOpen || legendOpen)
      return;
    const selectedIndex = visibleIds.indexOf(useHistory.getState().selectedCommitId ?? '');
    if ((event.key === 'Enter' || event.key === 'F3') && filterActive) {
      event.preventDefault();
      stepThroughMatches(event.shiftKey ? -1 : 1);
    } else if (isNavigationKey(event.key)) {
      event.preventDefault();
      // Home and End reach the listing's ends, also where they lie beyond the shown window.
      const history = useHistory.getState();
      const edge = listingEdge(event.key, { hasMore: history.hasMore, windowStart: windowStart(history.entries), filtering: filterActive });
      if (edge) {
        void history.jumpTo({ edge });
        return;
      }
      const index = navigate(event.key, selectedIndex, visibleIds.length);
      if (index >= 0) select(visibleIds[index]);
    } else if (event.key === 'b' || event.key === 'B') {
      event.preventDefault();
      toggleCompareBase();
    } else if (event.key === 'g' || event.key === 'G') {
      event.preventDefault();
      const base = useHistory.getState().compareBaseCommitId;
      if (base) jump(base);
    } else if (event.key === 's' || event.key === 'S') {
      event.preventDefault();
      swapCompareBase();
    } else if (event.key === 'Escape') {
      const history = useHistory.getState();
      if (history.selectedCommitIds.length > 1) history.clearCommitSelection();
      else if (history.compareBaseCommitId) {
        history.clearCompareBase();
        notify(t({ id: 'commitContext.toast.compareBaseCleared', defaultMessage: 'Comparison base cleared.' }), 'info');
      }
    }
  };

  const onFilterKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if ((event.key === 'Enter' || event.key === 'F3') && !event.altKey && !event.ctrlKey && !event.metaKey && filterActive) {
      event.preventDefault();
      event.stopPropagation();
      stepThroughMatches(event.shiftKey ? -1 : 1);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      if (filter !== '') setFilter('');
      else event.currentTarget.blur();
    }
  };

  const onRowClick = useCallback(
    (event: React.MouseEvent, id: string) => {
      if (pointerDrag.consumeClick()) return;
      const history = useHistory.getState();
      const modifier = event.metaKey || event.ctrlKey;
      if (modifier && !event.shiftKey && id !== WIP_NODE_ID) history.toggleCommitSelection(id);
      else if (modifier && event.shiftKey)
        history.extendCommitSelectionTo(
          id,
          visibleIds.filter((member) => member !== WIP_NODE_ID),
        );
      else if (event.shiftKey && id === WIP_NODE_ID) {
        notify(
          t({ id: 'historyPanel.toast.cannotCompareWip', defaultMessage: 'Cannot compare against uncommitted changes. Select a real commit first.' }),
          'error',
          ERROR_DURATION_MS,
        );
        history.selectCommit(id);
      } else if (event.shiftKey && history.selectedCommitId && history.selectedCommitId !== WIP_NODE_ID && history.selectedCommitId !== id) {
        history.setCompareBase(history.selectedCommitId);
        history.selectCommit(id);
        notify(
          t({ id: 'historyPanel.toast.compareRangeSelected', defaultMessage: 'Compare range selected. Inspecting diff against previous selection.' }),
          'success',
        );
      } else history.selectCommit(id);
    },
    [visibleIds, notify, t, pointerDrag],
  );
  const openCommitMenu = useCallback((id: string, at: { x: number; y: number }) => {
    const entry = useHistory.getState().entries.find((candidate) => candidate.id === id);
    if (!entry) return;
    const history = useHistory.getState();
    // A right click inside a multi-selection keeps it for the batch menu.
    if (!(history.selectedCommitIds.length > 1 && history.selectedCommitIds.includes(id))) history.selectCommit(id);
    useCommitContextMenu.getState().openMenu(at.x, at.y, entry);
  }, []);
  const onRowContextMenu = useCallback(
    (event: React.MouseEvent, id: string) => {
      event.preventDefault();
      openCommitMenu(id, { x: event.clientX, y: event.clientY });
    },
    [openCommitMenu],
  );
  const menuOpen = useCommitContextMenu((s) => s.isOpen);

  const checkoutBadge = useCallback(
    (badge: RefBadgeMeta) => {
      if (badge.kind === 'head' || badge.kind === 'other') return;
      void checkoutRefByName({
        refName: badge.fullRef.startsWith('refs/') ? badge.fullRef : undefined,
        headRef: useRepo.getState().head,
        onSuccess: (message) => notify(message, 'success'),
        onError: (message) => notify(message, 'error', ERROR_DURATION_MS),
        onInfo: (message) => notify(message, 'info'),
      });
    },
    [notify],
  );

  const timestampOf = (id: string | null) => {
    const found = id && id !== WIP_NODE_ID ? visible.find((entry) => entry.id === id) : undefined;
    return found ? Math.floor(found.timestamp / 1000) : undefined;
  };

  // The minimap runs from the graph's start to now, over the visible entries.
  const minimap = useMemo(() => {
    if (horizontal || !columns.timeline) return null;
    const nowSeconds = Math.floor(Date.now() / 1000);
    const { startTime } = stripTimeRange(visible, repoEpoch, nowSeconds);
    const real = visible.filter((entry) => !entry.isWip);
    const seconds = (id: string | null) => {
      const found = id ? real.find((entry) => entry.id === id) : undefined;
      return found ? Math.floor(found.timestamp / 1000) : undefined;
    };
    return {
      startTime,
      endTime: Math.max(nowSeconds, startTime + 1),
      visibleEnd: real.length > 0 ? Math.floor(real[0].timestamp / 1000) : nowSeconds,
      visibleStart: real.length > 0 ? Math.floor(real[real.length - 1].timestamp / 1000) : startTime,
      selectedTimestamp: seconds(selectedCommitId),
      compareBaseTimestamp: seconds(compareBaseCommitId),
      buckets: commitDistribution.length > 0 ? commitDistribution : dailyBuckets(real),
      riskMarkers: riskMarkers(real),
    };
  }, [horizontal, columns.timeline, visible, repoEpoch, selectedCommitId, compareBaseCommitId, commitDistribution]);

  const minimapWidth = minimapWidthFor(timelineWidth);
  // The list's scrollbar, which the rows' right-hand block sits left of.
  const listGutter = listRef.current ? Math.max(0, listRef.current.offsetWidth - listRef.current.clientWidth) : 0;
  const selectedSet = useMemo(() => new Set(selectedCommitIds), [selectedCommitIds]);
  const onHandlePointerDown = useCallback((event: React.PointerEvent, id: string) => pointerDrag.begin(event, id), [pointerDrag]);
  // Each row's badges are made once while their inputs stay, so scrolling renders only new rows.
  const refsOf = useMemo(() => {
    const rowRefs = new WeakMap<HistoryEntry, ReactNode>();
    return (entry: HistoryEntry): ReactNode => {
      const cached = rowRefs.get(entry);
      if (cached !== undefined) return cached;
      const { shown, hidden } = splitVisibleRefs(columns.refs ? badgesFor(entry.refs) : [], compactRows);
      const made = (
        <>
          {shown.map((badge) => (
            <RefBadge
              key={badge.fullRef}
              badge={badge}
              filter={filter}
              onCheckout={(meta) => {
                if (!pointerDrag.consumeClick()) checkoutBadge(meta);
              }}
              onPointerDown={(event, meta) => meta.fullRef.startsWith('refs/') && pointerDrag.begin(event, meta.fullRef)}
            />
          ))}
          {hidden.length > 0 ? <RefOverflowButton hidden={hidden} filter={filter} onOpen={() => undefined} /> : null}
        </>
      );
      rowRefs.set(entry, made);
      return made;
    };
  }, [columns.refs, badgesFor, compactRows, filter, checkoutBadge, pointerDrag]);
  const scopeAll = currentRevision === 'ALL';
  const distance = compareDistance(visibleIds, selectedCommitId, compareBaseCommitId);
  const selectedIndex = selectedCommitId ? visibleIds.indexOf(selectedCommitId) : -1;
  const compareBaseEntry = compareBaseCommitId ? entries.find((entry) => entry.id === compareBaseCommitId) : undefined;
  const selectedEntry = selectedIndex >= 0 ? visible[selectedIndex] : undefined;
  // The banner counts rows as the list places them: in the whole listing, not the held window.
  const listedRows = leadingRows + visible.length + trailingRows;
  const reasons = useMemo(() => {
    if (!selectedEntry || filter.trim() === '') return null;
    const shown = new Set(splitVisibleRefs(columns.refs ? badgesFor(selectedEntry.refs) : [], compactRows).shown.map((badge) => badge.fullRef));
    return matchReasons(
      selectedEntry,
      filter,
      selectedEntry.refs.filter((ref) => shown.has(ref)),
      selectedEntry.refs.filter((ref) => !shown.has(ref)),
    );
  }, [selectedEntry, filter, columns.refs, badgesFor, compactRows]);
  // The banners scroll within part of a short panel: a new selection brings its banner into view.
  const selectionShown = selectedEntry !== undefined;
  useEffect(() => {
    const scroller = bannersRef.current;
    const banner = selectionBannerRef.current;
    if (!scroller || !banner) return;
    const box = banner.getBoundingClientRect();
    const view = scroller.getBoundingClientRect();
    if (box.top < view.top) scroller.scrollTop -= view.top - box.top;
    else if (box.bottom > view.bottom) scroller.scrollTop += Math.min(box.bottom - view.bottom, box.top - view.top);
  }, [selectedCommitId, selectionShown]);

  // A listing that failed before showing anything gives the whole panel to the failure; a later
  // page that fails leaves the loaded history, its dialogs and the selection in place.
  const listingFailed = !!error && bridgeAvailable && !entries.some((entry) => entry.id !== WIP_NODE_ID);
  if (listingFailed) {
    // The failure takes the panel's place and scrolls within it: a short or narrow panel keeps all of it in reach.
    return <div className="h-full min-h-0 overflow-y-auto">{isGitMissingError(error) ? <GitMissingCard /> : <HistoryErrorView error={error} />}</div>;
  }

  // Rows and graph share one geometry, so the list keeps it in right-to-left pages too; texts in
  // the rows take their own direction.
  const listBody = (
    <div className="relative min-h-0 min-w-0 flex-1 overflow-hidden" dir="ltr">
      <HistoryRowList
        ref={rowList}
        scrollerRef={listRef}
        label={t({ id: 'historyPanel.repositoryHistory', defaultMessage: 'Repository history' })}
        visible={visible}
        nodes={layout.nodes}
        rowHeight={rowHeight}
        orientation={orientation}
        filter={filter}
        selectedCommitId={selectedCommitId}
        selectedSet={selectedSet}
        multiSelection={selectedCommitIds.length > 1}
        compareBaseCommitId={compareBaseCommitId}
        checkoutNodeId={checkoutNodeId}
        dropTargetCommitId={dropTargetCommitId}
        dragging={draggingRef !== null}
        showHash={columns.hash}
        showAuthor={columns.author && !narrowList}
        showDate={columns.date && !narrowList}
        showSafety={columns.safety}
        narrowText={rowTextIsNarrow(listSize.width, refsWidth, graphOffset, !horizontal && !narrowList && (columns.author || columns.date))}
        relativeDates={dateFormat === 'relative'}
        refsWidth={refsWidth}
        graphOffset={graphOffset}
        refsOf={refsOf}
        leadingRows={leadingRows}
        trailingRows={trailingRows}
        onBeyondWindow={onBeyondWindow}
        onScroll={onListScroll}
        onRowClick={onRowClick}
        onRowContextMenu={onRowContextMenu}
        onHandlePointerDown={onHandlePointerDown}
      />
      {!horizontal && columns.graph ? (
        <div
          data-testid="history-graph-column"
          className="pointer-events-none absolute top-0 overflow-x-auto overflow-y-hidden"
          style={{ left: refsWidth, width: graphColumn, height: listSize.height }}
          onScroll={(event) => graphRef.current?.setScrollLeft(event.currentTarget.scrollLeft)}
        >
          <div className="pointer-events-auto" style={{ width: vertical.full }}>
            {/* The canvas is only as wide as the column and stays in it; the graph scrolls inside it. */}
            <div className="sticky left-0" style={{ width: graphColumn }}>
              <CommitGraph
                ref={graphRef}
                layoutData={layout}
                width={graphColumn}
                height={listSize.height}
                onNodeClick={(id) => {
                  if (!pointerDrag.consumeClick()) select(id);
                }}
                onNodeContextMenu={(id, at) => openCommitMenu(id, { x: at.x - window.scrollX, y: at.y - window.scrollY })}
                onNodePointerDown={(event, id) => pointerDrag.begin(event, id)}
                interactive={!menuOpen}
                currentCheckoutNodeId={checkoutNodeId}
                selectedNodeIds={selectedCommitIds}
              />
            </div>
          </div>
        </div>
      ) : null}
      <HistoryListStates
        firstLoad={loading && entries.length === 0}
        noMatches={filterActive && visible.length === 0 && !loading}
        setFilter={setFilter}
        filterInput={filterInput}
      />
    </div>
  );

  return (
    <div
      ref={panelRef}
      className="relative flex h-full min-h-0 flex-col bg-bg text-text outline-none"
      tabIndex={0}
      onKeyDown={onPanelKeyDown}
      data-testid="history-panel"
      data-orientation={orientation}
    >
      {/* The banners scroll within part of the panel, so a narrow panel still shows its list. */}
      <div ref={bannersRef} className="flex max-h-[45%] shrink-0 flex-wrap items-center gap-2 overflow-y-auto border-b border-border px-3 py-2 text-xs">
        {showHelp ? (
          <section
            className="flex w-full items-start gap-3 rounded-md border border-accent/30 bg-accent/5 p-2"
            data-testid="history-guide"
            aria-label={t({ id: 'historyPanel.guide.title', defaultMessage: 'Working with the history' })}
          >
            <div className="min-w-0 flex-1">
              <p className="font-semibold">{t({ id: 'historyPanel.guide.title', defaultMessage: 'Working with the history' })}</p>
              <ul className="mt-1 grid grid-cols-[repeat(auto-fit,minmax(16rem,1fr))] gap-x-4 gap-y-0.5 text-text-muted">
                <li>
                  {t({ id: 'historyPanel.guide.contextActions', defaultMessage: 'Right-click a commit for cherry-pick, revert, reset, tags and compare.' })}
                </li>
                <li>
                  {t({ id: 'historyPanel.guide.filter', defaultMessage: 'Press / to filter by summary, author or ref; Enter steps through the matches.' })}
                </li>
                <li>
                  {t({
                    id: 'historyPanel.guide.dragMerge',
                    defaultMessage: 'Drag a branch badge or a commit handle onto another commit to preview a guarded merge.',
                  })}
                </li>
                <li>{t({ id: 'historyPanel.guide.compare', defaultMessage: 'Shift-click a second commit, or press B, to compare a range.' })}</li>
              </ul>
            </div>
            <button
              type="button"
              data-testid="history-guide-close"
              className="shrink-0 rounded border border-border px-1.5 py-0.5 hover:bg-surface-hover"
              aria-label={t({ id: 'historyPanel.guide.hide', defaultMessage: 'Hide the history guide' })}
              title={t({ id: 'historyPanel.guide.hide', defaultMessage: 'Hide the history guide' })}
              onClick={() => useLayoutStore.getState().actions.setHistoryPanelShowHelp(false)}
            >
              ×
            </button>
          </section>
        ) : null}
        <div className="min-w-0" data-testid="scope-banner" data-scope={scopeAll ? 'all' : 'current'}>
          <p className="font-semibold">
            {scopeAll
              ? t({ id: 'historyPanel.scope.viewingAll.title', defaultMessage: 'Viewing all branches' })
              : t({ id: 'historyPanel.scope.viewingCurrent.title', defaultMessage: 'Viewing current branch only' })}
          </p>
          <p className="text-text-muted">
            {scopeAll
              ? t({ id: 'historyPanel.scope.viewingAll.detail', defaultMessage: 'History is showing commits from every reachable branch and remote ref.' })
              : t(
                  { id: 'historyPanel.scope.viewingCurrent.detail', defaultMessage: 'History is focused on {ref}.' },
                  { ref: head ? shortRefName(head) : 'HEAD' },
                )}
          </p>
        </div>
        <button
          type="button"
          className="rounded border border-border px-2 py-1 hover:bg-surface-hover"
          onClick={() => void useHistory.getState().setRevision(scopeAll ? 'HEAD' : 'ALL')}
        >
          {scopeAll
            ? t({ id: 'historyPanel.scope.showCurrentOnly', defaultMessage: 'Show current only' })
            : t({ id: 'historyPanel.scope.showAllBranches', defaultMessage: 'Show all branches' })}
        </button>
        <button
          type="button"
          data-testid="stack-button"
          className={`rounded border px-2 py-1 ${stack.risk === 'high' ? 'border-danger/50 text-danger' : stack.risk === 'medium' ? 'border-warning/50 text-warning' : 'border-branch-border text-branch'}`}
          data-history-popover-toggle
          aria-expanded={stackOpen}
          onClick={() => {
            const open = !stackOpen;
            closePopovers();
            setStackOpen(open);
          }}
        >
          {t({ id: 'historyPanel.stack', defaultMessage: 'Stack' })}
        </button>
        <button
          type="button"
          data-testid="safety-button"
          aria-pressed={safetyOpen}
          className={`rounded border px-2 py-1 ${safetyOpen ? 'border-accent bg-accent/10 text-accent' : 'border-border hover:bg-surface-hover'}`}
          onClick={() => useLayoutStore.getState().actions.setHistorySafetyTimelineOpen(!safetyOpen)}
        >
          {t({ id: 'historyPanel.safety', defaultMessage: 'Safety' })}
        </button>
        <button
          type="button"
          data-testid="history-legend-button"
          data-history-popover-toggle
          aria-expanded={legendOpen}
          className={`rounded border px-2 py-1 ${legendOpen ? 'border-accent bg-accent/10 text-accent' : 'border-border hover:bg-surface-hover'}`}
          onClick={() => {
            const open = !legendOpen;
            closePopovers();
            setLegendOpen(open);
          }}
        >
          {t({ id: 'historyPanel.legend', defaultMessage: 'Legend' })}
        </button>
        <button
          type="button"
          data-testid="history-layout-button"
          data-history-popover-toggle
          aria-expanded={layoutOpen}
          className={`rounded border px-2 py-1 ${layoutOpen ? 'border-accent bg-accent/10 text-accent' : 'border-border hover:bg-surface-hover'}`}
          onClick={() => {
            const open = !layoutOpen;
            closePopovers();
            setLayoutOpen(open);
          }}
        >
          {t({ id: 'historyPanel.layout', defaultMessage: 'Layout' })}
        </button>
        {!showHelp && presentation !== 'clean' ? (
          <button
            type="button"
            data-testid="history-guide-button"
            className="rounded border border-border px-2 py-1 hover:bg-surface-hover"
            title={t({ id: 'historyPanel.guide.show', defaultMessage: 'Show the history guide' })}
            onClick={() => useLayoutStore.getState().actions.setHistoryPanelShowHelp(true)}
          >
            {t({ id: 'historyPanel.guide.label', defaultMessage: 'History guide' })}
          </button>
        ) : null}
        {focusedStack ? (
          stackActive ? (
            <>
              <span className="rounded bg-surface-muted px-1.5 py-0.5" data-testid="stack-badge">
                {t(
                  { id: 'historyPanel.focusedStack.count', defaultMessage: 'Focused stack {visible} / {total}' },
                  { visible: visible.length, total: textVisible.length },
                )}
              </span>
              <span className="text-text-muted">
                {t({ id: 'historyPanel.focusedStack.hidden', defaultMessage: '{count} hidden outside stack' }, { count: focusedStack.hiddenCount })}
              </span>
              <button type="button" className="rounded border border-border px-1.5" onClick={toggleStackFocus}>
                {t({ id: 'historyPanel.focusedStack.clear', defaultMessage: 'Clear stack filter' })}
              </button>
            </>
          ) : (
            <span className="text-warning">{t({ id: 'historyPanel.focusedStack.notLoaded', defaultMessage: 'Focused stack endpoints not loaded' })}</span>
          )
        ) : null}
        <input
          ref={filterInput}
          type="search"
          value={filter}
          data-testid="history-filter"
          onChange={(event) => setFilter(event.target.value)}
          onKeyDown={onFilterKeyDown}
          placeholder={t({ id: 'historyPanel.filter.placeholder', defaultMessage: 'Filter commits, authors, refs' })}
          className="ml-auto w-56 min-w-0 max-w-full rounded border border-border bg-surface px-2 py-1 text-xs"
        />
        {filterActive ? (
          <div className="flex w-full flex-wrap items-center gap-2" data-testid="filter-badges">
            <span className="rounded bg-surface-muted px-1.5 py-0.5">
              {t(
                { id: 'historyPanel.filter.filteredCount', defaultMessage: 'Filtered {visible} / {total}' },
                { visible: visible.length, total: entries.length },
              )}
            </span>
            <span className="rounded bg-surface-muted px-1.5 py-0.5">
              {t(
                { id: 'historyPanel.filter.match', defaultMessage: 'Match {current} / {total}' },
                { current: selectedIndex >= 0 ? selectedIndex + 1 : 1, total: visible.length },
              )}
            </span>
            {visible.length > 1 ? (
              <>
                <button type="button" className="rounded border border-border px-1.5" onClick={() => stepThroughMatches(-1)}>
                  {t({ id: 'historyPanel.filter.previous', defaultMessage: 'Prev' })}
                </button>
                <button type="button" className="rounded border border-border px-1.5" onClick={() => stepThroughMatches(1)}>
                  {t({ id: 'historyPanel.filter.next', defaultMessage: 'Next' })}
                </button>
                <button type="button" className="rounded border border-border px-1.5" onClick={() => setFilter('')}>
                  {t({ id: 'historyPanel.filter.clear', defaultMessage: 'Clear filter' })}
                </button>
              </>
            ) : null}
          </div>
        ) : null}
        {compareBaseEntry ? (
          <div className="flex w-full items-center gap-2" data-testid="compare-banner">
            <span className="font-semibold">{t({ id: 'historyPanel.compareBase', defaultMessage: 'Compare base' })}</span>
            <span className="min-w-0 truncate">{compareBaseEntry.summary}</span>
            <code className="font-mono text-text-muted">{compareBaseEntry.id.slice(0, 7)}</code>
            {!visibleIds.includes(compareBaseEntry.id) ? (
              <span className="text-warning">{t({ id: 'historyPanel.compareBase.hiddenByFilter', defaultMessage: 'Hidden by filter' })}</span>
            ) : null}
            {distance ? (
              <span className="text-text-muted" data-testid="compare-distance">
                {t(compareDistanceMessage(distance), { count: distance.count })}
              </span>
            ) : null}
            <button type="button" className="ml-auto rounded border border-border px-1.5" onClick={() => jump(compareBaseEntry.id)}>
              {visibleIds.includes(compareBaseEntry.id)
                ? t({ id: 'historyPanel.compareBase.goTo', defaultMessage: 'Go to base' })
                : t({ id: 'historyPanel.compareBase.reveal', defaultMessage: 'Reveal base' })}
            </button>
            <button type="button" className="rounded border border-border px-1.5" disabled={selectedCommitId === WIP_NODE_ID} onClick={swapCompareBase}>
              {t({ id: 'historyPanel.actions.swap', defaultMessage: 'Swap' })}
            </button>
            <button type="button" className="rounded border border-border px-1.5" onClick={() => useHistory.getState().clearCompareBase()}>
              {t({ id: 'historyPanel.actions.clear', defaultMessage: 'Clear' })}
            </button>
          </div>
        ) : null}
        {selectedEntry ? (
          <div ref={selectionBannerRef} className="flex w-full flex-wrap items-center gap-x-2 gap-y-1" data-testid="selection-banner">
            <span className="font-semibold">{t({ id: 'historyPanel.selection.selectedCommit', defaultMessage: 'Selected commit' })}</span>
            <LtrData
              className="rounded bg-surface-muted px-1.5 py-0.5 tabular-nums"
              data-testid="selection-position"
            >{`${leadingRows + selectedIndex + 1} / ${listedRows}`}</LtrData>
            {selectedEntry.id !== WIP_NODE_ID ? (
              <code className="font-mono text-text-muted">
                <LtrData>{selectedEntry.id.slice(0, 7)}</LtrData>
              </code>
            ) : null}
            {distance ? <span className="text-text-muted">{t(compareDistanceMessage(distance), { count: distance.count })}</span> : null}
            {reasons ? (
              <span className="flex flex-wrap items-center gap-1" data-testid="selection-matched-in">
                <span className="text-text-muted">{t({ id: 'historyPanel.selection.matchedIn', defaultMessage: 'Matched in' })}</span>
                {reasons.summary ? <span className="rounded bg-warning/20 px-1">{t({ id: 'historyPanel.summary', defaultMessage: 'Summary' })}</span> : null}
                {reasons.author ? <span className="rounded bg-warning/20 px-1">{t(COLUMN_LABELS.author)}</span> : null}
                {reasons.visibleRefs > 0 ? (
                  <span className="rounded bg-warning/20 px-1">
                    {reasons.visibleRefs === 1
                      ? t({ id: 'historyPanel.selection.visibleRefSingular', defaultMessage: '{count} visible ref' }, { count: reasons.visibleRefs })
                      : t({ id: 'historyPanel.selection.visibleRefPlural', defaultMessage: '{count} visible refs' }, { count: reasons.visibleRefs })}
                  </span>
                ) : null}
                {reasons.hiddenRefs > 0 ? (
                  <span className="rounded bg-warning/20 px-1">
                    {reasons.hiddenRefs === 1
                      ? t({ id: 'historyPanel.selection.hiddenRefSingular', defaultMessage: '{count} hidden ref' }, { count: reasons.hiddenRefs })
                      : t({ id: 'historyPanel.selection.hiddenRefPlural', defaultMessage: '{count} hidden refs' }, { count: reasons.hiddenRefs })}
                  </span>
                ) : null}
              </span>
            ) : null}
            <span className="ms-auto flex shrink-0 gap-1">
              <button
                type="button"
                className="rounded border border-border px-1.5"
                disabled={selectedIndex === 0 && windowStart(entries) === 0}
                onClick={() => {
                  if (windowStart(useHistory.getState().entries) > 0) void useHistory.getState().jumpTo({ edge: 'start' });
                  else if (visibleIds.length > 0) select(visibleIds[0], 'smooth');
                }}
              >
                {t({ id: 'historyPanel.actions.latest', defaultMessage: 'Latest' })}
              </button>
              {compareBaseCommitId ? (
                <button type="button" className="rounded border border-border px-1.5" onClick={() => useHistory.getState().clearCompareBase()}>
                  {t({ id: 'historyPanel.actions.clearCompare', defaultMessage: 'Clear compare' })}
                </button>
              ) : null}
            </span>
            <p className="w-full text-text-muted" data-testid="selection-help">
              {selectedEntry.id === compareBaseCommitId
                ? t({
                    id: 'historyPanel.selection.isCompareBaseHelp',
                    defaultMessage: 'This commit is the compare base. Select another commit to inspect the range.',
                  })
                : distance
                  ? t({
                      id: 'historyPanel.selection.comparingDirectionalHelp',
                      defaultMessage: 'The inspector shows the changes between the compare base and this commit.',
                    })
                  : compareBaseCommitId
                    ? t({
                        id: 'historyPanel.selection.comparingHelp',
                        defaultMessage: 'Comparing against the compare base, which the current view does not show.',
                      })
                    : t({
                        id: 'historyPanel.selection.defaultHelp',
                        defaultMessage: 'Press B to make this commit the compare base, or Shift-click another commit to compare.',
                      })}
            </p>
          </div>
        ) : null}
        {error && bridgeAvailable && !listingFailed ? <HistoryErrorView error={error} inline /> : null}
        <WorktreeStrip />
        {safetyOpen ? <SafetyTimeline onClose={() => useLayoutStore.getState().actions.setHistorySafetyTimelineOpen(false)} /> : null}
      </div>
      {horizontal && columns.graph ? (
        <div className="flex shrink-0 flex-wrap items-center gap-2 border-b border-border px-3 py-1 text-xs" data-testid="strip-controls">
          <span className="font-semibold">{t({ id: 'historyPanel.horizontal.title', defaultMessage: 'Horizontal history graph' })}</span>
          <span className="min-w-0 text-text-muted">
            {t({ id: 'historyPanel.horizontal.description', defaultMessage: 'Newest commits on the left, older ones to the right.' })}
          </span>
          <span className="ms-auto flex shrink-0 gap-1">
            <button type="button" className="rounded border border-border px-1.5" disabled={!selectedCommitId} onClick={() => focusStripSelection(true)}>
              {t({ id: 'historyPanel.actions.focusSelection', defaultMessage: 'Focus selection' })}
            </button>
            <button type="button" className="rounded border border-border px-1.5" onClick={() => stripRef.current?.scrollTo({ left: 0, behavior: 'smooth' })}>
              {t({ id: 'historyPanel.actions.latest', defaultMessage: 'Latest' })}
            </button>
            <button
              type="button"
              className="rounded border border-border px-1.5"
              onClick={() => stripRef.current?.scrollTo({ left: stripMaxScroll() / 2, behavior: 'smooth' })}
            >
              {t({ id: 'historyPanel.actions.center', defaultMessage: 'Center' })}
            </button>
            <button
              type="button"
              className="rounded border border-border px-1.5"
              onClick={() => stripRef.current?.scrollTo({ left: stripMaxScroll(), behavior: 'smooth' })}
            >
              {t({ id: 'historyPanel.actions.oldest', defaultMessage: 'Oldest' })}
            </button>
          </span>
        </div>
      ) : null}
      {horizontal && columns.graph ? (
        <div
          ref={bindStrip}
          data-testid="history-strip"
          dir="ltr"
          tabIndex={0}
          className="shrink-0 overflow-x-auto overflow-y-hidden border-b border-border"
          style={{ height: stripHeight + 64 + 12 }}
          aria-label={t({ id: 'historyPanel.horizontal.title', defaultMessage: 'Horizontal history graph' })}
          onKeyDown={(event) => {
            if (event.altKey || event.ctrlKey || event.metaKey || event.target !== event.currentTarget) return;
            const element = event.currentTarget;
            if (event.key === 'f' || event.key === 'F') focusStripSelection(true);
            else {
              const target = stripScrollForKey(event.key, element.scrollLeft, element.clientWidth, stripMaxScroll());
              if (target === null) return;
              element.scrollTo({ left: target, behavior: 'smooth' });
            }
            // The strip's keys move the strip, not the list's selection.
            event.preventDefault();
            event.stopPropagation();
          }}
          onScroll={(event) => {
            stripGraphRef.current?.setScrollLeft(stripCanvasOffset(event.currentTarget.scrollLeft, strip));
            setStripView({ left: event.currentTarget.scrollLeft, viewport: event.currentTarget.clientWidth });
          }}
          onWheel={(event) => {
            if (Math.abs(event.deltaY) > Math.abs(event.deltaX) && stripRef.current) stripRef.current.scrollLeft += event.deltaY;
          }}
        >
          {/* The canvas covers only the visible window and stays in it; the graph scrolls inside it. */}
          <div style={{ width: stripWidth }}>
            <div className="sticky left-0" style={{ width: stripCanvasWidth }}>
              <CommitGraph
                ref={stripGraphRef}
                layoutData={layout}
                width={stripCanvasWidth}
                height={stripHeight}
                onNodeClick={(id) => select(id, 'smooth')}
                onNodeContextMenu={(id, at) => openCommitMenu(id, { x: at.x - window.scrollX, y: at.y - window.scrollY })}
                interactive={!menuOpen}
                currentCheckoutNodeId={checkoutNodeId}
                selectedNodeIds={selectedCommitIds}
              />
            </div>
          </div>
          {timeRange ? (
            <HorizontalTimeAxis
              width={stripWidth}
              startTime={timeRange.startTime}
              endTime={timeRange.endTime}
              buckets={commitDistribution.length > 0 ? commitDistribution : dailyBuckets(visible)}
              scrollLeft={stripView.left}
              viewportWidth={stripView.viewport || listSize.width}
              selectedTimestamp={timestampOf(selectedCommitId)}
              compareBaseTimestamp={timestampOf(compareBaseCommitId)}
              onJump={(time) => void useHistory.getState().jumpToDate(time)}
              onViewportScrollTo={(left, behavior) => stripRef.current?.scrollTo({ left, behavior })}
            />
          ) : null}
        </div>
      ) : null}
      {stackOpen ? (
        <StackInsight
          stack={stack}
          focused={stackFocused}
          onCompareBase={compareStack}
          onToggleFocus={toggleStackFocus}
          onAllContext={() => {
            void useHistory.getState().setRevision('ALL');
            setStackFocused(false);
            info(t({ id: 'historyPanel.toast.allContext', defaultMessage: 'Showing all branches so the current stack has full context.' }));
          }}
          onSafety={() => {
            useLayoutStore.getState().actions.setHistorySafetyTimelineOpen(true);
            setStackOpen(false);
            info(t({ id: 'historyPanel.toast.safetyOpened', defaultMessage: 'Safety Timeline opened for recovery and checkpoint context.' }));
          }}
          onClose={() => setStackOpen(false)}
        />
      ) : null}
      <CommitContextMenu />
      {mergeSource ? <DragMergeDialog source={mergeSource} onClose={() => setMergeSource(null)} /> : null}
      <div
        data-testid="history-column-header"
        dir="ltr"
        className="flex h-6 shrink-0 select-none items-center border-b border-border bg-surface-muted/40 text-[10px] uppercase tracking-wide text-text-muted"
        title={t({ id: 'historyPanel.columns.rightClickHint', defaultMessage: 'Right-click for columns' })}
        onContextMenu={(event) => {
          event.preventDefault();
          const panel = panelRef.current?.getBoundingClientRect();
          if (!panel) return;
          closePopovers();
          setColumnMenuAt(columnMenuPosition({ x: event.clientX, y: event.clientY }, panel));
        }}
      >
        {/* Each label sits over its column: the rows' refs and graph widths, their marks, the summary
            with its hash and badges, the author and date block, the scrollbar and the minimap. */}
        {/* A refs column the list has no room for is gone from the rows, and so is its label. */}
        {refsWidth > 0 ? (
          <span className="shrink-0 overflow-clip px-1" style={{ width: refsWidth }} data-header-column="refs">
            {t(COLUMN_LABELS.refs)}
          </span>
        ) : null}
        {columns.graph && !horizontal ? (
          <span className="shrink-0 overflow-clip px-1" style={{ width: graphColumn }} data-header-column="graph">
            {t(COLUMN_LABELS.graph)}
          </span>
        ) : null}
        <span className="flex min-w-0 flex-1 items-center gap-2 overflow-clip ps-5">
          {HISTORY_COLUMNS.filter((column) => columns[column] && (column === 'hash' || column === 'safety' || (horizontal && column === 'graph'))).map(
            (column) => (
              <span key={column} className="shrink-0" data-header-column={column}>
                {t(COLUMN_LABELS[column])}
              </span>
            ),
          )}
          <span className="ms-auto min-w-0 truncate normal-case tracking-normal">
            {t({ id: 'historyPanel.columns.rightClickHint', defaultMessage: 'Right-click for columns' })}
          </span>
        </span>
        {(columns.author || columns.date) && (horizontal || !narrowList) ? (
          <span className={`flex shrink-0 text-right leading-3 ${horizontal ? 'gap-2 pe-2' : 'w-24 flex-col pe-2'}`}>
            {columns.author ? <span data-header-column="author">{t(COLUMN_LABELS.author)}</span> : null}
            {columns.date ? <span data-header-column="date">{t(COLUMN_LABELS.date)}</span> : null}
          </span>
        ) : null}
        <span className="shrink-0" style={{ width: listGutter }} />
        {minimap ? (
          <span className="shrink-0 overflow-clip text-center" style={{ width: minimapWidth }} data-header-column="timeline">
            {t(COLUMN_LABELS.timeline)}
          </span>
        ) : null}
      </div>
      {layoutOpen ? (
        <LayoutControls
          orientation={orientation}
          graphMinimum={horizontal ? Math.max(layout.height + 12, 120) : vertical.minimum}
          graphSize={horizontal ? stripHeight : vertical.full}
        />
      ) : null}
      {legendOpen ? <HistoryLegend /> : null}
      {columnMenuAt ? <ColumnMenu at={columnMenuAt} onClose={() => setColumnMenuAt(null)} /> : null}
      <div className="flex min-h-0 flex-1">
        {listBody}
        {minimap ? <TimeMinimap {...minimap} width={minimapWidth} onJump={(time) => void useHistory.getState().jumpToDate(time)} /> : null}
      </div>
    </div>
  );
}

export default HistoryPanel;
