// Loading message catalogues: English as the base, the chosen locale's catalogue over it (loaded
// only when in use), then the catalogues of interface plug-ins.
import type { MessageCatalogue } from '../shared/messages';
import english from './messages/en.json';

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
  'zz-pseudo': () => import('./messages/zz-pseudo.json'),
};

export const ENGLISH_CATALOGUE: MessageCatalogue = english;

export type CatalogueLoader = (code: string) => Promise<MessageCatalogue>;

async function loadTranslation(code: string): Promise<MessageCatalogue> {
  const loader = translationLoaders[code];
  return loader ? (await loader()).default : {};
}

export async function loadLocaleMessages(code: string, load: CatalogueLoader = loadTranslation): Promise<MessageCatalogue> {
  if (code === 'en') return { ...ENGLISH_CATALOGUE };
  return { ...ENGLISH_CATALOGUE, ...(await load(code)) };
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

export function getUiPlugins(): UiPlugin[] {
  const plugins = typeof window === 'undefined' ? undefined : window.__OSTREL_PLUGINS__;
  return Array.isArray(plugins) ? (plugins as UiPlugin[]) : [];
}

function namespaced(pluginId: string, catalogue: MessageCatalogue): MessageCatalogue {
  return Object.fromEntries(
    Object.entries(catalogue).map(([key, text]) => [key.includes('.') ? key : `plugin.${pluginId}.${key}`, text]),
  );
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
  const messages = plugin.messages;
  const inline =
    messages?.[code] ?? messages?.[code.toLowerCase()] ?? messages?.[code.replace(/_/g, '-')] ?? messages?.en;
  if (inline) return namespaced(plugin.id, inline);
  const addresses: string[] = [];
  if (plugin.assetsBaseUrl) {
    addresses.push(`${plugin.assetsBaseUrl}/locales/${code}.json`, `${plugin.assetsBaseUrl}/locales/en.json`);
  }
  addresses.push(`/plugins/${plugin.id}/locales/${code}.json`, `/plugins/${plugin.id}/locales/en.json`);
  for (const address of addresses) {
    const found = await fetchCatalogue(address);
    if (found) return namespaced(plugin.id, found);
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
