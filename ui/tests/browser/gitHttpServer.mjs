// `git http-backend` behind a loopback HTTP server that asks for Basic authentication: only
// `user` with `password` gets through. Every request lands in `log` (method, path and query, the
// user name that was tried, the answer's status), as a web server's access log would.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';

function basicLogin(header) {
  const match = /^Basic\s+(\S+)$/i.exec(header ?? '');
  if (!match) return null;
  const text = Buffer.from(match[1], 'base64').toString('utf8');
  const colon = text.indexOf(':');
  return colon < 0 ? null : { user: text.slice(0, colon), password: text.slice(colon + 1) };
}

// Splits a CGI answer into its status, headers and body.
function parseCgi(output) {
  const end = output.indexOf('\r\n\r\n') >= 0 ? output.indexOf('\r\n\r\n') : output.indexOf('\n\n');
  const gap = output.indexOf('\r\n\r\n') >= 0 ? 4 : 2;
  const head = end < 0 ? output.toString('latin1') : output.subarray(0, end).toString('latin1');
  const body = end < 0 ? Buffer.alloc(0) : output.subarray(end + gap);
  let status = 200;
  const headers = {};
  for (const line of head.split(/\r?\n/)) {
    const colon = line.indexOf(':');
    if (colon < 0) continue;
    const name = line.slice(0, colon).trim();
    const value = line.slice(colon + 1).trim();
    if (name.toLowerCase() === 'status') status = Number.parseInt(value, 10) || 500;
    else headers[name] = value;
  }
  return { status, headers, body };
}

/**
 * Serves the bare repositories below `root` at http://127.0.0.1:<port>/<name>. `env` is the
 * environment git runs with (the relay's, so no developer settings leak in).
 */
export async function startGitHttpServer(root, { user, password, env = process.env }) {
  const log = [];
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const login = basicLogin(request.headers.authorization);
    const entry = { method: request.method, path: url.pathname + url.search, user: login?.user ?? null, status: 0 };
    log.push(entry);
    if (!login || login.user !== user || login.password !== password) {
      entry.status = 401;
      response.writeHead(401, { 'WWW-Authenticate': 'Basic realm="git"' });
      response.end();
      return;
    }
    const cgiEnv = {
      ...env,
      GIT_PROJECT_ROOT: root,
      GIT_HTTP_EXPORT_ALL: '1',
      REQUEST_METHOD: request.method,
      PATH_INFO: decodeURIComponent(url.pathname),
      QUERY_STRING: url.search.slice(1),
      CONTENT_TYPE: request.headers['content-type'] ?? '',
      REMOTE_USER: login.user,
      REMOTE_ADDR: '127.0.0.1',
      GIT_PROTOCOL: request.headers['git-protocol'] ?? '',
      HTTP_CONTENT_ENCODING: request.headers['content-encoding'] ?? '',
    };
    if (request.headers['content-length']) cgiEnv.CONTENT_LENGTH = request.headers['content-length'];
    const cgi = spawn('git', ['http-backend'], { env: cgiEnv, stdio: ['pipe', 'pipe', 'ignore'] });
    const chunks = [];
    cgi.stdout.on('data', (chunk) => chunks.push(chunk));
    request.pipe(cgi.stdin);
    cgi.on('close', () => {
      const { status, headers, body } = parseCgi(Buffer.concat(chunks));
      entry.status = status;
      response.writeHead(status, headers);
      response.end(body);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    log,
    url: (name) => `${origin}/${name}`,
    /** Requests that `git http-backend` answered, i.e. that got past the login. */
    served: () => log.filter((line) => line.status !== 401),
    close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      }),
  };
}
