#!/usr/bin/env python3
"""tools/accountfiles on a scratch folder in place of /etc: each row changes the account files
there as a tool or a test might, or leaves them as they were, between a snapshot and the look
that names the files changed since.

Run by CTest with KOVAR_SOURCE_DIR in the environment."""

import os
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.environ['KOVAR_SOURCE_DIR'], 'tools', 'accountfiles')
NAMES = ['passwd', 'group', 'shadow', 'gshadow']


def write(path, text):
    with open(path, 'w', encoding='utf-8') as file:
        file.write(text)


def replace(path, text):
    """As the shadow tools write: a new file renamed into place."""
    write(path + '+', text)
    os.rename(path + '+', path)


def rewrite_in_place(path):
    """One character changed, the size kept, in the same file."""
    with open(path, 'r+b') as file:
        first = file.read(1)
        file.seek(0)
        file.write(b'X' if first != b'X' else b'Y')


def unreadable(path):
    os.chmod(path, 0)


# name, what is done before the snapshot, what is done after it, the files named
ROWS = [
    ('nothing done', None, None, []),
    ('an account added', None, lambda etc: replace(
        os.path.join(etc, 'passwd'), 'root:x:0:0::/root:/bin/sh\nanna:x:1000:1000::/:/bin/sh\n'),
     ['passwd']),
    ('a group line changed in place, the size kept', None,
     lambda etc: rewrite_in_place(os.path.join(etc, 'group')), ['group']),
    ('a file written again as it was', None,
     lambda etc: replace(os.path.join(etc, 'shadow'), 'root:*:1::::::\n'), []),
    ('a file removed', None, lambda etc: os.remove(os.path.join(etc, 'gshadow')), ['gshadow']),
    ('a file made that was not there', lambda etc: os.remove(os.path.join(etc, 'gshadow')),
     lambda etc: write(os.path.join(etc, 'gshadow'), 'root:*::\n'), ['gshadow']),
    ('a file the account may not read, changed in place, the size kept',
     lambda etc: unreadable(os.path.join(etc, 'shadow')),
     lambda etc: rewrite_in_place(os.path.join(etc, 'shadow')), ['shadow']),
    ('a file the account may not read, left as it was',
     lambda etc: unreadable(os.path.join(etc, 'shadow')), None, []),
]


class AccountFilesTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='accountfiles-')
        # Root reads every file: the script then runs as another account, which may not,
        # from a copy that account reaches (the checkout's folders may be closed to it).
        os.chmod(self.work, 0o755)
        self.script = os.path.join(self.work, 'accountfiles')
        shutil.copy(SCRIPT, self.script)
        os.chmod(self.script, 0o755)

    def tearDown(self):
        shutil.rmtree(self.work)

    def make_etc(self, name):
        etc = os.path.join(self.work, name)
        os.mkdir(etc)
        os.chmod(etc, 0o755)
        write(os.path.join(etc, 'passwd'), 'root:x:0:0::/root:/bin/sh\n')
        write(os.path.join(etc, 'group'), 'root:x:0:\n')
        write(os.path.join(etc, 'shadow'), 'root:*:1::::::\n')
        write(os.path.join(etc, 'gshadow'), 'root:*::\n')
        return etc

    def run_script(self, *arguments):
        command = [self.script] + list(arguments)
        if os.geteuid() == 0:
            command = ['setpriv', '--reuid=nobody', '--regid=nogroup', '--clear-groups'] + command
        result = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_names_each_file_changed_since_the_snapshot(self):
        for row, (name, before, after, expected) in enumerate(ROWS):
            with self.subTest(name):
                etc = self.make_etc('etc%d' % row)
                if before:
                    before(etc)
                snapshot = self.run_script('--etc', etc)
                self.assertEqual(len(snapshot.splitlines()), len(NAMES), snapshot)
                kept = os.path.join(self.work, 'snapshot%d' % row)
                write(kept, snapshot)
                os.chmod(kept, 0o644)
                if after:
                    after(etc)
                named = self.run_script('--etc', etc, '--changed', kept).splitlines()
                self.assertEqual(named, [os.path.join(etc, file) for file in expected])

    def test_refuses_what_it_does_not_know(self):
        result = subprocess.run([self.script, '--changed'], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)
        self.assertIn('usage', result.stderr)


if __name__ == '__main__':
    unittest.main()
