// The wait for a new listing's first entries: open from a subscription's start until they arrived
// (or it failed, or ended), so a page asked for meanwhile goes on from them instead of finding
// nothing to go on from.

export interface FirstEntriesGate {
  open(): void;
  settle(): void;
  /** Whether a subscription's first entries are still awaited. */
  isOpen(): boolean;
  /** Resolves once they arrived, or after `ms` at the latest (a listing without entries sends none). */
  wait(ms: number): Promise<void>;
}

export function createFirstEntriesGate(): FirstEntriesGate {
  let pending: { promise: Promise<void>; resolve: () => void } | undefined;
  return {
    open() {
      let resolve = () => {};
      const promise = new Promise<void>((done) => (resolve = done));
      pending = { promise, resolve };
    },
    settle() {
      pending?.resolve();
      pending = undefined;
    },
    isOpen: () => pending !== undefined,
    async wait(ms) {
      if (!pending) return;
      let timer: ReturnType<typeof setTimeout> | undefined;
      await Promise.race([pending.promise, new Promise<void>((resolve) => (timer = setTimeout(resolve, ms)))]);
      clearTimeout(timer);
    },
  };
}
