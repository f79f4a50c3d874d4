// Listening to the application's pushed events through the desktop bridge. Without a bridge
// nothing can arrive, so the remover does nothing.
import type { OstrelBridge } from './bridge';

export function listenAppEvent(event: string, handler: (payload: unknown) => void): () => void {
  const bridge = typeof window === 'undefined' ? undefined : (window.__OSTREL_BRIDGE__ as OstrelBridge | undefined);
  if (!bridge || typeof bridge.listen !== 'function') return () => {};
  return bridge.listen(event, handler);
}
