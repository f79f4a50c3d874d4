// A scripted stand-in for the desktop window's bridge: replies and rejections by command name,
// and every call recorded.
import type { OstrelBridge } from '../../src/bridge/bridge';

export interface FakeBridge {
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  reply(name: string, handler: (args: Record<string, unknown>) => unknown): void;
  emit(event: string, payload: unknown): void;
}

export function installFakeBridge(): FakeBridge {
  const handlers = new Map<string, (args: Record<string, unknown>) => unknown>();
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const calls: FakeBridge['calls'] = [];
  const bridge: OstrelBridge = {
    invoke(name, args) {
      calls.push({ name, args });
      const handler = handlers.get(name);
      if (!handler) return Promise.reject({ code: 'Unimplemented', message: `Command ${name} not found`, reason: null });
      try {
        return Promise.resolve(handler(args));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
  };
  window.__OSTREL_BRIDGE__ = bridge;
  return {
    calls,
    reply: (name, handler) => handlers.set(name, handler),
    emit: (event, payload) => listeners.get(event)?.forEach((handler) => handler(payload)),
  };
}
