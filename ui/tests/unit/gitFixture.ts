// Real git in temporary repositories, run with an argument vector and an isolated configuration,
// to capture the error texts that the classifier sees.
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, chmodSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export interface GitSandbox {
  root: string;
  env: NodeJS.ProcessEnv;
  /** Runs git and resolves with its combined output when it fails; rejects when it succeeds. */
  fail(cwd: string, ...args: string[]): Promise<string>;
  ok(cwd: string, ...args: string[]): Promise<string>;
  /** A new repository on main whose history is the `git fast-import` stream given: one git call. */
  imported(name: string, stream: string): Promise<string>;
  write(path: string, text: string, executable?: boolean): void;
  repo(name: string): Promise<string>;
  dispose(): void;
}

// A hang guard only: a git call on a loaded machine may take seconds, never minutes.
const GIT_LIMIT_MS = 120_000;

function run(env: NodeJS.ProcessEnv, cwd: string, args: string[], input?: string): Promise<{ code: number; output: string }> {
  return new Promise((resolve) => {
    const child = execFile('git', args, { cwd, env, timeout: GIT_LIMIT_MS, maxBuffer: 64 * 1024 * 1024 }, (error, stdout, stderr) => {
      const code = error ? (typeof error.code === 'number' ? error.code : 1) : 0;
      resolve({ code, output: `${stdout}${stderr}` });
    });
    if (input !== undefined) child.stdin?.end(input);
  });
}

export function createGitSandbox(): GitSandbox {
  const root = mkdtempSync(join(tmpdir(), 'ostrel-ui-git-'));
  const home = join(root, 'home');
  mkdirSync(home);
  const env: NodeJS.ProcessEnv = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    GIT_CONFIG_NOSYSTEM: '1',
    GIT_TERMINAL_PROMPT: '0',
    GIT_ASKPASS: '',
    SSH_ASKPASS: '',
    LANG: 'C',
    LC_ALL: 'C',
    EMAIL: '',
  };
  const identity = ['-c', 'user.name=Test', '-c', 'user.email=test@example.test'];
  const sandbox: GitSandbox = {
    root,
    env,
    async fail(cwd, ...args) {
      const { code, output } = await run(env, cwd, args);
      if (code === 0) throw new Error(`git ${args.join(' ')} succeeded:\n${output}`);
      return output;
    },
    async ok(cwd, ...args) {
      const { code, output } = await run(env, cwd, [...identity, ...args]);
      if (code !== 0) throw new Error(`git ${args.join(' ')} failed:\n${output}`);
      return output;
    },
    async imported(name, stream) {
      const dir = join(root, name);
      mkdirSync(dir);
      await sandbox.ok(dir, 'init', '-q', '-b', 'main');
      const { code, output } = await run(env, dir, ['fast-import', '--quiet'], stream);
      if (code !== 0) throw new Error(`git fast-import failed:\n${output}`);
      return dir;
    },
    write(path, text, executable = false) {
      writeFileSync(path, text);
      if (executable) chmodSync(path, 0o755);
    },
    async repo(name) {
      const dir = join(root, name);
      mkdirSync(dir);
      await sandbox.ok(dir, 'init', '-q', '-b', 'main');
      sandbox.write(join(dir, 'file.txt'), 'one\n');
      await sandbox.ok(dir, 'add', 'file.txt');
      await sandbox.ok(dir, 'commit', '-q', '-m', 'first');
      return dir;
    },
    dispose() {
      rmSync(root, { recursive: true, force: true });
    },
  };
  return sandbox;
}
