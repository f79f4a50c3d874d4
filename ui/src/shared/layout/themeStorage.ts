// Writes the theme straight into storage, both under "ostrel.theme" and inside the layout record,
// so the page's first paint uses it even before the layout store persists.
import { LAYOUT_STORAGE_KEY, THEME_STORAGE_KEY, type ThemeId } from '../theme';
import { readStored, writeStored } from '../storage';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function writeStoredTheme(theme: ThemeId, storage: Storage | undefined): void {
  if (!storage) return;
  writeStored(THEME_STORAGE_KEY, theme, storage);
  const minimal = JSON.stringify({ state: { themeMode: theme }, version: 0 });
  const existing = readStored(LAYOUT_STORAGE_KEY, storage);
  if (existing === null) {
    writeStored(LAYOUT_STORAGE_KEY, minimal, storage);
    return;
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(existing);
  } catch {
    writeStored(LAYOUT_STORAGE_KEY, minimal, storage);
    return;
  }
  if (!isRecord(parsed)) {
    writeStored(LAYOUT_STORAGE_KEY, minimal, storage);
    return;
  }
  const updated = isRecord(parsed.state) ? { ...parsed, state: { ...parsed.state, themeMode: theme } } : { ...parsed, themeMode: theme };
  writeStored(LAYOUT_STORAGE_KEY, JSON.stringify(updated), storage);
}
