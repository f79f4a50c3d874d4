// The banners over the history list: the guide, the toolbar, the filter, the compare base and the
// selection, an inline failure, the worktrees and the safety timeline. They scroll within part of
// the panel, so a narrow panel still shows its list.
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { CompareBanner } from './CompareBanner';
import { HistoryErrorView } from './HistoryFailure';
import { HistoryFilterBar } from './HistoryFilterBar';
import { HistoryGuide } from './HistoryGuide';
import { HistoryToolbar } from './HistoryToolbar';
import type { useHistoryPopovers } from './historyPanelHooks';
import { SafetyTimeline } from './SafetyTimeline';
import { SelectionBanner } from './SelectionBanner';
import type { useHistoryJumps } from './useHistoryJumps';
import type { usePanelActions } from './usePanelActions';
import type { usePanelKeys } from './usePanelKeys';
import type { useSelectionFocus } from './useListFollow';
import type { useVisibleHistory } from './useVisibleHistory';
import { WorktreeStrip } from './WorktreeStrip';

export interface HistoryBannersProps {
  view: ReturnType<typeof useVisibleHistory>;
  focus: ReturnType<typeof useSelectionFocus>;
  popovers: ReturnType<typeof useHistoryPopovers>;
  actions: ReturnType<typeof usePanelActions>;
  keys: ReturnType<typeof usePanelKeys>;
  total: number;
  leadingRows: number;
  listedRows: number;
  /** The failure of a later page, shown under the loaded history. */
  inlineError: string | null;
  select: ReturnType<typeof useHistoryJumps>['select'];
  jump: ReturnType<typeof useHistoryJumps>['jump'];
}

export function HistoryBanners({ view, focus, popovers, actions, keys, total, leadingRows, listedRows, inlineError, select, jump }: HistoryBannersProps) {
  const safetyOpen = useLayoutStore((s) => s.historySafetyTimelineOpen);
  const { distance, selectedIndex, selectedEntry } = focus;
  return (
    <div ref={focus.bannersRef} className="flex max-h-[45%] shrink-0 flex-wrap items-center gap-2 overflow-y-auto border-b border-border px-3 py-2 text-xs">
      <HistoryGuide />
      <HistoryToolbar
        stack={view.stack}
        popovers={popovers}
        focusedStack={view.focusedStack}
        shown={view.visible.length}
        textShown={view.textVisible.length}
        onToggleStackFocus={actions.toggleStackFocus}
      />
      <HistoryFilterBar
        filter={view.filter}
        setFilter={view.setFilter}
        filterInput={view.filterInput}
        onKeyDown={keys.onFilterKeyDown}
        active={view.filterActive}
        shown={view.visible.length}
        total={total}
        selectedIndex={selectedIndex}
        onStep={keys.stepThroughMatches}
      />
      <CompareBanner visibleIds={view.visibleIds} distance={distance} onGoTo={jump} onSwap={actions.swapCompareBase} />
      {selectedEntry ? (
        <SelectionBanner
          bannerRef={focus.selectionBannerRef}
          entry={selectedEntry}
          selectedIndex={selectedIndex}
          leadingRows={leadingRows}
          listedRows={listedRows}
          distance={distance}
          reasons={focus.reasons}
          visibleIds={view.visibleIds}
          onSelect={(id) => select(id, 'smooth')}
        />
      ) : null}
      {inlineError !== null ? <HistoryErrorView error={inlineError} inline /> : null}
      <WorktreeStrip />
      {safetyOpen ? <SafetyTimeline onClose={() => useLayoutStore.getState().actions.setHistorySafetyTimelineOpen(false)} /> : null}
    </div>
  );
}
