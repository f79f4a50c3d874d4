// A loopback server for the built page, answering as the desktop window's page protocol does:
// files by path, the page itself for unknown paths, and HTML with the content security policy
// whose script-src is extended by the hashes of every script asset and of the page's inline scripts.
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { pagePolicy } from '../../desktop/assets/policy.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));

/**
 * The policy text the window serves: the desktop asset generator's file when given, else the same
 * text from the generator's own policy module.
 */
export function readPolicy() {
  const file = process.env.OSTREL_PAGE_POLICY_FILE;
  return file ? readFileSync(file, 'utf8').trim() : pagePolicy();
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.png': 'image/png',
};

const scriptHash = (bytes) => `'sha256-${createHash('sha256').update(bytes).digest('base64')}'`;

function listFiles(root, dir = root, found = []) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) listFiles(root, path, found);
    else found.push(`/${relative(root, path).split('\\').join('/')}`);
  }
  return found;
}

function inlineScripts(html) {
  return [...html.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/g)].map((match) => match[1]);
}

/**
 * Starts the server on 127.0.0.1 with an ephemeral port. `failing` is a set of paths answered
 * with 404, to stand for a chunk that cannot load; `routes` maps further paths to fixed answers
 * ({status, type, body}), such as plug-in catalogues. `policyTransform` edits the policy text.
 */
export async function startPageServer(root, { failing = new Set(), routes = {}, policyTransform = (text) => text } = {}) {
  const policy = policyTransform(readPolicy());
  const files = new Set(listFiles(root));
  const globalHashes = [...files].filter((path) => path.endsWith('.js')).map((path) => scriptHash(readFileSync(join(root, path))));
  const withHashes = (html) => {
    const pageHashes = inlineScripts(html).map((script) => scriptHash(script));
    return policy.replace(/script-src([^;]*)/, (_whole, sources) => `script-src${sources} ${[...globalHashes, ...pageHashes].join(' ')}`);
  };
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname));
    if (Object.hasOwn(routes, path)) {
      const { status = 200, type = 'application/json', body = '' } = routes[path];
      response.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store' });
      response.end(body);
      return;
    }
    if (failing.has(path)) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    const served = path !== '/' && files.has(path) ? path : '/index.html';
    const body = readFileSync(join(root, served));
    const type = TYPES[extname(served)] ?? 'application/octet-stream';
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-store' };
    if (served.endsWith('.html')) headers['Content-Security-Policy'] = withHashes(body.toString('utf8'));
    response.writeHead(200, headers);
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    files,
    // The browser may hold a connection open with no request on it; close() alone would wait for it.
    close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      }),
  };
}
