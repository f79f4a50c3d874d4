// The supported locales, how the interface picks one at start and how the choice is stored.
import { readStored, writeStored } from '../storage';

export interface LocaleInfo {
  code: string;
  englishName: string;
  nativeName: string;
  status: 'complete' | 'debug';
  direction: 'ltr' | 'rtl';
}

function locale(code: string, englishName: string, nativeName: string, direction: 'ltr' | 'rtl' = 'ltr'): LocaleInfo {
  return { code, englishName, nativeName, status: 'complete', direction };
}

export const SUPPORTED_LOCALES: readonly LocaleInfo[] = [
  locale('en', 'English', 'English'),
  locale('es', 'Spanish', 'Español'),
  locale('pt-BR', 'Portuguese (Brazil)', 'Português (Brasil)'),
  locale('fr', 'French', 'Français'),
  locale('de', 'German', 'Deutsch'),
  locale('ja', 'Japanese', '日本語'),
  locale('zh-CN', 'Chinese (Simplified)', '简体中文'),
  locale('ko', 'Korean', '한국어'),
  locale('it', 'Italian', 'Italiano'),
  locale('ar', 'Arabic', 'العربية', 'rtl'),
  locale('he', 'Hebrew', 'עברית', 'rtl'),
  { code: 'zz-pseudo', englishName: 'Pseudo-localization', nativeName: 'Pseudo-localization (Debug)', status: 'debug', direction: 'ltr' },
];

export const LOCALE_STORAGE_KEY = 'ostrel.locale';
export const DEFAULT_LOCALE = 'en';

export function matchSupportedLocale(candidate: string | null | undefined): string | undefined {
  if (!candidate) return undefined;
  const lowered = candidate.toLowerCase();
  return SUPPORTED_LOCALES.find((entry) => lowered.startsWith(entry.code.toLowerCase()))?.code;
}

export interface LocaleSources {
  search: string;
  storage: Storage | undefined;
  platformLanguage: string | undefined;
}

function pageLocaleSources(): LocaleSources {
  if (typeof window === 'undefined') return { search: '', storage: undefined, platformLanguage: undefined };
  let storage: Storage | undefined;
  try {
    storage = window.localStorage;
  } catch {
    storage = undefined;
  }
  return { search: window.location.search, storage, platformLanguage: window.navigator?.language };
}

export function detectInitialLocale(sources: LocaleSources = pageLocaleSources()): string {
  const fromAddress = matchSupportedLocale(new URLSearchParams(sources.search).get('locale'));
  if (fromAddress) return fromAddress;
  const stored = matchSupportedLocale(readStored(LOCALE_STORAGE_KEY, sources.storage));
  if (stored) return stored;
  return matchSupportedLocale(sources.platformLanguage || DEFAULT_LOCALE) ?? DEFAULT_LOCALE;
}

/** Stores the chosen locale (unmatched codes fall back to English) and returns the stored code. */
export function persistLocale(code: string, storage: Storage | undefined = pageLocaleSources().storage): string {
  const matched = matchSupportedLocale(code) ?? DEFAULT_LOCALE;
  writeStored(LOCALE_STORAGE_KEY, matched, storage);
  return matched;
}

export function isRtlLocale(code: string): boolean {
  return SUPPORTED_LOCALES.some((entry) => entry.code === code && entry.direction === 'rtl');
}

/** Gives the page the language of the texts it shows (for fonts, speech and hyphenation) and the direction of the locale. */
export function applyLocaleToDocument(root: HTMLElement, textLocale: string, directionLocale: string): void {
  root.lang = textLocale;
  root.dir = isRtlLocale(directionLocale) ? 'rtl' : 'ltr';
}
