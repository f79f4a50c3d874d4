// The one way from the page into the application: the desktop window injects
// window.__OSTREL_BRIDGE__ with invoke(name, args) -> promise and listen(event, handler) -> remover.
// Every failed command rejects with {code, message, reason}, which callCommand hands on as a
// CommandError.
import { useCommandLogStore } from './commandLog';

export const BRIDGE_GLOBAL_NAME = '__OSTREL_BRIDGE__';
export const BRIDGE_UNAVAILABLE_MESSAGE = 'The Ostrel desktop bridge is not available, so this command could not reach the application.';

export interface OstrelBridge {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    __OSTREL_BRIDGE__?: OstrelBridge;
  }
}

/** Whether the desktop window has injected a bridge at all (a test page may inject a partial one). */
export function hasBridge(): boolean {
  return typeof window !== 'undefined' && Boolean(window.__OSTREL_BRIDGE__);
}

/** The injected bridge itself, for the stores that stream replies without the command log. */
export function pageBridge(): OstrelBridge {
  const bridge = typeof window === 'undefined' ? undefined : window.__OSTREL_BRIDGE__;
  if (!bridge) throw new Error(BRIDGE_UNAVAILABLE_MESSAGE);
  return bridge;
}

export function isBridgeAvailable(): boolean {
  try {
    return typeof window !== 'undefined' && typeof window.__OSTREL_BRIDGE__?.invoke === 'function';
  } catch {
    return false;
  }
}

function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (typeof error === 'object' && error !== null && 'message' in error) {
    const message = (error as { message: unknown }).message;
    return typeof message === 'string' ? message : '';
  }
  return '';
}

export function isBridgeUnavailableError(error: unknown): boolean {
  const text = errorText(error);
  if (!text) return false;
  return (
    text.includes(BRIDGE_UNAVAILABLE_MESSAGE) || text.includes(BRIDGE_GLOBAL_NAME) || text.includes("reading 'invoke'") || text.includes('reading "invoke"')
  );
}

/** A failed command: the status code's name, the text to show, the core's reason. */
export class CommandError extends Error {
  readonly code: string;
  readonly reason: string | null;
  constructor(code: string, message: string, reason: string | null) {
    super(message);
    this.name = 'CommandError';
    this.code = code;
    this.reason = reason;
  }
  /** The message alone: callers that show String(error) show what the service said. */
  override toString(): string {
    return this.message;
  }
}

/** The failure object the application rejects with, as a CommandError; anything else unchanged. */
export function commandFailure(error: unknown): unknown {
  if (error instanceof CommandError || typeof error !== 'object' || error === null || error instanceof Error) return error;
  const { code, message, reason } = error as Record<string, unknown>;
  if (typeof code !== 'string' || typeof message !== 'string') return error;
  return new CommandError(code, message, typeof reason === 'string' ? reason : null);
}

/** The code and reason of a failure, when it came from the application. */
export function failureParts(error: unknown): { code?: string; reason?: string } {
  const failure = commandFailure(error);
  if (!(failure instanceof CommandError)) return {};
  return { code: failure.code, ...(failure.reason ? { reason: failure.reason } : {}) };
}

export async function callCommand<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  const log = useCommandLogStore.getState();
  const entryId = log.recordStart(command, args);
  try {
    if (typeof window === 'undefined') throw new Error(BRIDGE_UNAVAILABLE_MESSAGE);
    // A missing bridge fails here with "... (reading 'invoke')", which is recognised below.
    const bridge = window.__OSTREL_BRIDGE__ as OstrelBridge;
    const result = (await bridge.invoke(command, args ?? {})) as T;
    log.recordFinish(entryId, 'success');
    return result;
  } catch (raw) {
    const error = commandFailure(raw);
    log.recordFinish(entryId, 'error', error);
    if (isBridgeUnavailableError(error)) throw new Error(BRIDGE_UNAVAILABLE_MESSAGE);
    throw error;
  }
}
