// A loopback WebSocket relay between a test page and the application core without its window
// (`ostrel-app-harness`, JSON lines on its standard streams), which drives the real gateway and
// backends in a temporary run directory with a temporary HOME and GIT_CONFIG_GLOBAL.
//
// How to use it from a browser test file:
//
//   import { harnessProgram, startRelay, installRelayBridge, relayPolicy } from './relay.mjs';
//   if (!harnessProgram()) -> skip the file's tests (describe(..., { skip: HARNESS_MISSING })).
//   const relay = await startRelay();                      // one harness per test file is enough
//   const pages = await startPageServer(root, { policyTransform: relayPolicy(relay) });
//   await installRelayBridge(page, relay);                 // before page.goto: gives the page
//                                                          // window.__OSTREL_BRIDGE__
//   relay.call(name, args)            a command from the test itself, through the same harness
//   relay.git(repo, [...args])        git with the harness's HOME and settings (argument vector)
//   relay.tempDir(name)               a fresh folder under the relay's temporary folder
//   relay.calls / relay.shellCalls    every command the pages sent / every "shell:" operation
//   relay.answered                    the name of every command whose answer went back, in order
//   relay.answerShell(name, answer)   a "shell:" answer: a value, or { reject: text }
//   relay.hold(name) -> release()     the pages' answers to `name` wait until release() (the
//                                     command itself runs at once): answers out of order
//   await relay.close()               ends the harness (it stops its gateway) and removes the folder
//
// The harness program: $OSTREL_APP_HARNESS, else build/bin/ostrel-app-harness of this tree (the
// bundle folder, where the gateway and the backends sit beside it).
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { WebSocketServer } from 'ws';

const treeRoot = fileURLToPath(new URL('../../..', import.meta.url));
const SHELL_PREFIX = 'shell:';

/** The harness program's path, or null when it is not built. */
export function harnessProgram() {
  const candidates = process.env.OSTREL_APP_HARNESS
    ? [process.env.OSTREL_APP_HARNESS]
    : [join(treeRoot, 'build', 'bin', 'ostrel-app-harness'), join(treeRoot, 'build', 'ui', 'desktop', 'ostrel-app-harness')];
  return candidates.find((path) => existsSync(path)) ?? null;
}

export const HARNESS_MISSING =
  'ostrel-app-harness is not built (set OSTREL_APP_HARNESS or build the tree into build/): the real-core browser tests are skipped';

/** Listens on 127.0.0.1:`port` (0: the kernel picks) and closes again: the port, or null when taken. */
function bindOnce(port) {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', (error) => (error.code === 'EADDRINUSE' || error.code === 'EACCES' ? resolve(null) : reject(error)));
    server.listen(port, '127.0.0.1', () => {
      const bound = server.address().port;
      server.close(() => resolve(bound));
    });
  });
}

/** The first port of the kernel's ephemeral range (outgoing connections, listeners on port 0). */
function ephemeralRangeStart() {
  try {
    return Number(readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/)[0]) || 32768;
  } catch {
    return 32768;
  }
}

/**
 * A free loopback port (closed again at once); also stands in for an unreachable server. It is
 * drawn at random below the ephemeral range, where neither outgoing connections nor other tests'
 * listeners on port 0 are given ports, so only a test drawing the same port in that moment could
 * take it before it is used. Where the range leaves no room below it, the kernel picks.
 */
export async function freePort() {
  const lowest = 20000;
  const end = ephemeralRangeStart();
  if (end - lowest >= 1000)
    for (let attempt = 0; attempt < 100; attempt += 1) {
      const port = lowest + Math.floor(Math.random() * (end - lowest));
      if ((await bindOnce(port)) === port) return port;
    }
  const port = await bindOnce(0);
  if (port === null) throw new Error('no free loopback port');
  return port;
}

// The gateway beside the harness's real file (the bundle folder), else the tree's bundle folder.
function gatewayFor(harness) {
  const beside = join(dirname(realpathSync(harness)), 'ostrel-gateway');
  if (existsSync(beside)) return beside;
  const bundled = join(treeRoot, 'build', 'bin', 'ostrel-gateway');
  return existsSync(bundled) ? bundled : beside;
}

async function harnessEnvironment(dir, harness) {
  const env = { ...process.env };
  // Settings of the developer's own session must not reach the private stack.
  for (const name of [
    'OSTREL_GATEWAY_ADDR',
    'OSTREL_SKIP_BACKEND_AUTOSTART',
    'OSTREL_DETACH_GATEWAY_PROCESS',
    'OSTREL_DO_NOT_MANAGE_GATEWAY_PROCESS',
    'OSTREL_SERVICE_TOKEN',
    'XDG_DATA_HOME',
    'XDG_CONFIG_HOME',
    'GIT_DIR',
    'GIT_WORK_TREE',
  ])
    delete env[name];
  const ports = new Set();
  while (ports.size < 6) ports.add(await freePort());
  const [gitCore, diff, indexer, search, cred, ai] = [...ports].map((port) => `127.0.0.1:${port}`);
  Object.assign(env, {
    HOME: join(dir, 'home'),
    GIT_CONFIG_GLOBAL: join(dir, 'gitconfig'),
    GIT_CONFIG_NOSYSTEM: '1',
    GIT_TERMINAL_PROMPT: '0',
    OSTREL_RUN_DIR: join(dir, 'run'),
    OSTREL_GATEWAY_BIN: gatewayFor(harness),
    // Set at all (even empty), this keeps the gateway's proposal bridge off; a test that needs
    // the bridge removes it and gives its own address.
    OSTREL_DISABLE_MCP_HANDSHAKE: '',
    OSTREL_REPO_ADDR: `http://${gitCore}`,
    OSTREL_GIT_CORE_ADDR: gitCore,
    OSTREL_DIFF_ADDR: `http://${diff}`,
    OSTREL_DIFF_ENGINE_ADDR: diff,
    OSTREL_INDEXER_ADDR: indexer,
    OSTREL_SEARCH_ADDR: search,
    // One variable serves the credential service and its callers; callers need the URL form.
    OSTREL_CRED_ADDR: `http://${cred}`,
    OSTREL_AI_ADDR: `http://${ai}`,
    OSTREL_AI_ENGINE_ADDR: ai,
  });
  return env;
}

/**
 * Starts the harness and the relay on 127.0.0.1 (ephemeral port). `env` adds to the harness's
 * environment (and to `git`); a name given as undefined is removed from it, and an
 * `OSTREL_MCP_HANDSHAKE_ADDR` there turns the proposal bridge on.
 */
export async function startRelay({ env: extraEnv = {} } = {}) {
  const harness = harnessProgram();
  if (!harness) throw new Error(HARNESS_MISSING);
  // Short: the run folder holds the gateway's socket, whose path has a small limit.
  const dir = realpathSync(mkdtempSync(join(tmpdir(), 'or-')));
  mkdirSync(join(dir, 'home'));
  mkdirSync(join(dir, 'work'));
  writeFileSync(join(dir, 'gitconfig'), '[user]\n\tname = Relay Tester\n\temail = relay@example.com\n[init]\n\tdefaultBranch = main\n');
  const env = await harnessEnvironment(dir, harness);
  for (const [name, value] of Object.entries(extraEnv)) {
    if (value === undefined) delete env[name];
    else env[name] = value;
  }
  // The gateway's proposal bridge stays off unless the caller gives it an address of its own.
  if (extraEnv.OSTREL_MCP_HANDSHAKE_ADDR) delete env.OSTREL_DISABLE_MCP_HANDSHAKE;

  const child = spawn(harness, [], { cwd: dir, env, stdio: ['pipe', 'pipe', 'pipe'], detached: true });
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (text) => {
    stderr = (stderr + text).slice(-20000);
  });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  let running = true;

  const pending = new Map(); // harness id -> { resolve, reject }
  let nextId = 1;
  const sockets = new Set();
  const calls = [];
  const answered = [];
  // What a failing wait reports: the page's calls still unanswered and the last refusals.
  const waiting = new Map(); // relay call number -> { name, since }
  const refusals = new Map(); // "name: error" -> times, the latest last
  let callNumber = 0;
  const shellCalls = [];
  const shellAnswers = new Map();
  const events = [];

  const lines = createInterface({ input: child.stdout });
  lines.on('line', (line) => {
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      stderr += `\n[relay] unreadable harness line: ${line.slice(0, 200)}`;
      return;
    }
    if (typeof message.event === 'string') {
      events.push(message);
      if (events.length > 2000) events.shift();
      const text = JSON.stringify({ event: message.event, payload: message.payload });
      for (const socket of sockets) socket.send(text);
      return;
    }
    const waiter = pending.get(message.id);
    if (!waiter) return;
    pending.delete(message.id);
    // A failed service call comes as {code, message, reason}, a command's own refusal as text:
    // both reach the page as the window would hand them on.
    if ('error' in message) waiter.reject(message.error);
    else waiter.resolve(message.result ?? null);
  });

  exited.then(({ code, signal }) => {
    running = false;
    const reason = `ostrel-app-harness exited (${signal ?? code}): ${stderr.slice(-2000)}`;
    for (const waiter of pending.values()) waiter.reject(reason);
    pending.clear();
  });

  /** One command through the harness; rejects with the application's failure object. */
  function call(name, args = {}) {
    if (!running) return Promise.reject(`ostrel-app-harness is not running: ${stderr.slice(-2000)}`);
    const id = nextId++;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      child.stdin.write(`${JSON.stringify({ id, cmd: name, args })}\n`);
    });
  }

  function answerShellOperation(name, args) {
    shellCalls.push({ name, args });
    const answer = shellAnswers.get(name);
    if (answer && typeof answer === 'object' && 'reject' in answer) return Promise.reject(answer.reject);
    if (answer !== undefined) return Promise.resolve(answer);
    if (name === 'shell:app_info') return Promise.resolve({ name: 'Ostrel', version: '0.0.0-test' });
    return Promise.resolve(null);
  }

  const holds = new Map();
  const server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
  await new Promise((resolve, reject) => {
    server.once('listening', resolve);
    server.once('error', reject);
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
    socket.on('message', (data) => {
      let request;
      try {
        request = JSON.parse(String(data));
      } catch {
        return;
      }
      const { id, name } = request;
      const args = request.args && typeof request.args === 'object' ? request.args : {};
      calls.push({ name, args });
      const number = ++callNumber;
      waiting.set(number, { name, since: Date.now() });
      const run = String(name).startsWith(SHELL_PREFIX) ? answerShellOperation(name, args) : call(String(name), args);
      const gate = holds.get(name);
      const answer = gate ? Promise.allSettled([run, gate]).then(() => run) : run;
      const reply = (message) => {
        answered.push(name);
        waiting.delete(number);
        if ('error' in message) {
          const text = `${name}: ${typeof message.error === 'string' ? message.error : JSON.stringify(message.error)}`;
          const times = (refusals.get(text) ?? 0) + 1;
          refusals.delete(text);
          refusals.set(text, times);
          if (refusals.size > 20) refusals.delete(refusals.keys().next().value);
        }
        if (socket.readyState === socket.OPEN) socket.send(JSON.stringify({ id, ...message }));
      };
      answer.then(
        (result) => reply({ result }),
        (error) => reply({ error: typeof error === 'object' && error !== null && !(error instanceof Error) ? error : String(error) }),
      );
    });
  });
  const { port } = server.address();

  return {
    url: `ws://127.0.0.1:${port}`,
    dir,
    env,
    calls,
    answered,
    shellCalls,
    events,
    call,
    stderr: () => stderr,
    /** The calls the page still waits on, the last refusals and the harness's last words, as text. */
    describe() {
      const now = Date.now();
      const open = [...waiting.values()].map(({ name, since }) => `${name} (${Math.round((now - since) / 1000)} s)`);
      const refused = [...refusals].map(([text, times]) => (times > 1 ? `${text} (${times} times)` : text));
      return [
        `calls unanswered: ${open.length ? open.join(', ') : 'none'}`,
        `last refusals: ${refused.length ? refused.join(' | ') : 'none'}`,
        `harness output (end): ${stderr.slice(-1500) || 'none'}`,
      ].join('\n');
    },
    answerShell: (name, answer) => shellAnswers.set(name, answer),
    hold(name) {
      let release;
      holds.set(name, new Promise((resolve) => (release = resolve)));
      return () => {
        holds.delete(name);
        release();
      };
    },
    /** A fresh empty folder under the relay's temporary folder. */
    tempDir(name) {
      const path = mkdtempSync(join(dir, 'work', `${name}-`));
      return path;
    },
    /** git with the harness's environment; throws with git's error output unless allowFailure. */
    git(cwd, args, { input, allowFailure = false } = {}) {
      const result = spawnSync('git', args, { cwd, env, input, encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });
      if (result.status !== 0 && !allowFailure) throw new Error(`git ${args.join(' ')} failed in ${cwd}: ${result.stderr}`);
      return allowFailure ? result : result.stdout;
    },
    async close() {
      for (const socket of sockets) socket.terminate();
      await new Promise((resolve) => server.close(resolve));
      if (running) {
        child.stdin.end();
        const timer = setTimeout(() => {
          // The harness did not end on its own: its whole group (the gateway, the backends) goes.
          try {
            process.kill(-child.pid, 'SIGKILL');
          } catch {
            // already gone
          }
        }, 30_000);
        await exited;
        clearTimeout(timer);
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** The page's policy with the relay's address allowed for the page's connections. */
export const relayPolicy = (relay) => (policy) => policy.replace(/connect-src([^;]*)/, `connect-src$1 ${relay.url}`);

/**
 * Gives the page window.__OSTREL_BRIDGE__ over the relay: invoke(name, args) answers the
 * application's result or rejects with its failure object; listen(event, handler) -> remover.
 */
export async function installRelayBridge(page, relay) {
  await page.addInitScript((url) => {
    const pending = new Map();
    const listeners = new Map();
    let nextId = 1;
    const socket = new WebSocket(url);
    const opened = new Promise((resolve, reject) => {
      socket.addEventListener('open', () => resolve(undefined));
      socket.addEventListener('error', () => reject('The relay to the application is unreachable.'));
    });
    opened.catch(() => {});
    socket.addEventListener('message', (message) => {
      const data = JSON.parse(message.data);
      if (typeof data.event === 'string') {
        for (const handler of [...(listeners.get(data.event) ?? [])]) handler(data.payload);
        return;
      }
      const waiter = pending.get(data.id);
      if (!waiter) return;
      pending.delete(data.id);
      if ('error' in data) waiter.reject(data.error);
      else waiter.resolve(data.result);
    });
    socket.addEventListener('close', () => {
      for (const waiter of pending.values()) waiter.reject('The relay to the application closed.');
      pending.clear();
    });
    window.__OSTREL_BRIDGE__ = {
      invoke(name, args) {
        return opened.then(
          () =>
            new Promise((resolve, reject) => {
              const id = nextId++;
              pending.set(id, { resolve, reject });
              socket.send(JSON.stringify({ id, name, args: args ?? {} }));
            }),
        );
      },
      listen(event, handler) {
        if (!listeners.has(event)) listeners.set(event, new Set());
        listeners.get(event).add(handler);
        return () => listeners.get(event)?.delete(handler);
      },
    };
  }, relay.url);
}
