// The page's list of commands against the application's own sources: each listed name is one the
// application registers, each argument is a key its handler's folder reads, and the page sends
// commands only through the list.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const here = dirname(fileURLToPath(import.meta.url));
const source = join(here, '../../src');
const commandsDir = join(here, '../../desktop/commands');
const shellOperations = join(here, '../../desktop/shell/operations.cpp');

function filesIn(folder: string, pattern: RegExp): string[] {
  return readdirSync(folder).flatMap((entry) => {
    const path = join(folder, entry);
    return statSync(path).isDirectory() ? filesIn(path, pattern) : pattern.test(entry) ? [path] : [];
  });
}

// Each registered name with the text of the folder that holds its handler.
function registered(): Map<string, string> {
  const out = new Map<string, string>();
  for (const folder of readdirSync(commandsDir).map((entry) => join(commandsDir, entry))) {
    const table = join(folder, 'table.cpp');
    if (!statSync(folder).isDirectory() || !readdirSync(folder).includes('table.cpp')) continue;
    const handlers = filesIn(folder, /\.(cpp|h)$/)
      .map((file) => readFileSync(file, 'utf8'))
      .join('\n');
    for (const match of readFileSync(table, 'utf8').matchAll(/\{"([a-z_]+)",\s*[A-Za-z_:]+\}/g)) out.set(match[1], handlers);
  }
  const shell = readFileSync(shellOperations, 'utf8');
  for (const match of shell.matchAll(/op(?:eration)? == "([a-z_]+)"/g)) out.set(`shell:${match[1]}`, shell);
  return out;
}

// The listed commands and the argument keys each one names.
function listed(): Map<string, string[]> {
  const text = readFileSync(join(source, 'bridge/commands.ts'), 'utf8');
  const body = text.slice(text.indexOf('export interface Commands {'));
  const out = new Map<string, string[]>();
  for (const match of body.matchAll(/^ {2}'?([a-z_:]+)'?: \{\s*args: /gm)) {
    const start = (match.index ?? 0) + match[0].length;
    const args = body.slice(start, body.indexOf('answer:', start));
    out.set(match[1], args.startsWith('{') ? [...args.matchAll(/(\w+)\??:/g)].map((key) => key[1]) : []);
  }
  return out;
}

const pageFiles = () => filesIn(source, /\.tsx?$/).map((file) => ({ file: relative(source, file), text: readFileSync(file, 'utf8') }));

describe('the page names its commands in one list', () => {
  const table = registered();
  const commands = listed();

  it('reads both sides', () => {
    // A broken pattern would pass every check below with nothing to compare.
    expect(table.size).toBeGreaterThan(160);
    expect(commands.size).toBeGreaterThan(150);
    expect(commands.get('rpc_repo_rename_remote')).toEqual(['repoId', 'name', 'newName']);
  });

  it('lists only commands the application registers', () => {
    expect([...commands.keys()].filter((name) => !table.has(name))).toEqual([]);
  });

  it("names only arguments the handler's folder reads", () => {
    const unknownKeys = [...commands].flatMap(([name, keys]) => keys.filter((key) => !table.get(name)?.includes(`"${key}"`)).map((key) => `${name}.${key}`));
    expect(unknownKeys).toEqual([]);
  });

  it('lists every command name the page mentions', () => {
    const mentioned = new Set(
      pageFiles().flatMap(({ text }) => [...text.matchAll(/['"`]((?:rpc|mcp|subscribe)_[a-z0-9_]+|shell:[a-z_]+)['"`]/g)].map((match) => match[1])),
    );
    expect([...mentioned].filter((name) => !commands.has(name))).toEqual([]);
  });

  it('no page file sends a command by a bare string', () => {
    const bare = pageFiles()
      .filter(({ file }) => file !== 'bridge/bridge.ts')
      .filter(({ text }) => /callCommand\s*(?:<[^>]*>)?\(\s*['"`]/.test(text))
      .map(({ file }) => file);
    expect(bare).toEqual([]);
  });
});
