#!/usr/bin/env python3
"""tools/checklayers on a copy of the fixture tree, configured by CMake once: the tree as it
is passes, and each row breaks one rule and expects the check to fail and name the place.

Run by CTest with KOVAR_SOURCE_DIR, CMAKE_COMMAND and CMAKE_GENERATOR in the environment."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ['KOVAR_SOURCE_DIR']
CHECK = os.path.join(SOURCE_DIR, 'tools', 'checklayers')
FIXTURE = os.path.join(SOURCE_DIR, 'tests', 'layers', 'fixture')
ARGUMENTS = ['--library-folder', 'libs', '--program-folder', 'service',
             '--program-folder', 'configurator']

# name, file, line put on top of it, further arguments, what the failure names
BROKEN = [
    ('a library nobody links', 'service/station.cpp', '#include "beta/beta.h"', [],
     ['service/station.cpp:1: station includes "beta/beta.h" of beta']),
    ('a library linked by a PRIVATE dependency only', 'service/station.cpp',
     '#include <alpha/alpha.h>', [],
     ['service/station.cpp:1: station includes "alpha/alpha.h" of alpha']),
    ('a library of the same folder that is not linked', 'configurator/panel.cpp',
     '#include "alpha/ports.h"', [],
     ['configurator/panel.cpp:1: panel includes "alpha/ports.h" of alphaports']),
    ('a header of a library that lists none', 'configurator/panel.cpp',
     '#include "gamma/gammavalue.h"', [],
     ['configurator/panel.cpp:1: panel includes "gamma/gammavalue.h" of gamma']),
    ('a header including a PRIVATE dependency', 'libs/gamma/gamma.h',
     '#include "alpha/alpha.h"', [],
     ['libs/gamma/gamma.h:1: gamma includes "alpha/alpha.h" of alpha but does not link it '
      'PUBLIC']),
    ('a library including a program header', 'libs/beta/beta.cpp',
     '#include "../../service/station.h"', [],
     ['libs/beta/beta.cpp:1: the library beta includes the program header']),
    ('a program linking a forbidden library through another', None, None,
     ['--forbid-link', 'configurator=alpha'],
     ['configurator: panel links alpha: panel -> beta -> alpha']),
]


class CheckLayersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='checklayers-')
        cls.tree = os.path.join(cls.work, 'tree')
        cls.build = os.path.join(cls.work, 'build')
        shutil.copytree(FIXTURE, cls.tree)
        subprocess.run([os.environ['CMAKE_COMMAND'], '-S', cls.tree, '-B', cls.build,
                        '-G', os.environ['CMAKE_GENERATOR'],
                        '-DKOVAR_SOURCE_DIR=' + SOURCE_DIR],
                       check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def check(self, *arguments):
        return subprocess.run([sys.executable, CHECK, os.path.join(self.build, 'kovarlayers.txt'),
                               '--source-root', self.tree] + ARGUMENTS + list(arguments),
                              capture_output=True, text=True)

    def test_kept_rules_pass(self):
        result = self.check('--forbid-link', 'service=beta')
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_broken_rule_fails_and_names_the_place(self):
        for name, relative, line, arguments, expected in BROKEN:
            with self.subTest(name):
                path = os.path.join(self.tree, relative) if relative else None
                if path:
                    with open(path, encoding='utf-8') as file:
                        kept = file.read()
                    with open(path, 'w', encoding='utf-8') as file:
                        file.write(line + '\n' + kept)
                try:
                    result = self.check(*arguments)
                finally:
                    if path:
                        with open(path, 'w', encoding='utf-8') as file:
                            file.write(kept)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                faults = result.stdout.splitlines()
                self.assertEqual(len(faults), len(expected), result.stdout)
                for fault, start in zip(faults, expected):
                    self.assertTrue(fault.startswith(start), fault)

    def test_map_without_targets_fails(self):
        for name, text, expected in [('empty', '', 'no targets'),
                                     ('a fact before any target', 'source\t/nowhere.cpp\n',
                                      'no fact of a target')]:
            with self.subTest(name):
                broken = os.path.join(self.work, 'broken.txt')
                with open(broken, 'w', encoding='utf-8') as file:
                    file.write(text)
                result = subprocess.run([sys.executable, CHECK, broken,
                                         '--source-root', self.tree],
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, 1)
                self.assertIn(expected, result.stdout)

if __name__ == '__main__':
    unittest.main()
