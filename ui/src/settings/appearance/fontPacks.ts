// Optional font packs for scripts the default font stack may not cover. The page's policy admits
// fonts only from the page itself, so a pack names faces installed on the system (local()
// sources) and counts as installed only once the browser has actually loaded its face.
import type { MessageDescriptor } from 'react-intl';
import { readStored, writeStored } from '../../shared/storage';

export const FONT_PACKS_STORAGE_KEY = 'ostrel.fontPacks';

export type FontPackId = 'cjk' | 'emoji';

export interface FontPack {
  id: FontPackId;
  label: MessageDescriptor;
  description: MessageDescriptor;
  attribute: string;
  family: string;
  /** Names of the system faces the family stands for, as local() sources. */
  localFaces: readonly string[];
  /** A character the face must cover, so the browser has a reason to load it. */
  sample: string;
}

export const FONT_PACKS: readonly FontPack[] = [
  {
    id: 'cjk',
    label: { id: 'app.fontPacks.cjk', defaultMessage: 'Chinese, Japanese and Korean' },
    description: { id: 'app.fontPacks.cjk.description', defaultMessage: 'Uses the system Noto Sans CJK font for Han, Kana and Hangul text.' },
    attribute: 'data-font-pack-cjk',
    family: 'AureaCJK',
    localFaces: ['Noto Sans CJK SC', 'Noto Sans CJK SC Regular', 'NotoSansCJKsc-Regular', 'Noto Sans SC'],
    sample: '汉字',
  },
  {
    id: 'emoji',
    label: { id: 'app.fontPacks.emoji', defaultMessage: 'Colour emoji' },
    description: { id: 'app.fontPacks.emoji.description', defaultMessage: 'Uses the system Noto Color Emoji font for emoji in names and messages.' },
    attribute: 'data-font-pack-emoji',
    family: 'AureaEmoji',
    localFaces: ['Noto Color Emoji', 'NotoColorEmoji'],
    sample: '😀',
  },
];

export type FontPackMarks = Record<FontPackId, boolean>;

export const NO_PACKS: FontPackMarks = { cjk: false, emoji: false };

export const styleElementId = (id: FontPackId) => `font-pack-style-${id}`;

/** The stored packs; anything unreadable means none. */
export function readStoredPacks(storage: Storage | undefined): FontPackMarks {
  let text: string | null;
  try {
    text = readStored(FONT_PACKS_STORAGE_KEY, storage);
  } catch {
    return { ...NO_PACKS };
  }
  if (!text) return { ...NO_PACKS };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { ...NO_PACKS };
  }
  if (!Array.isArray(parsed)) return { ...NO_PACKS };
  return { cjk: parsed.includes('cjk'), emoji: parsed.includes('emoji') };
}

export function storePacks(marks: FontPackMarks, storage: Storage | undefined): void {
  const ids = FONT_PACKS.filter((pack) => marks[pack.id]).map((pack) => pack.id);
  if (!writeStored(FONT_PACKS_STORAGE_KEY, JSON.stringify(ids), storage)) throw new Error('the font pack list could not be stored');
}

export function fontFaceRule(pack: FontPack): string {
  const sources = pack.localFaces.map((face) => `local("${face}")`).join(', ');
  return `@font-face { font-family: "${pack.family}"; font-style: normal; font-weight: 400; font-display: swap; src: ${sources}; }`;
}

/** Writes the pack's one style element (created once, its text replaced later) and marks the root. */
export function applyPack(pack: FontPack, doc: Document = document): void {
  let style = doc.getElementById(styleElementId(pack.id));
  if (!style) {
    style = doc.createElement('style');
    style.id = styleElementId(pack.id);
    doc.head.appendChild(style);
  }
  style.textContent = fontFaceRule(pack);
  doc.documentElement.setAttribute(pack.attribute, 'installed');
}

export function removePack(pack: FontPack, doc: Document = document): void {
  doc.getElementById(styleElementId(pack.id))?.remove();
  doc.documentElement.removeAttribute(pack.attribute);
}

/** True when the browser loaded the pack's face; false when no system face answered. */
export type FaceLoader = (pack: FontPack) => Promise<boolean>;

export const loadFaceWithBrowser: FaceLoader = async (pack) => {
  const fonts = typeof document === 'undefined' ? undefined : document.fonts;
  if (!fonts || typeof fonts.load !== 'function') return false;
  const faces = await fonts.load(`400 16px "${pack.family}"`, pack.sample);
  return faces.some((face) => face.family.replace(/"/g, '') === pack.family && face.status === 'loaded');
};

export function faceMissingMessage(pack: FontPack): string {
  return `the ${pack.family} face did not load because no system font "${pack.localFaces[0]}" is installed`;
}

/** Installs a pack: applied, confirmed by the browser, then stored. Nothing stays behind on failure. */
export async function installPack(
  pack: FontPack,
  marks: FontPackMarks,
  deps: { doc?: Document; storage: Storage | undefined; loadFace: FaceLoader },
): Promise<FontPackMarks> {
  const doc = deps.doc ?? document;
  applyPack(pack, doc);
  let loaded = false;
  try {
    loaded = await deps.loadFace(pack);
  } catch {
    loaded = false;
  }
  if (!loaded) {
    removePack(pack, doc);
    throw new Error(faceMissingMessage(pack));
  }
  const next = { ...marks, [pack.id]: true };
  storePacks(next, deps.storage);
  return next;
}

export function uninstallPack(pack: FontPack, marks: FontPackMarks, deps: { doc?: Document; storage: Storage | undefined }): FontPackMarks {
  removePack(pack, deps.doc ?? document);
  const next = { ...marks, [pack.id]: false };
  storePacks(next, deps.storage);
  return next;
}

/** Applies the stored packs at mount; a stored pack whose face no longer loads is shown as missing. */
export async function restorePacks(deps: { doc?: Document; storage: Storage | undefined; loadFace: FaceLoader }): Promise<FontPackMarks> {
  const doc = deps.doc ?? document;
  const stored = readStoredPacks(deps.storage);
  const marks = { ...NO_PACKS };
  for (const pack of FONT_PACKS) {
    if (!stored[pack.id]) {
      removePack(pack, doc);
      continue;
    }
    applyPack(pack, doc);
    let loaded = false;
    try {
      loaded = await deps.loadFace(pack);
    } catch {
      loaded = false;
    }
    if (loaded) marks[pack.id] = true;
    else removePack(pack, doc);
  }
  return marks;
}
