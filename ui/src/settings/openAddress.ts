// Opening addresses that came from settings or from a peer (a sign-in page, the guide): only https,
// or http to this machine, and only through the shell's opener (a new window without opener or
// referrer outside the desktop app). Anything else opens nothing.
import { isBridgeAvailable } from '../bridge/bridge';
import { sendCommand } from '../bridge/commands';

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);

export function isOpenableAddress(address: string): boolean {
  let url: URL;
  try {
    url = new URL(address.trim());
  } catch {
    return false;
  }
  if (url.username || url.password) return false;
  if (url.protocol === 'https:') return url.hostname !== '';
  return url.protocol === 'http:' && LOOPBACK_HOSTS.has(url.hostname);
}

export function refusedAddressMessage(address: string): string {
  return `Refused to open "${address}": only https addresses, or http addresses on this computer, are opened.`;
}

/** Opens the address or throws the reason it was not opened. */
export async function openAddress(address: string): Promise<void> {
  const trimmed = address.trim();
  if (!isOpenableAddress(trimmed)) throw new Error(refusedAddressMessage(address));
  if (isBridgeAvailable()) {
    await sendCommand('shell:open_url', { url: trimmed });
    return;
  }
  window.open(trimmed, '_blank', 'noopener,noreferrer');
}
