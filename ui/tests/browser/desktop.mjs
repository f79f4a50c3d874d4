// The real window for tests: a private X display (Xvfb) with a window manager (openbox), the
// desktop application `ostrel-app` of the build on it, and the X tools that look at and drive its
// window (xdotool, xprop, import). Every program runs with an argument vector.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { harnessProgram } from './relay.mjs';

const TOOLS = ['Xvfb', 'openbox', 'xdotool', 'xprop', 'import', 'wmctrl'];
const onPath = (name) => spawnSync('sh', ['-c', 'command -v "$1"', 'sh', name]).status === 0;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** `ostrel-app` beside the harness (the bundle folder), or null. */
export function appProgram() {
  const harness = harnessProgram();
  if (!harness) return null;
  const beside = join(dirname(realpathSync(harness)), 'ostrel-app');
  return existsSync(beside) ? beside : null;
}

/** Why the real-window tests cannot run here, or null when they can. */
export function desktopMissing() {
  if (!appProgram()) return 'ostrel-app is not built beside ostrel-app-harness: the real-window tests are skipped';
  const missing = TOOLS.filter((tool) => !onPath(tool));
  return missing.length ? `missing ${missing.join(', ')}: the real-window tests are skipped` : null;
}

/** Waits for `read()` to give a value; `what` (a text, or a function read when time runs out) names it. */
async function until(read, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${typeof what === 'function' ? what() : what}`);
    await sleep(100);
  }
}

// The web engine's helper processes can still write into the app's folder for a while after the
// app ends.
function removeAppFolder(dir) {
  const removed = () => {
    try {
      rmSync(dir, { recursive: true, force: true });
      return true;
    } catch {
      return false;
    }
  };
  return until(removed, 90_000, `the removal of ${dir}`);
}

const ended = (child) => child.exitCode !== null || child.signalCode !== null;

/** One Xvfb and an openbox managing it; when either does not come up, both are ended and it throws. */
async function startDisplayOnce() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let number = '';
  xvfb.stdio[3].on('data', (chunk) => (number += chunk));
  let wm;
  try {
    // Start-up limits are wide: on a busy machine a display server can take many seconds to come up.
    await until(() => /\n/.test(number) || ended(xvfb), 60_000, 'Xvfb');
    if (ended(xvfb)) throw new Error('Xvfb did not start');
    const env = { ...process.env, DISPLAY: `:${number.trim()}` };
    delete env.WAYLAND_DISPLAY;
    let said = '';
    wm = spawn('openbox', ['--sm-disable'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    wm.stderr.on('data', (chunk) => (said += chunk));
    await until(() => ended(wm) || ended(xvfb) || spawnSync('wmctrl', ['-m'], { env }).status === 0, 60_000, 'openbox');
    if (ended(xvfb)) throw new Error(`Xvfb ended before openbox managed ${env.DISPLAY}: ${said.trim()}`);
    if (ended(wm)) throw new Error(`openbox ended (${wm.exitCode ?? wm.signalCode}) before it managed ${env.DISPLAY}: ${said.trim()}`);
    return { env, wm, xvfb };
  } catch (error) {
    for (const child of [wm, xvfb]) if (child && !ended(child)) child.kill('SIGTERM');
    throw error;
  }
}

/** Xvfb (1600x1000, 24-bit) and openbox; `run(tool, args)` runs an X tool on that display. */
export async function startDisplay() {
  // On a busy machine openbox has ended at its start, unable to open the display Xvfb had just
  // named: each attempt starts both anew, and the last one's error says what they said.
  let started;
  for (let attempt = 1; !started; attempt += 1) {
    try {
      started = await startDisplayOnce();
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
  const { env, wm, xvfb } = started;
  const dir = realpathSync(mkdtempSync(join(tmpdir(), 'ox-')));
  const run = (tool, args) => {
    const result = spawnSync(tool, args, { env, encoding: 'utf8' });
    if (result.status !== 0) throw new Error(`${tool} ${args.join(' ')}: ${result.stderr}`);
    return result.stdout;
  };
  return {
    env,
    run,
    async close() {
      for (const child of [wm, xvfb]) {
        if (child.exitCode === null) {
          const exited = new Promise((resolve) => child.once('exit', resolve));
          child.kill('SIGTERM');
          await exited;
        }
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/**
 * Another Ostrel instance on this machine: the gateway of the build with its backends, under a
 * HOME of its own and on the default addresses (no address variable, the proposal bridge on), as a
 * second person's session would run. `close()` ends it and removes its folder.
 */
export async function startOtherInstance() {
  const gateway = join(dirname(realpathSync(harnessProgram())), 'ostrel-gateway');
  const dir = realpathSync(mkdtempSync(join(tmpdir(), 'oi-')));
  const env = { ...process.env, HOME: dir, GIT_CONFIG_NOSYSTEM: '1' };
  for (const name of Object.keys(env)) if (/^OSTREL_|^XDG_/.test(name)) delete env[name];
  const child = spawn(gateway, [], { env, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  let output = '';
  for (const stream of [child.stdout, child.stderr]) {
    stream.setEncoding('utf8');
    stream.on('data', (text) => (output = (output + text).slice(-20000)));
  }
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const run = join(dir, '.local', 'share', 'Ostrel', 'run');
  const close = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      process.kill(-child.pid, 'SIGTERM');
      await exited;
    }
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    // Up once its socket is there and its git service listens (on whatever address it takes).
    await until(
      () => {
        if (child.exitCode !== null) throw new Error(`the other instance's gateway ended: ${output}`);
        return existsSync(join(run, 'gateway.sock')) && /git-core listening/.test(output);
      },
      60_000,
      'the other instance',
    );
  } catch (error) {
    await close();
    throw error;
  }
  return { dir, output: () => output, close };
}

/**
 * `ostrel-app` on the display, with its own HOME and run directory, and its window once shown.
 * `geometry()` is {x, y, width, height}; `state()` the window manager's _NET_WM_STATE atoms;
 * `shot(path)` a capture of the screen. The development build's call log tells what the page was
 * answered: `calls()` lists {cmd, error?} in order, `refused()` the refusals as text. `env` adds
 * to the application's environment last.
 */
export async function startApp(display, { env: extraEnv = {} } = {}) {
  const dir = realpathSync(mkdtempSync(join(tmpdir(), 'oa-')));
  mkdirSync(join(dir, 'home'));
  const callLog = join(dir, 'calls.jsonl');
  const env = {
    ...display.env,
    HOME: join(dir, 'home'),
    OSTREL_RUN_DIR: join(dir, 'run'),
    OSTREL_DEV_CALL_LOG: callLog,
    GIT_CONFIG_NOSYSTEM: '1',
    GIT_TERMINAL_PROMPT: '0',
    // A virtual display has no GPU buffers to share: WebKit draws through shared memory there.
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    GTK_USE_PORTAL: '0',
  };
  for (const name of Object.keys(env)) if (/^OSTREL_.*_ADDR$/.test(name)) delete env[name];
  for (const name of ['XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'OSTREL_SERVICE_TOKEN', 'OSTREL_DISABLE_MCP_HANDSHAKE', 'GIT_DIR', 'GIT_WORK_TREE']) delete env[name];
  Object.assign(env, extraEnv);
  const child = spawn(appProgram(), [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (text) => (stderr = (stderr + text).slice(-20000)));
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  const { run } = display;
  let id;
  try {
    id = (
      await until(
        () => {
          if (child.exitCode !== null) throw new Error(`ostrel-app ended: ${stderr}`);
          const found = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(child.pid)], { env: display.env, encoding: 'utf8' });
          return found.stdout.trim().split('\n').filter(Boolean)[0];
        },
        90_000,
        'the window',
      )
    ).trim();
  } catch (error) {
    if (child.exitCode === null) {
      child.kill('SIGTERM');
      await exited;
    }
    await removeAppFolder(dir);
    throw error;
  }

  const geometry = () => {
    const values = Object.fromEntries(
      run('xdotool', ['getwindowgeometry', '--shell', id])
        .trim()
        .split('\n')
        .map((line) => line.split('=')),
    );
    return { x: Number(values.X), y: Number(values.Y), width: Number(values.WIDTH), height: Number(values.HEIGHT) };
  };
  const state = () =>
    (run('xprop', ['-id', id, '_NET_WM_STATE']).split('=')[1] ?? '')
      .split(',')
      .map((atom) => atom.trim())
      .filter(Boolean);
  // A strip of the window as one line of text per pixel ("x,y: (r,g,b) …"), for "has it drawn yet".
  const pixels = (x, y, width, height) =>
    run('import', ['-window', id, '-crop', `${width}x${height}+${x}+${y}`, 'txt:-'])
      .split('\n')
      .filter((line) => /^\d/.test(line))
      .map((line) => line.split(' ').at(-1));
  const calls = () => {
    let text = '';
    try {
      text = readFileSync(callLog, 'utf8');
    } catch {
      return [];
    }
    return text
      .split('\n')
      .filter(Boolean)
      .map((line) => JSON.parse(line));
  };
  // A refusal is a text, or an object carrying its message (and code).
  const refusalText = (error) =>
    typeof error === 'string' ? error : error?.message !== undefined ? `${error.message}${error.code ? ` (${error.code})` : ''}` : JSON.stringify(error);
  const refused = () =>
    calls()
      .filter((call) => call.error !== undefined)
      .map((call) => `${call.cmd}: ${refusalText(call.error)}`)
      .join('; ') || 'no refused call';
  return {
    id,
    dir,
    env,
    child,
    exited,
    calls,
    refused,
    /** The answer of the first call of `cmd` (its {cmd, error?}), once the page has been given it. */
    answered: (cmd, timeoutMs) =>
      until(
        () => calls().find((call) => call.cmd === cmd),
        timeoutMs,
        () => `an answer to ${cmd} (the page was told: ${refused()})`,
      ),
    stderr: () => stderr,
    geometry,
    state,
    pixels,
    /** A one-pixel-high strip 80 px wide centred on a point, as text: compare two reads to see a change. */
    strip: (x, y) => pixels(Math.max(0, Math.round(x) - 40), Math.round(y), 80, 1).join(),
    /** Clicks (button 1) at a point of the window's content. */
    click: (x, y) => run('xdotool', ['mousemove', '--window', id, String(Math.round(x)), String(Math.round(y)), 'click', '1']),
    /** Presses at a point of the window, moves by (dx, dy) in steps, releases. */
    async drag(x, y, dx, dy) {
      run('xdotool', ['mousemove', '--window', id, String(Math.round(x)), String(Math.round(y)), 'mousedown', '1']);
      for (let step = 1; step <= 4; step += 1) {
        await sleep(100);
        run('xdotool', ['mousemove_relative', '--', String(dx / 4), String(dy / 4)]);
      }
      await sleep(200);
      run('xdotool', ['mouseup', '1']);
    },
    type: (text) => run('xdotool', ['type', '--delay', '20', text]),
    key: (name) => run('xdotool', ['key', name]),
    shot: (path) => run('import', ['-window', 'root', path]),
    until,
    async close() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        await exited;
      }
      await removeAppFolder(dir);
    },
  };
}
