/** The page's own context menu stays away from a stage, except where text is edited. */
export function suppressPageMenu(event: { target: EventTarget | null; preventDefault(): void }) {
  const target = event.target instanceof Element ? event.target : null;
  if (target?.closest('input, textarea, [contenteditable=""], [contenteditable="true"]')) return;
  event.preventDefault();
}
