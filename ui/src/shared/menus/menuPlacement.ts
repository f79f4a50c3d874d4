// Where a context menu goes so that it stays inside the window. The "clamped" variant is the
// remote menu's rule; "pinned" adds the second rule of the worktree, submodule and file menus:
// a menu still past the bottom (or, for worktrees, the right edge) sits 10 px inside it.

export const MENU_MARGIN = 10;

export interface MenuPlacementInput {
  x: number;
  y: number;
  width: number;
  height: number;
  viewportWidth: number;
  viewportHeight: number;
  /** Pin to 10 px inside the bottom when moving up is not enough. */
  pinBottom?: boolean;
  /** The same for the right edge (worktree menu). */
  pinRight?: boolean;
}

export function placeMenu(input: MenuPlacementInput): { left: number; top: number } {
  const { x, y, width, height, viewportWidth, viewportHeight } = input;
  let top = y;
  if (top + height > viewportHeight) top = Math.max(MENU_MARGIN, top - height);
  if (input.pinBottom && top + height > viewportHeight) top = viewportHeight - height - MENU_MARGIN;
  let left = x;
  if (left + width > viewportWidth) left = Math.max(MENU_MARGIN, left - width);
  if (input.pinRight && left + width > viewportWidth) left = viewportWidth - width - MENU_MARGIN;
  return { left, top };
}
