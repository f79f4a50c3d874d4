#!/usr/bin/env python3
"""The page's modules import one way: no file of ui/src reaches itself again through its static
imports (type-only imports count: a part that takes its parent's types is a loop all the same).
Lazily loaded modules (import(...)) are left out, as they load apart. Prints each loop and fails."""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'ui', 'src')
STATIC_IMPORT = re.compile(r'''(?:^|[;\n])\s*(?:import|export)\s+(?:type\s+)?(?:[^'";]*?\s+from\s+)?['"](\.[^'"]+)['"]''')


def modules(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith(('.ts', '.tsx')) and not name.endswith('.d.ts'):
                found.add(os.path.normpath(os.path.join(folder, name)))
    return found


def resolve(files, importer, spec):
    base = os.path.normpath(os.path.join(os.path.dirname(importer), spec))
    for candidate in (base, base + '.ts', base + '.tsx', os.path.join(base, 'index.ts'), os.path.join(base, 'index.tsx')):
        if candidate in files:
            return candidate
    return None


def import_graph(files):
    graph = {}
    for f in files:
        with open(f, encoding='utf-8') as handle:
            text = handle.read()
        targets = (resolve(files, f, m.group(1)) for m in STATIC_IMPORT.finditer(text))
        graph[f] = sorted({t for t in targets if t})
    return graph


def loops(graph):
    """Strongly connected groups of more than one file (or a file importing itself), iteratively:
    a deep chain of imports must not exhaust the interpreter's stack."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(graph[start]))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(graph[child])))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1 or node in graph[node]:
                    groups.append(sorted(group))
    return groups


def main():
    root = os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else ROOT)
    graph = import_graph(modules(root))
    found = loops(graph)
    for group in found:
        members = set(group)
        print('import loop:')
        for f in group:
            print('  %s -> %s' % (os.path.relpath(f, root), ', '.join(os.path.relpath(t, root) for t in graph[f] if t in members)))
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
