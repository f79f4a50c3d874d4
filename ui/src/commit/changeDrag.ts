// Moving changes between the staged and unstaged sections by dragging. A drop acts only on paths
// that are changes of the section the drag came from, so text dragged in from elsewhere, or a
// payload naming other files, stages nothing.
export const CHANGE_DRAG_TYPES = ['application/x-ostrel-change', 'application/json', 'text/plain'] as const;
export const POINTER_DRAG_THRESHOLD_PX = 6;

export type Section = 'staged' | 'unstaged';

export interface ChangeDragPayload {
  paths: string[];
  isStaged: boolean;
}

export function readChangeDragPayload(raw: unknown): ChangeDragPayload | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const record = raw as Record<string, unknown>;
  if (typeof record.isStaged !== 'boolean') return null;
  const listed = Array.isArray(record.paths) ? record.paths : typeof record.path === 'string' ? [record.path] : [];
  const paths = listed.filter((path): path is string => typeof path === 'string' && path.length > 0);
  return paths.length > 0 ? { paths, isStaged: record.isStaged } : null;
}

/** The payload of a drop: the first data type that parses, else the copy our own drag kept. */
export function payloadFromTransfer(getData: (type: string) => string, inMemory: ChangeDragPayload | null): ChangeDragPayload | null {
  for (const type of CHANGE_DRAG_TYPES) {
    const text = getData(type);
    if (!text) continue;
    try {
      const payload = readChangeDragPayload(JSON.parse(text));
      if (payload) return payload;
    } catch {
      // Not ours: plain text from another program.
    }
  }
  return inMemory;
}

export interface DropChange {
  path: string;
  staged: boolean;
}

/** What a drop on `target` does: stage or unstage the payload's paths, or nothing. */
export function dropAction(payload: ChangeDragPayload | null, target: Section, changes: DropChange[]): { action: 'stage' | 'unstage'; paths: string[] } | null {
  if (!payload) return null;
  if (payload.isStaged === (target === 'staged')) return null;
  const fromSection = new Set(changes.filter((change) => change.staged === payload.isStaged).map((change) => change.path));
  if (!payload.paths.every((path) => fromSection.has(path))) return null;
  return { action: target === 'staged' ? 'stage' : 'unstage', paths: [...new Set(payload.paths)] };
}

export const pointerDragStarted = (dx: number, dy: number) => Math.hypot(dx, dy) >= POINTER_DRAG_THRESHOLD_PX;
