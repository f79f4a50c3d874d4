// A real Secret Service for the end-to-end tests: a private session bus with an unlocked keyring
// in a throw-away home, and `secret-tool` as the oracle for what the credential service stored.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { eventually } from './relayPage.mjs';

const installed = (name) => spawnSync('sh', ['-c', `command -v ${name}`]).status === 0;

/** Why the keyring tests cannot run here, or null. */
export function keyringMissing() {
  const missing = ['dbus-daemon', 'gnome-keyring-daemon', 'dbus-send', 'secret-tool'].filter((name) => !installed(name));
  return missing.length ? `${missing.join(', ')} not installed: the keyring tests are skipped` : null;
}

/** Starts the bus and the keyring; stop() ends both by their pids. */
export async function startKeyring() {
  const home = mkdtempSync(join(tmpdir(), 'okr-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_RUNTIME_DIR: home };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: bus.stdout });
    lines.once('line', (line) => resolve(line.trim()));
    bus.once('exit', () => reject(new Error('dbus-daemon ended before it gave its address')));
  });
  env.DBUS_SESSION_BUS_ADDRESS = address;
  const keyring = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], { env, stdio: ['pipe', 'ignore', 'ignore'] });
  keyring.stdin.end('pw');
  const owned = () =>
    spawnSync(
      'dbus-send',
      [
        '--session',
        '--print-reply',
        '--dest=org.freedesktop.DBus',
        '/org/freedesktop/DBus',
        'org.freedesktop.DBus.NameHasOwner',
        'string:org.freedesktop.secrets',
      ],
      { env, encoding: 'utf8' },
    ).stdout?.includes('true');
  const ready = await eventually(owned, Boolean, 10_000);
  const stop = () => {
    for (const child of [keyring, bus]) if (child.exitCode === null) child.kill('SIGTERM');
    rmSync(home, { recursive: true, force: true });
  };
  if (!ready) {
    stop();
    throw new Error('the keyring did not start');
  }
  return {
    address,
    /** The environment that reaches the private bus (for `secret-tool`). */
    env,
    stop,
    /** The stored secret of credential `id` as `secret-tool` reads it, or null when there is none. */
    lookup(id) {
      const result = spawnSync('secret-tool', ['lookup', 'service', 'OstrelCredentials', 'account', id], { env, encoding: 'utf8' });
      return result.status === 0 ? result.stdout : null;
    },
  };
}

/** Every regular file below `root`. */
export function filesBelow(root, found = []) {
  for (const entry of readdirSync(root, { withFileTypes: true })) {
    const path = join(root, entry.name);
    if (entry.isDirectory()) filesBelow(path, found);
    else if (entry.isFile()) found.push(path);
  }
  return found;
}
