// Text to the system clipboard. A page without clipboard access fails with a reason, so the caller
// can say so, rather than doing nothing.
export async function writeClipboard(text: string): Promise<void> {
  if (!navigator.clipboard) throw new Error('Clipboard is unavailable.');
  await navigator.clipboard.writeText(text);
}
