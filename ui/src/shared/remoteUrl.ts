// A remote URL as the interface shows it: without its user-info, which often holds a token. Every
// view that prints a remote's URL goes through this one function.

/** The URL with any "user[:secret]@" part of its authority removed; other forms unchanged. */
export function displayRemoteUrl(url: string | null | undefined): string {
  if (!url) return '';
  const scheme = /^[a-z][a-z0-9+.-]*:\/\//i.exec(url);
  if (!scheme) return url;
  const start = scheme[0].length;
  const rest = url.slice(start);
  const authorityEnd = rest.search(/[/?#]/);
  const authority = authorityEnd < 0 ? rest : rest.slice(0, authorityEnd);
  const at = authority.lastIndexOf('@');
  if (at < 0) return url;
  return url.slice(0, start) + rest.slice(at + 1);
}
