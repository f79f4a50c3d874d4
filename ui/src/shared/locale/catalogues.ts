// Loading message catalogues: English as the base, the chosen locale's catalogue over it (loaded
// only when in use), then the catalogues of interface plug-ins.
// Values from translations and plug-ins are anyone's data: only texts that parse as ICU messages
// are kept, so a broken value never blanks or garbles a label; English (else the default, else
// the id) shows instead and the failure is logged once per id.
import { createIntl, createIntlCache } from 'react-intl';
import type { MessageCatalogue } from '../messages';
import english from './messages/en.json';
import { shapeOf } from './messageShape';

const translationLoaders: Record<string, () => Promise<{ default: MessageCatalogue }>> = {
  es: () => import('./messages/es.json'),
  'pt-BR': () => import('./messages/pt-BR.json'),
  fr: () => import('./messages/fr.json'),
  de: () => import('./messages/de.json'),
  ja: () => import('./messages/ja.json'),
  'zh-CN': () => import('./messages/zh-CN.json'),
  ko: () => import('./messages/ko.json'),
  it: () => import('./messages/it.json'),
  ar: () => import('./messages/ar.json'),
  he: () => import('./messages/he.json'),
  'zz-pseudo': () => import('virtual:zz-pseudo-catalogue'),
};

export const ENGLISH_CATALOGUE: MessageCatalogue = english;

export type CatalogueLoader = (code: string) => Promise<MessageCatalogue>;

async function loadTranslation(code: string): Promise<MessageCatalogue> {
  const loader = translationLoaders[code];
  return loader ? (await loader()).default : {};
}

const parsing = createIntl({ locale: 'en', messages: {}, onError: () => {} }, createIntlCache());

function knownTag(locale: string): string {
  try {
    return Intl.getCanonicalLocales(locale)[0] ?? 'en';
  } catch {
    return 'en';
  }
}

/** Parses a message text as ICU for the locale; throws the parser's error. */
export function parseMessage(text: string, locale: string) {
  return parsing.formatters.getMessageFormat(text, knownTag(locale)).getAst();
}

const reportedIds = new Set<string>();

function reportOnce(id: string, problem: string): void {
  if (reportedIds.has(id)) return;
  reportedIds.add(id);
  console.error(`Message "${id}" ${problem}; showing the fallback text`);
}

/** Logs a formatting failure of the message layer once per message id. */
export function reportMessageError(error: { message?: string; descriptor?: { id?: unknown } }): void {
  const id = typeof error.descriptor?.id === 'string' ? error.descriptor.id : String(error.message);
  reportOnce(id, `could not be formatted (${error.message})`);
}

function placeholdersOf(text: string, locale: string): Set<string> | undefined {
  try {
    return shapeOf(parseMessage(text, locale)).placeholders;
  } catch {
    return undefined;
  }
}

/**
 * The entries of a catalogue that are texts parsing as ICU messages and, where English has the id,
 * use only placeholders the English text has (the screens pass no others); the rest is dropped.
 */
export function usableEntries(catalogue: unknown, locale: string, reference: MessageCatalogue = ENGLISH_CATALOGUE): MessageCatalogue {
  if (typeof catalogue !== 'object' || catalogue === null || Array.isArray(catalogue)) return {};
  const kept: MessageCatalogue = {};
  for (const [id, text] of Object.entries(catalogue)) {
    if (typeof text !== 'string') {
      reportOnce(id, 'is not text');
      continue;
    }
    const placeholders = placeholdersOf(text, locale);
    if (!placeholders) {
      reportOnce(id, 'does not parse');
      continue;
    }
    const known = Object.hasOwn(reference, id) ? placeholdersOf(reference[id], 'en') : undefined;
    if (known && [...placeholders].some((name) => !known.has(name))) {
      reportOnce(id, 'uses placeholders the English text does not have');
      continue;
    }
    kept[id] = text;
  }
  return kept;
}

export async function loadLocaleMessages(code: string, load: CatalogueLoader = loadTranslation): Promise<MessageCatalogue> {
  if (code === 'en') return { ...ENGLISH_CATALOGUE };
  return { ...ENGLISH_CATALOGUE, ...usableEntries(await load(code), code) };
}

export interface UiPlugin {
  id: string;
  messages?: Record<string, MessageCatalogue>;
  assetsBaseUrl?: string;
}

declare global {
  interface Window {
    __OSTREL_PLUGINS__?: unknown;
  }
}

/** The page's plug-in descriptors; anything but an array counts as none. */
export function getUiPlugins(): UiPlugin[] {
  const plugins = typeof window === 'undefined' ? undefined : window.__OSTREL_PLUGINS__;
  return Array.isArray(plugins) ? (plugins as UiPlugin[]) : [];
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

function namespaced(pluginId: string, catalogue: MessageCatalogue): MessageCatalogue {
  return Object.fromEntries(Object.entries(catalogue).map(([key, text]) => [key.includes('.') ? key : `plugin.${pluginId}.${key}`, text]));
}

async function fetchCatalogue(address: string): Promise<MessageCatalogue | undefined> {
  try {
    const response = await fetch(address, { cache: 'no-store' });
    if (!response.ok) return undefined;
    const parsed: unknown = await response.json();
    return typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed) ? (parsed as MessageCatalogue) : undefined;
  } catch {
    return undefined;
  }
}

export async function loadPluginMessages(plugin: UiPlugin, code: string): Promise<MessageCatalogue | undefined> {
  if (!isRecord(plugin) || typeof plugin.id !== 'string' || !plugin.id) return undefined;
  const messages: Record<string, unknown> = isRecord(plugin.messages) ? plugin.messages : {};
  const inline = [code, code.toLowerCase(), code.replace(/_/g, '-'), 'en'].map((key) => messages[key]).find(isRecord);
  if (inline) return namespaced(plugin.id, usableEntries(inline, code));
  const addresses: string[] = [];
  if (typeof plugin.assetsBaseUrl === 'string' && plugin.assetsBaseUrl) {
    addresses.push(`${plugin.assetsBaseUrl}/locales/${code}.json`, `${plugin.assetsBaseUrl}/locales/en.json`);
  }
  addresses.push(`/plugins/${plugin.id}/locales/${code}.json`, `/plugins/${plugin.id}/locales/en.json`);
  for (const address of addresses) {
    const found = await fetchCatalogue(address);
    if (found) return namespaced(plugin.id, usableEntries(found, code));
  }
  return undefined;
}

/** English, the locale's catalogue, then each plug-in's catalogue in order (a later one wins). */
export async function buildCatalogue(
  code: string,
  plugins: readonly UiPlugin[] = getUiPlugins(),
  load: CatalogueLoader = loadTranslation,
): Promise<MessageCatalogue> {
  const base = await loadLocaleMessages(code, load);
  const pluginCatalogues = await Promise.all(plugins.map((plugin) => loadPluginMessages(plugin, code)));
  return Object.assign(base, ...pluginCatalogues.filter((catalogue) => catalogue !== undefined));
}
