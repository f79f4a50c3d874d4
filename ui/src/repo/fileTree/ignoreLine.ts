// The ".gitignore" line that ignores exactly one path. Glob characters, a leading "#" or "!" and
// trailing blanks are escaped, and the line is anchored with "/" so a top-level "build.log" does
// not also ignore every "build.log" below it.

export function ignoreLineForPath(path: string, isDir: boolean): string {
  const clean = path.replace(/^\/+|\/+$/g, '');
  let escaped = clean.replace(/[\\*?[]/g, (character) => `\\${character}`).replace(/^[#!]/, (character) => `\\${character}`);
  const trailing = /( +)$/.exec(escaped);
  if (trailing) escaped = escaped.slice(0, -trailing[1].length) + trailing[1].replace(/ /g, '\\ ');
  return `/${escaped}${isDir ? '/' : ''}`;
}

/** The parent folder of a path, or '' for a top-level one. */
export function parentFolder(path: string): string {
  const index = path.replace(/\/+$/, '').lastIndexOf('/');
  return index > 0 ? path.slice(0, index) : '';
}
