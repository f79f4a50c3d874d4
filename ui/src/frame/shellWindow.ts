// The window's own operations, which the desktop shell answers itself: the page has no system title
// bar, so it minimises, maximises, closes and drags the window through these. A refused or failed
// operation changes nothing and is not reported: the buttons simply stay usable.
import { sendCommand } from '../bridge/commands';

export const SHELL_MINIMIZE = 'shell:minimize';
export const SHELL_TOGGLE_MAXIMIZE = 'shell:toggle_maximize';
export const SHELL_CLOSE = 'shell:close';
export const SHELL_START_DRAGGING = 'shell:start_dragging';

/** Marks an element whose empty space drags the window; the shell's injected script reads it. */
export const DRAG_REGION_ATTRIBUTE = 'data-ostrel-drag-region';

export type WindowOperation = typeof SHELL_MINIMIZE | typeof SHELL_TOGGLE_MAXIMIZE | typeof SHELL_CLOSE | typeof SHELL_START_DRAGGING;

export async function runWindowOperation(operation: WindowOperation): Promise<void> {
  try {
    await sendCommand(operation);
  } catch {
    // Ignored on purpose: see the module note.
  }
}
