#!/usr/bin/env python3
"""Checks that every C++ component keeps its floors.

Each component's area folders stand in floors (FLOORS below, lowest first). A file of an area
includes only its own area, areas on lower floors and the shared ostrel/common, ostrel/formats,
ostrel/git and ostrel/proto headers, and a folder that SHARED lends it from another component. A component's main.cpp stands above every area, and so do its tests,
benchmarks and fuzz targets (a test drives its area through the service, as the programs do);
only they include files under tests/. Between areas there must be no cycle. The few includes
that still go up are listed one by one in EXCEPTIONS, so anything new fails.

Usage: check_includes.py [--root DIR] [--graph]
"""

import argparse
import os
import re
import sys

# For each component, its area folders in floor order, lowest first; areas on one floor do not
# include each other.
FLOORS = {
    # base holds the header-only text rules that everything, the protocol's wire checker included,
    # stands on. The infrastructure (common) knows neither the stored files' formats nor git; those
    # two stand beside each other on it.
    'core/common': [['base'], ['proto'], ['common'], ['formats', 'git']],
    'core/ai-engine': [
        ['config', 'credentials'],
        ['providers', 'auth'],
        ['chat'],
        ['engine'],
        ['generation', 'signin'],
        ['service'],
    ],
    'core/cred': [['metadata', 'store'], ['service']],
    'core/diff-engine': [['repo', 'sources', 'text'], ['service']],
    'core/gateway': [
        ['startup'],
        ['proposals', 'supervisor', 'trust', 'forwarding'],
        ['system'],
        ['forge'],
    ],
    'core/git-core': [
        # reads/ is a library of its own that the sidecar links too (SHARED): like base, it
        # includes no other folder.
        ['base', 'reads'],
        # The service context every area is handed; it needs base only.
        ['context'],
        # refstore/: the references as stored (the packed table, loose files over it), which
        # history and refs both read.
        ['config', 'tree', 'status', 'repo', 'refstore'],
        ['hygiene', 'policy', 'history', 'staging', 'partial', 'sparse', 'maintenance', 'worktree'],
        ['refs', 'restore', 'hooks', 'remote'],
        ['stash', 'submodule', 'modes'],
        ['sync', 'commit', 'rewrite', 'clone'],
        ['checkout', 'conflicts'],
        ['radar'],
        ['service'],
    ],
    'core/indexer': [['ignore', 'queues', 'target'], ['watch'], ['state'], ['service', 'worktrees']],
    'core/mcp-sidecar': [['protocol'], ['tools'], ['audit', 'localgit', 'previews'], ['server']],
    'core/search': [['text'], ['paths'], ['commits'], ['query']],
    'core/structural-diff': [['syntax'], ['parse'], ['diff']],
    'ui/desktop': [['assets', 'version'], ['backend'], ['commands'], ['shell', 'updater'], ['app']],
}

# Folders of one component that others may include, with who may: the repository reads the git
# service shares with the sidecar, so both give one answer about one repository.
SHARED = {
    'core/git-core/reads': ('core/mcp-sidecar',),
}

# Headers that stand on a floor of their own although their folder is higher up.
FLOOR_FILES = {}

# Includes that still go up, each with why; (including file, included header as written). Kept
# empty: a header that others below need moves down to their floor instead.
EXCEPTIONS = {}

SOURCE_SUFFIXES = ('.cpp', '.cc', '.h', '.hpp')
SKIPPED_FOLDERS = {'node_modules', 'build', 'grammars', 'generated', 'js'}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def components(root):
    found = [os.path.join('core', name) for name in sorted(os.listdir(os.path.join(root, 'core')))]
    found.append('ui/desktop')
    return [c for c in found if os.path.isdir(os.path.join(root, c))]


def sources(root, component):
    for folder, subfolders, files in os.walk(os.path.join(root, component)):
        subfolders[:] = sorted(s for s in subfolders if s not in SKIPPED_FOLDERS)
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root)


def area_of(component, path, floor_files=None):
    """The area a file belongs to (None for the component's top) and whether it is a test, a
    benchmark or a fuzz target."""
    if floor_files and path in floor_files:
        return floor_files[path], False
    parts = path[len(component) + 1:].split('/')
    if parts[0] in ('tests', 'bench', 'fuzz'):
        return None, True
    if len(parts) == 1:
        return None, False
    if component == 'core/common':
        if parts[0] == 'include' and len(parts) > 2:
            return parts[2], False
        if parts[0] == 'src':
            return ('proto' if parts[1] == 'proto' else 'common'), False
    return parts[0], False


def resolve(root, component, path, header, shared=None):
    """The repository path an include names, or None for generated and outside headers."""
    candidates = [os.path.dirname(path), component, os.path.join(component, 'tests'), 'core/common/include']
    candidates += [os.path.dirname(folder) for folder, users in (shared or {}).items()
                   if component in users and header.startswith(os.path.basename(folder) + '/')]
    for base in candidates:
        candidate = os.path.normpath(os.path.join(base, header))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def includes(root, component, shared=None):
    """(file, line, header as written, included path) for each include inside the repository."""
    for path in sources(root, component):
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if match:
                    target = resolve(root, component, path, match.group(1), shared)
                    if target:
                        yield path, number, match.group(1), target


def component_of(path, all_components):
    for component in all_components:
        if path.startswith(component + '/'):
            return component
    return None


def check(root, floors=FLOORS, exceptions=EXCEPTIONS, floor_files=FLOOR_FILES, shared=None):
    """Every problem found, as 'file:line: message' texts, and each component's area graph."""
    shared = SHARED if shared is None else shared
    problems = []
    graphs = {}
    all_components = components(root)
    used_exceptions = set()
    for component in all_components:
        table = floors.get(component)
        if table is None:
            problems.append(f'{component}: no floors declared for this component')
            continue
        floor_of = {area: level for level, areas in enumerate(table) for area in areas}
        edges = {}
        for path, number, header, target in includes(root, component, shared):
            where = f'{path}:{number}'
            source_area, source_is_test = area_of(component, path, floor_files)
            if source_area is not None and source_area not in floor_of:
                problems.append(f'{where}: area {source_area} of {component} has no floor')
                continue
            owner = component_of(target, all_components)
            if owner == 'core/common' and component != 'core/common':
                continue
            lent = any(target.startswith(folder + '/') and component in users for folder, users in shared.items())
            if owner != component and lent:
                continue
            if owner != component:
                problems.append(f'{where}: includes {header} from another component')
                continue
            target_area, target_is_test = area_of(component, target, floor_files)
            if target_is_test and not source_is_test:
                problems.append(f'{where}: includes the test file {header}')
                continue
            if source_area is None or target_is_test:
                continue
            if target_area is None:
                problems.append(f'{where}: includes {header}, which belongs to no area')
                continue
            if target_area == source_area:
                continue
            if (path, header) in exceptions:
                used_exceptions.add((path, header))
                continue
            edges.setdefault((source_area, target_area), []).append(where)
            if floor_of[target_area] >= floor_of[source_area]:
                problems.append(
                    f'{where}: {source_area} (floor {floor_of[source_area]}) includes {header} '
                    f'of {target_area} (floor {floor_of[target_area]}), which is not below it')
        graphs[component] = edges
        for cycle in cycles(edges):
            steps = ', '.join(f'{a} -> {b} at {edges[(a, b)][0]}' for a, b in zip(cycle, cycle[1:] + cycle[:1]))
            problems.append(f'{component}: areas include each other in a cycle: {steps}')
    for path, header in sorted(set(exceptions) - used_exceptions):
        problems.append(f'{path}: the exception for {header} no longer applies; remove it')
    return problems, graphs


def cycles(edges):
    """One cycle through each group of areas that reach each other (Tarjan's components)."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for next_node in sorted(graph[node]):
            if next_node not in index:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(set(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    found = []
    for group in groups:
        start = min(group)
        # A shortest way back to the start, by breadth-first search inside the group.
        previous = {start: None}
        frontier = [start]
        closing = None
        while frontier and closing is None:
            following = []
            for node in frontier:
                for next_node in sorted(graph[node] & group):
                    if next_node == start:
                        closing = node
                        break
                    if next_node not in previous:
                        previous[next_node] = node
                        following.append(next_node)
                if closing is not None:
                    break
            frontier = following
        path = []
        node = closing
        while node is not None:
            path.append(node)
            node = previous[node]
        found.append(list(reversed(path)))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--root', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    parser.add_argument('--graph', action='store_true', help='print each component\'s area includes')
    arguments = parser.parse_args()
    problems, graphs = check(os.path.abspath(arguments.root))
    if arguments.graph:
        for component, edges in graphs.items():
            for (a, b), places in sorted(edges.items()):
                print(f'{component}: {a} -> {b} ({len(places)}, e.g. {places[0]})')
    for problem in problems:
        print(problem)
    if problems:
        print(f'{len(problems)} include problem(s)', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
