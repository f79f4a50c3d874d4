// Watches for the desktop bridge: tested at once, then every 300 ms at most 40 times (12 s). The
// flag can turn true during that time and never back.
import { useEffect, useState } from 'react';
import { isBridgeAvailable } from '../../bridge/bridge';

export const BRIDGE_PROBE_INTERVAL_MS = 300;
export const BRIDGE_PROBE_ATTEMPTS = 40;

export function useBridgeProbe(): boolean {
  const [available, setAvailable] = useState(isBridgeAvailable);
  useEffect(() => {
    if (available) return undefined;
    let attempts = 0;
    const timer = setInterval(() => {
      attempts += 1;
      if (isBridgeAvailable()) {
        setAvailable(true);
        clearInterval(timer);
      } else if (attempts >= BRIDGE_PROBE_ATTEMPTS) {
        clearInterval(timer);
      }
    }, BRIDGE_PROBE_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [available]);
  return available;
}
