// How the palette's list matches what is typed: word by word, in any order, each typed word a
// part of the item's texts (title, hint) in any case. Words that start a word of the item rank first.

const SEPARATORS = /[\s\-_/:.,;()[\]{}|…]+/u;

export function paletteMatch(search: string, texts: readonly string[]): number {
  const words = search.toLocaleLowerCase().split(/\s+/u).filter(Boolean);
  if (words.length === 0) return 1;
  const haystack = texts.join(' ').toLocaleLowerCase();
  const tokens = haystack.split(SEPARATORS).filter(Boolean);
  let score = 0;
  for (const word of words) {
    if (!haystack.includes(word)) return 0;
    score += tokens.some((token) => token.startsWith(word)) ? 2 : 1;
  }
  return score / (2 * words.length);
}
