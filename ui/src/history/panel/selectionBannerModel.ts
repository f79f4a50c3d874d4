// What the selection banner says about the selected row: its place in the listing, the refs the
// filter matched, and the help line for the compare state it is in.
import type { MessageDescriptor } from 'react-intl';

/** The row's place as the list counts rows: in the whole listing, not the held window. */
export const selectionPosition = (leadingRows: number, selectedIndex: number, listedRows: number) => `${leadingRows + selectedIndex + 1} / ${listedRows}`;

/** The help line: the selection is the base, is measured against it, or the base is out of view. */
export function selectionHelp(selectedId: string, compareBaseId: string | null, measured: boolean): MessageDescriptor {
  if (selectedId === compareBaseId)
    return {
      id: 'historyPanel.selection.isCompareBaseHelp',
      defaultMessage: 'This commit is the compare base. Select another commit to inspect the range.',
    };
  if (measured)
    return {
      id: 'historyPanel.selection.comparingDirectionalHelp',
      defaultMessage: 'The inspector shows the changes between the compare base and this commit.',
    };
  if (compareBaseId)
    return {
      id: 'historyPanel.selection.comparingHelp',
      defaultMessage: 'Comparing against the compare base, which the current view does not show.',
    };
  return {
    id: 'historyPanel.selection.defaultHelp',
    defaultMessage: 'Press B to make this commit the compare base, or Shift-click another commit to compare.',
  };
}

/** "1 visible ref", "3 hidden refs": the refs of the selection that matched the filter. */
export function matchedRefsMessage(shown: 'visible' | 'hidden', count: number): MessageDescriptor {
  if (shown === 'visible')
    return count === 1
      ? { id: 'historyPanel.selection.visibleRefSingular', defaultMessage: '{count} visible ref' }
      : { id: 'historyPanel.selection.visibleRefPlural', defaultMessage: '{count} visible refs' };
  return count === 1
    ? { id: 'historyPanel.selection.hiddenRefSingular', defaultMessage: '{count} hidden ref' }
    : { id: 'historyPanel.selection.hiddenRefPlural', defaultMessage: '{count} hidden refs' };
}

/** Where "Latest" goes: the listing's start when the window lies below it, else the first shown row. */
export function latestTarget(windowStart: number, visibleIds: readonly string[]): { edge: 'start' } | { select: string } | null {
  if (windowStart > 0) return { edge: 'start' };
  return visibleIds.length > 0 ? { select: visibleIds[0] } : null;
}
