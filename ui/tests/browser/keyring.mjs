// A private session bus with an unlocked keyring (password "pw") in a throw-away home, for the
// real-core tests that save secrets; `env` reaches that bus (for secret-tool), stop() ends both
// programs by pid and removes the home.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { eventually } from './relayPage.mjs';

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
    spawnSync('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.secrets'], { env, encoding: 'utf8' }).stdout?.includes('true');
  const ready = await eventually(owned, Boolean, 10_000);
  const stop = () => {
    for (const child of [keyring, bus]) if (child.exitCode === null) child.kill('SIGTERM');
    rmSync(home, { recursive: true, force: true });
  };
  if (!ready) {
    stop();
    throw new Error('the keyring did not start');
  }
  return { address, env, stop };
}
