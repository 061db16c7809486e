#!/usr/bin/env python3
"""check-layers.py sources on a small tree of family folders: a family reaches only its edges."""
import os
import subprocess
import sys
import tempfile
import unittest

from TreeFixture import write_tree

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'check-layers.py')

LAYERS = '''
core:
ui/kit/base: core
ui/kit/text: core
ui/kit/controls: ui/kit/base ui/kit/text
ui/kit/widgets: ui/kit/base
ui/kit: ui/kit/controls ui/kit/widgets
ui/host: ui/kit
'''

TREE = {
    'core/Core.h': '#pragma once\n',
    'ui/kit/base/Base.h': '#pragma once\n#include "core/Core.h"\n',
    'ui/kit/text/Text.h': '#pragma once\n#include "core/Core.h"\n',
    'ui/kit/controls/Control.h': '#pragma once\n#include "ui/kit/base/Base.h"\n#include "ui/kit/text/Text.h"\n',
    'ui/kit/widgets/Widget.h': '#pragma once\n#include "ui/kit/base/Base.h"\n',
    'ui/host/Host.cpp': '#include "ui/kit/controls/Control.h"\n#include "ui/kit/widgets/Widget.h"\n',
}


class CheckLayersTest(unittest.TestCase):
    def run_check(self, extra):
        with tempfile.TemporaryDirectory() as root:
            files = dict(TREE)
            files.update(extra)
            files['layers.txt'] = LAYERS
            write_tree(root, files)
            r = subprocess.run([sys.executable, CHECK, 'sources', root, os.path.join(root, 'layers.txt')],
                               capture_output=True, text=True)
            return r.returncode, r.stdout.splitlines()

    def test_families_within_their_edges_pass(self):
        self.assertEqual(self.run_check({}), (0, []))

    def test_a_family_below_may_not_include_one_above(self):
        rc, faults = self.run_check({'ui/kit/base/Bad.cpp': '#include "ui/kit/controls/Control.h"\n'})
        self.assertEqual(rc, 1)
        self.assertEqual(faults, [
            'ui/kit/base/Bad.cpp: ui/kit/base may not include ui/kit/controls ("ui/kit/controls/Control.h")'
        ])

    def test_sibling_families_stay_apart(self):
        rc, faults = self.run_check({'ui/kit/widgets/Bad.h': '#include "ui/kit/text/Text.h"\n'})
        self.assertEqual(rc, 1)
        self.assertEqual(faults, ['ui/kit/widgets/Bad.h: ui/kit/widgets may not include ui/kit/text ("ui/kit/text/Text.h")'])

    def test_a_family_may_include_what_its_edges_may(self):
        rc, faults = self.run_check({'ui/kit/controls/Deep.cpp': '#include "core/Core.h"\n'})
        self.assertEqual((rc, faults), (0, []))

    def test_a_family_may_not_include_the_folder_above_it(self):
        rc, faults = self.run_check({'ui/kit/widgets/Up.cpp': '#include "ui/host/Host.cpp"\n'})
        self.assertEqual(rc, 1)
        self.assertEqual(faults, ['ui/kit/widgets/Up.cpp: ui/kit/widgets may not include ui/host ("ui/host/Host.cpp")'])


if __name__ == '__main__':
    unittest.main()
