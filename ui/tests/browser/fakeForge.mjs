// A loopback fake forge over HTTPS for the account tests: one TLS server with a throw-away
// self-signed certificate for the given host names, reached through an HTTP CONNECT proxy of its
// own (the application sends forge requests to port 443 of the account's host, so the trust
// settings point the application at this proxy and at the certificate). Every request lands in
// `received` with the host it was sent to, its method, path, Authorization header and body.
// `answer({ method, path })` may give { status, json } for a request; without it, or when it
// gives nothing, the forge answers the account lookup ({ login }).
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import { connect } from 'node:net';
import { join } from 'node:path';

export async function startFakeForge(dir, hosts, { login = 'ann', answer } = {}) {
  const key = join(dir, 'forge-key.pem');
  const cert = join(dir, 'forge-cert.pem');
  const made = spawnSync(
    'openssl',
    [
      'req',
      '-x509',
      '-newkey',
      'rsa:2048',
      '-nodes',
      '-keyout',
      key,
      '-out',
      cert,
      '-days',
      '2',
      '-subj',
      `/CN=${hosts[0]}`,
      '-addext',
      `subjectAltName=${hosts.map((host) => `DNS:${host}`).join(',')}`,
    ],
    { encoding: 'utf8' },
  );
  if (made.status !== 0) throw new Error(`openssl could not make the certificate: ${made.stderr}`);
  const received = [];
  const forge = createHttpsServer({ key: readFileSync(key), cert: readFileSync(cert) }, (request, response) => {
    let body = '';
    request.setEncoding('utf8');
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      const { method, url: path } = request;
      received.push({ host: request.socket.servername ?? null, method, path, authorization: request.headers.authorization ?? null, body });
      const reply = answer?.({ method, path }) ?? { status: 200, json: { login } };
      response.statusCode = reply.status ?? 200;
      response.setHeader('Content-Type', 'application/json');
      response.end(JSON.stringify(reply.json));
    });
  });
  await new Promise((resolve) => forge.listen(0, '127.0.0.1', resolve));
  const forgePort = forge.address().port;
  const tunnels = [];
  const proxy = createHttpServer((_request, response) => {
    response.statusCode = 405;
    response.end();
  });
  proxy.on('connect', (request, client, head) => {
    const [host, port] = request.url.split(':');
    if (!hosts.includes(host) || port !== '443') {
      client.end('HTTP/1.1 403 Forbidden\r\n\r\n');
      return;
    }
    const upstream = connect(forgePort, '127.0.0.1', () => {
      client.write('HTTP/1.1 200 Connection Established\r\n\r\n');
      upstream.write(head);
      upstream.pipe(client);
      client.pipe(upstream);
    });
    tunnels.push(upstream, client);
    upstream.on('error', () => client.destroy());
    client.on('error', () => upstream.destroy());
  });
  await new Promise((resolve) => proxy.listen(0, '127.0.0.1', resolve));
  return {
    received,
    certPath: cert,
    proxyUrl: `http://127.0.0.1:${proxy.address().port}`,
    async close() {
      for (const socket of tunnels) socket.destroy();
      await new Promise((resolve) => {
        proxy.close(resolve);
        proxy.closeAllConnections();
      });
      await new Promise((resolve) => {
        forge.close(resolve);
        forge.closeAllConnections();
      });
    },
  };
}
