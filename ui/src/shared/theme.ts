// Theme ids and the rules that pick the theme at start: the stored layout record first, then the
// older plain "ostrel.theme" key, then the system preference.
import { readStored } from './storage';

export const THEME_IDS = ['light', 'dark', 'midnight', 'ocean', 'nord'] as const;
export type ThemeId = (typeof THEME_IDS)[number];

export const LAYOUT_STORAGE_KEY = 'ostrel-layout';
export const THEME_STORAGE_KEY = 'ostrel.theme';

export function isThemeId(value: unknown): value is ThemeId {
  return typeof value === 'string' && (THEME_IDS as readonly string[]).includes(value);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function themeFromLayoutRecord(text: string): ThemeId | undefined {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (!isRecord(parsed)) return undefined;
  if (isRecord(parsed.state) && isThemeId(parsed.state.themeMode)) return parsed.state.themeMode;
  if (isThemeId(parsed.themeMode)) return parsed.themeMode;
  return undefined;
}

export function readStoredTheme(storage: Storage | undefined): ThemeId | undefined {
  if (!storage) return undefined;
  const layout = readStored(LAYOUT_STORAGE_KEY, storage);
  if (layout !== null) {
    const fromLayout = themeFromLayoutRecord(layout);
    if (fromLayout) return fromLayout;
  }
  const plain = readStored(THEME_STORAGE_KEY, storage);
  return isThemeId(plain) ? plain : undefined;
}

export function getSystemTheme(): ThemeId {
  try {
    return typeof window !== 'undefined' && window.matchMedia?.('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
  } catch {
    return 'light';
  }
}

export function applyThemeToDocument(theme: ThemeId): void {
  if (typeof document === 'undefined') return;
  const root = document.documentElement;
  root.setAttribute('data-theme', theme);
  root.classList.toggle('dark', theme !== 'light');
}
