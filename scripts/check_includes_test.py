#!/usr/bin/env python3
"""The include check fails on a planted upward include and a planted cycle, and passes the tree."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_includes  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
FLOORS = {'core/common': [['common']], 'core/tool': [['base', 'reads'], ['store', 'cache'], ['service']],
          'core/agent': [['tools']], 'ui/desktop': [['app']]}
SHARED = {'core/tool/reads': ('core/agent',)}


def plant(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as out:
            out.write(text)


class CheckIncludesTest(unittest.TestCase):
    def problems(self, files, exceptions=frozenset()):
        with tempfile.TemporaryDirectory() as root:
            plant(root, {
                'core/tool/base/text.h': '#pragma once\n',
                'core/tool/store/store.h': '#include "base/text.h"\n',
                'core/tool/service/server.cpp': '#include "store/store.h"\n#include "ostrel/common/text.h"\n',
                'core/tool/main.cpp': '#include "service/server.h"\n',
                'core/tool/tests/support/fixture.h': '#include "service/server.h"\n',
                'core/tool/tests/base/text_test.cpp': '#include "service/server.h"\n#include "support/fixture.h"\n',
                'core/common/include/ostrel/common/text.h': '#pragma once\n',
                'ui/desktop/app/main.cpp': '#include "app/version.h"\n',
                'ui/desktop/app/version.h': '#pragma once\n',
                'core/tool/service/server.h': '#pragma once\n',
                'core/tool/reads/counts.h': '#include "ostrel/common/text.h"\n',
                'core/agent/tools/tool.cpp': '#include "reads/counts.h"\n',
                **files,
            })
            return check_includes.check(root, FLOORS, exceptions, {}, SHARED)[0]

    def test_cases(self):
        cases = [
            ('a tree keeping its floors', {}, set(), []),
            ('an upward include', {'core/tool/base/text.h': '#include "store/store.h"\n'}, set(),
             ['core/tool/base/text.h:1: base (floor 0) includes store/store.h of store (floor 1)',
              'core/tool: areas include each other in a cycle: base -> store']),
            ('a sideways include on one floor',
             {'core/tool/cache/cache.h': '#include "base/text.h"\n\n  #  include "store/store.h"\n'}, set(),
             ['core/tool/cache/cache.h:3: cache (floor 1) includes store/store.h of store (floor 1)']),
            ('code including a test file', {'core/tool/service/server.h': '#include "tests/support/fixture.h"\n'},
             set(), ['core/tool/service/server.h:1: includes the test file tests/support/fixture.h']),
            ('an area missing from the table', {'core/tool/extra/x.h': '#include "base/text.h"\n'}, set(),
             ['core/tool/extra/x.h:1: area extra of core/tool has no floor']),
            ('a component missing from the table', {'core/other/a/a.h': '#pragma once\n'}, set(),
             ['core/other: no floors declared for this component']),
            ('a lent folder reaching into its component',
             {'core/tool/reads/counts.h': '#include "base/text.h"\n'}, set(),
             ['core/tool/reads/counts.h:1: reads (floor 0) includes base/text.h of base (floor 0)']),
            ('a borrower including another folder of the lender',
             {'core/agent/tools/tool.cpp': '#include "reads/counts.h"\n#include "../../tool/store/store.h"\n'}, set(),
             ['core/agent/tools/tool.cpp:2: includes ../../tool/store/store.h from another component']),
            ('a component the folder is not lent to',
             {'ui/desktop/app/main.cpp': '#include "../../../core/tool/reads/counts.h"\n'}, set(),
             ['ui/desktop/app/main.cpp:1: includes ../../../core/tool/reads/counts.h from another component']),
            ('an exception lets one include through',
             {'core/tool/base/text.h': '#include "store/store.h"\n'},
             {('core/tool/base/text.h', 'store/store.h')}, []),
            ('an exception that no longer applies', {}, {('core/tool/base/text.h', 'store/store.h')},
             ['core/tool/base/text.h: the exception for store/store.h no longer applies']),
        ]
        for name, files, exceptions, expected in cases:
            with self.subTest(name):
                found = self.problems(files, exceptions)
                self.assertEqual(len(found), len(expected), found)
                for problem, start in zip(sorted(found), sorted(expected)):
                    self.assertTrue(problem.startswith(start), f'{problem!r} does not start with {start!r}')

    def test_a_cycle_through_an_excepted_upward_include_is_still_reported(self):
        # An excepted include leaves the area graph, so it closes no cycle; one that is not
        # excepted still does.
        found = self.problems(
            {'core/tool/base/text.h': '#include "store/store.h"\n',
             'core/tool/store/store.h': '#include "base/text.h"\n'},
            {('core/tool/base/text.h', 'store/store.h')})
        self.assertEqual(found, [])
        found = self.problems(
            {'core/tool/base/text.h': '#include "store/store.h"\n#include "service/server.h"\n',
             'core/tool/service/server.h': '#include "base/text.h"\n'},
            {('core/tool/base/text.h', 'service/server.h')})
        self.assertEqual(len(found), 2, found)
        self.assertIn('areas include each other in a cycle: base -> store', found[1])

    def test_the_shared_libraries_keep_their_floors(self):
        # The floors declared for core/common itself: the text rules stand below the protocol, which
        # stands below the infrastructure; that never includes the formats (nor git), and the
        # formats and git stand beside each other.
        floors = {**FLOORS, 'core/common': check_includes.FLOORS['core/common']}
        base = {
            'core/common/include/ostrel/base/utf8.h': '#pragma once\n',
            'core/common/src/proto/wire.cc': '#include "ostrel/base/utf8.h"\n',
            'core/common/include/ostrel/common/rpc/channels.h': '#include "ostrel/proto/wire.h"\n',
            'core/common/include/ostrel/proto/wire.h': '#pragma once\n',
            'core/common/include/ostrel/common/text.h': '#include "ostrel/base/utf8.h"\n',
            'core/common/src/text.cpp': '#include "ostrel/common/text.h"\n',
            'core/common/include/ostrel/formats/record.h': '#include "ostrel/common/text.h"\n',
            'core/common/formats/record.cpp': '#include "ostrel/formats/record.h"\n#include "ostrel/common/text.h"\n',
            'core/common/include/ostrel/git/runner.h': '#include "ostrel/common/text.h"\n',
            'core/common/git/runner.cpp': '#include "ostrel/git/runner.h"\n',
            'core/common/tests/formats/record_test.cpp': '#include "ostrel/formats/record.h"\n',
            'core/tool/service/server.cpp': '#include "ostrel/formats/record.h"\n#include "ostrel/git/runner.h"\n',
        }
        cases = [
            ('the libraries as they are', {}, []),
            ('the infrastructure including a format',
             {'core/common/src/text.cpp': '#include "ostrel/common/text.h"\n#include "ostrel/formats/record.h"\n'},
             ['core/common/src/text.cpp:2: common (floor 2) includes ostrel/formats/record.h of formats (floor 3)',
              'core/common: areas include each other in a cycle: common -> formats']),
            ('an infrastructure header including a format',
             {'core/common/include/ostrel/common/text.h': '#include "ostrel/formats/record.h"\n'},
             ['core/common/include/ostrel/common/text.h:1: common (floor 2) includes ostrel/formats/record.h',
              'core/common: areas include each other in a cycle: common -> formats']),
            ('the protocol including the infrastructure',
             {'core/common/src/proto/wire.cc': '#include "ostrel/base/utf8.h"\n#include "ostrel/common/text.h"\n'},
             ['core/common/src/proto/wire.cc:2: proto (floor 1) includes ostrel/common/text.h of common (floor 2)',
              'core/common: areas include each other in a cycle: common -> proto']),
            ('the text rules including the protocol',
             {'core/common/include/ostrel/base/utf8.h': '#include "ostrel/proto/wire.h"\n'},
             ['core/common/include/ostrel/base/utf8.h:1: base (floor 0) includes ostrel/proto/wire.h of proto (floor 1)',
              'core/common: areas include each other in a cycle: base -> proto']),
            ('a format including git', {'core/common/formats/record.cpp': '#include "ostrel/git/runner.h"\n'},
             ['core/common/formats/record.cpp:1: formats (floor 3) includes ostrel/git/runner.h of git (floor 3)']),
            ('git including a format', {'core/common/git/runner.cpp': '#include "ostrel/formats/record.h"\n'},
             ['core/common/git/runner.cpp:1: git (floor 3) includes ostrel/formats/record.h of formats (floor 3)']),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                with tempfile.TemporaryDirectory() as root:
                    plant(root, {'core/agent/tools/tool.cpp': '#pragma once\n',
                                 'ui/desktop/app/main.cpp': '#pragma once\n', **base, **files})
                    found = check_includes.check(root, floors, set(), {}, SHARED)[0]
                self.assertEqual(len(found), len(expected), found)
                for problem, start in zip(sorted(found), sorted(expected)):
                    self.assertTrue(problem.startswith(start), f'{problem!r} does not start with {start!r}')

    def test_todays_tree_passes_and_is_read(self):
        problems, graphs = check_includes.check(ROOT)
        self.assertEqual(problems, [])
        # A broken pattern or resolution would pass with nothing to look at.
        self.assertIn(('history', 'base'), graphs['core/git-core'])
        self.assertIn(('conflicts', 'reads'), graphs['core/git-core'])
        self.assertIn(('formats', 'common'), graphs['core/common'])
        self.assertGreater(sum(len(places) for edges in graphs.values() for places in edges.values()), 500)


if __name__ == '__main__':
    unittest.main()
