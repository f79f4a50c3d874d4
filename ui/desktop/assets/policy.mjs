// The page's content security policy before the script hashes join `script-src`: directives and
// sources in a fixed order. `blob:` images carry the graph's avatars; the loopback update endpoint
// exists only in development builds; a configured feedback address must be reachable by the page.
export function pagePolicy({ development = false, feedbackUrl = '' } = {}) {
  const connect = ["'self'", 'https://api.github.com', 'https://gitlab.com', 'https://api.bitbucket.org', 'https://releases.ostrel.app'];
  if (development) connect.push('http://127.0.0.1:14550');
  const feedback = feedbackOrigin(feedbackUrl);
  if (feedback && !connect.includes(feedback)) connect.push(feedback);
  const directives = [
    ['default-src', ["'self'"]],
    ['connect-src', connect],
    [
      'img-src',
      [
        "'self'",
        'data:',
        'blob:',
        'https://www.gravatar.com',
        'https://secure.gravatar.com',
        'https://ui-avatars.com',
        'https://avatars.githubusercontent.com',
        'https://gitlab.com',
        'https://bitbucket.org',
      ],
    ],
    ['style-src', ["'self'", "'unsafe-inline'"]],
    ['script-src', ["'self'"]],
  ];
  return directives.map(([name, sources]) => `${name} ${sources.join(' ')}`).join('; ');
}

// The origin of a feedback address ("" when none or unreadable): blanks and trailing slashes go.
function feedbackOrigin(url) {
  const trimmed = url.trim().replace(/\/+$/, '');
  if (!trimmed) return '';
  try {
    const parsed = new URL(trimmed);
    if (parsed.protocol !== 'https:' && parsed.protocol !== 'http:') return '';
    return parsed.origin;
  } catch {
    return '';
  }
}
