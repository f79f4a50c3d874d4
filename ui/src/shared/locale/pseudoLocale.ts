// The pseudo-locale: every English text with accented vowels, doubled blanks and a run of bullets
// that grows it by about a third, wrapped in "[!! … !!]", so untranslated or clipped text stands
// out. Placeholder groups (a whole plural form included) are copied unchanged so the text still
// formats.
import type { MessageCatalogue } from '../messages';

const ACCENTED: Record<string, string> = { a: 'á', e: 'é', i: 'í', o: 'ó', u: 'ú', A: 'á', E: 'é', I: 'í', O: 'ó', U: 'ú' };

type Chunk = { kind: 'text' | 'group'; text: string };

/** Text segments and brace groups; a group runs to its matching "}" (an unmatched "{" to the end). */
export function splitPlaceholderGroups(text: string): Chunk[] {
  const chunks: Chunk[] = [];
  let segment = '';
  let index = 0;
  while (index < text.length) {
    if (text[index] !== '{') {
      segment += text[index];
      index += 1;
      continue;
    }
    let depth = 0;
    let end = index;
    for (; end < text.length; end += 1) {
      if (text[end] === '{') depth += 1;
      else if (text[end] === '}' && --depth === 0) break;
    }
    chunks.push({ kind: 'text', text: segment });
    segment = '';
    chunks.push({ kind: 'group', text: text.slice(index, end + 1) });
    index = end + 1;
  }
  chunks.push({ kind: 'text', text: segment });
  return chunks;
}

const characterCount = (text: string) => Array.from(text).length;

function pseudoSegment(segment: string): string {
  if (!segment) return '';
  const changed = Array.from(segment, (character) => ACCENTED[character] ?? character)
    .join('')
    .replace(/ /g, '  ');
  const bullets = Math.max(0, Math.ceil(1.35 * characterCount(segment)) - characterCount(changed));
  return changed + '•'.repeat(bullets);
}

export function pseudoLocalize(text: string): string {
  const body = splitPlaceholderGroups(text)
    .map((chunk) => (chunk.kind === 'group' ? chunk.text : pseudoSegment(chunk.text)))
    .join('');
  return `[!! ${body} !!]`;
}

/** The pseudo-locale catalogue: exactly the English ids, each text generated from English. */
export function pseudoCatalogue(english: MessageCatalogue): MessageCatalogue {
  return Object.fromEntries(Object.entries(english).map(([id, text]) => [id, pseudoLocalize(text)]));
}
