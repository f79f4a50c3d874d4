#!/usr/bin/env python3
"""The page's modules import one way: no file of ui/src reaches itself again through its static
imports (type-only imports count: a part that takes its parent's types is a loop all the same).
Lazily loaded modules (import(...)) are left out, as they load apart. Prints a way round each loop and fails."""
import os
import re
import sys

from check_includes import cycles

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


def main():
    root = os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else ROOT)
    graph = import_graph(modules(root))
    found = cycles([(f, t) for f, targets in graph.items() for t in targets])
    for loop in found:
        print('import loop: ' + ' -> '.join(os.path.relpath(f, root) for f in loop + loop[:1]))
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
