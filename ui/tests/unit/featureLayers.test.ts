// The page's folders in layers: features over the session, shared and bridge floors. A floor
// imports only floors below it; a feature reaches another only through that feature's index.ts;
// and the features import each other without a cycle.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const source = join(dirname(fileURLToPath(import.meta.url)), '../../src');
const FLOORS = ['bridge', 'shared', 'session'];

function filesIn(folder: string): string[] {
  return readdirSync(folder).flatMap((entry) => {
    const path = join(folder, entry);
    return statSync(path).isDirectory() ? filesIn(path) : /\.tsx?$/.test(entry) ? [path] : [];
  });
}

function resolveImport(from: string, specifier: string): string | null {
  const base = resolve(dirname(from), specifier.split('?')[0]);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, 'index.ts')]) {
    if (existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  }
  return null;
}

interface Edge {
  from: string;
  to: string;
}

// Every relative import of the page, static or dynamic, by the files' paths under src.
function importEdges(): Edge[] {
  const pattern = /(?:from\s*|import\s*\(\s*|import\s+)['"](\.[^'"]+)['"]/g;
  return filesIn(source).flatMap((file) =>
    [...readFileSync(file, 'utf8').matchAll(pattern)].flatMap((match) => {
      const target = resolveImport(file, match[1]);
      return target && target.startsWith(source) ? [{ from: relative(source, file), to: relative(source, target) }] : [];
    }),
  );
}

const folderOf = (path: string) => (path.includes('/') ? path.split('/')[0] : '');

describe('the page folders keep their layers', () => {
  const edges = importEdges();

  it('finds the imports it checks', () => {
    // A broken pattern would pass every rule below with nothing to look at.
    expect(edges.length).toBeGreaterThan(1000);
    expect(edges.some((edge) => folderOf(edge.from) === 'history' && folderOf(edge.to) === 'session')).toBe(true);
  });

  it('a floor imports only itself and the floors below it', () => {
    const wrong = edges.filter((edge) => {
      const from = FLOORS.indexOf(folderOf(edge.from));
      return from >= 0 && FLOORS.indexOf(folderOf(edge.to)) > from;
    });
    const intoFeatures = edges.filter((edge) => FLOORS.includes(folderOf(edge.from)) && !FLOORS.includes(folderOf(edge.to)));
    expect([...wrong, ...intoFeatures]).toEqual([]);
  });

  it('a feature reaches another feature only through its index.ts', () => {
    const internal = edges.filter((edge) => {
      const from = folderOf(edge.from);
      const to = folderOf(edge.to);
      return from !== '' && from !== to && !FLOORS.includes(to) && edge.to !== `${to}/index.ts`;
    });
    expect(internal).toEqual([]);
  });

  it('only bridge/ touches the bridge the desktop window injects', () => {
    const reaching = filesIn(source)
      .map((file) => relative(source, file))
      .filter((file) => folderOf(file) !== 'bridge' && readFileSync(join(source, file), 'utf8').includes('__OSTREL_BRIDGE__'));
    expect(reaching).toEqual([]);
  });

  it('the features import each other without a cycle', () => {
    const uses = new Map<string, Set<string>>();
    for (const edge of edges) {
      const from = folderOf(edge.from);
      const to = folderOf(edge.to);
      if (from === '' || from === to || FLOORS.includes(from) || FLOORS.includes(to)) continue;
      uses.set(from, (uses.get(from) ?? new Set()).add(to));
    }
    const done = new Set<string>();
    const cycles: string[] = [];
    const visit = (feature: string, path: string[]) => {
      if (path.includes(feature)) {
        cycles.push([...path.slice(path.indexOf(feature)), feature].join(' -> '));
        return;
      }
      if (done.has(feature)) return;
      for (const next of uses.get(feature) ?? []) visit(next, [...path, feature]);
      done.add(feature);
    };
    for (const feature of uses.keys()) visit(feature, []);
    expect(cycles).toEqual([]);
  });
});
