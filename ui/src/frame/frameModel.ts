// The frame's decisions as plain functions: the modes and their order, side panel resizing, which
// presses drag the window, where the webview's own context menu may show, the conflict banner and
// the agent indicator.
import type { AgentSession, AuditEvent, SessionStatus } from '../agents';

export const FRAME_MODES = [
  { id: 'code', position: 'top' },
  { id: 'review', position: 'top' },
  { id: 'ops', position: 'top' },
  { id: 'security', position: 'top' },
  { id: 'fleet', position: 'bottom' },
  { id: 'settings', position: 'bottom' },
] as const;

export type FrameModeId = (typeof FRAME_MODES)[number]['id'];

export const SETTINGS_SECTIONS = ['general', 'appearance', 'integrations', 'ai', 'agents', 'about'] as const;

export const SIDE_PANEL_MIN_WIDTH = 200;
export const SIDE_PANEL_MAX_WIDTH = 600;

/** The side panel width while its handle is dragged: start width plus the distance, clamped. */
export function resizedSidePanelWidth(startWidth: number, startX: number, currentX: number): number {
  const width = startWidth + (currentX - startX);
  return Math.min(SIDE_PANEL_MAX_WIDTH, Math.max(SIDE_PANEL_MIN_WIDTH, Math.round(width)));
}

// Tabs too: pressing one selects it and must not move the window.
const INTERACTIVE = 'button, input, textarea, select, a, [role="button"], [role="menu"], [role="tab"], [data-no-drag]';

/** Whether a primary press on this element of the top bar starts dragging the window. */
export function pressStartsWindowDrag(target: Element | null, button: number): boolean {
  if (button !== 0 || !target) return false;
  return target.closest(INTERACTIVE) === null;
}

/** Whether the webview's own context menu may show here: only over editable text. */
export function allowsNativeContextMenu(target: Element | null): boolean {
  if (!target) return false;
  return target.closest('input, textarea') !== null || insideEditableContent(target);
}

function insideEditableContent(target: Element): boolean {
  const editable = target.closest('[contenteditable]');
  return editable !== null && editable.getAttribute('contenteditable') !== 'false';
}

/** Whether a key event comes from a field that takes typed text. */
export function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return target.closest('input, textarea, select') !== null || insideEditableContent(target);
}

export interface ConflictBannerInput {
  openRepoId: string | null;
  workspace: { isMergeActive: boolean; repoId: string | null; operation: string; conflicts: readonly unknown[] };
  status: { repoId: string | null; changes: ReadonlyArray<{ path: string; conflicted?: boolean }> };
}

export interface ConflictBanner {
  count: number;
  operation: string | null;
}

/** The active conflict banner, or null when it is not shown. A null operation means the default name. */
export function conflictBanner({ openRepoId, workspace, status }: ConflictBannerInput): ConflictBanner | null {
  if (!openRepoId || !workspace.isMergeActive || workspace.repoId !== openRepoId) return null;
  const statusPaths = status.repoId === openRepoId ? new Set(status.changes.filter((change) => change.conflicted).map((change) => change.path)).size : 0;
  const count = Math.max(workspace.conflicts.length, statusPaths);
  return { count, operation: workspace.operation && workspace.operation !== 'none' ? workspace.operation : null };
}

export const RECENT_AUDIT_MS = 300_000;

/** The newest audit event from the read-only sidecar that is at most five minutes old. */
export function recentSidecarAudit(events: readonly AuditEvent[], now: number): AuditEvent | undefined {
  let newest: AuditEvent | undefined;
  for (const event of events) {
    if (event.sidecarReadOnly !== true) continue;
    if (now - event.timestamp > RECENT_AUDIT_MS) continue;
    if (!newest || event.timestamp > newest.timestamp) newest = event;
  }
  return newest;
}

export interface AgentIndicator {
  /** "audit" only when nothing but a recent audit shows it; else the running session count. */
  badge: 'count' | 'audit';
  running: AgentSession[];
  tooltip: 'sessions' | 'audit' | 'runtime';
  audit?: AuditEvent;
}

export function agentIndicator(sessions: readonly AgentSession[], serverStatus: SessionStatus, audit: AuditEvent | undefined): AgentIndicator | null {
  const running = sessions.filter((session) => session.status === 'running');
  if (running.length === 0 && serverStatus !== 'running' && !audit) return null;
  const badge = running.length === 0 && serverStatus !== 'running' ? 'audit' : 'count';
  const tooltip = running.length > 0 ? 'sessions' : audit ? 'audit' : 'runtime';
  return { badge, running, tooltip, ...(audit ? { audit } : {}) };
}
