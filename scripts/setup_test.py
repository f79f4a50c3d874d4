#!/usr/bin/env python3
"""The set-up script installs missing packages as root, through sudo for another user, and stops
with a message for a user who has neither. It runs on a copy of itself, with every package
reported missing and stand-ins for apt-get and sudo that only write down how they were called."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'setup.sh')
# What the script needs from the system besides the programs stood in for.
TOOLS = ['bash', 'grep', 'mktemp', 'find', 'dirname', 'rm', 'cat', 'env']
OTHER_USER = 65534


def stub(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, 'w', encoding='utf-8') as out:
        out.write('#!/bin/bash\n' + body + '\n')
    os.chmod(path, 0o755)


class SetupInstallsAsRootTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        os.chmod(self.root, 0o755)
        os.makedirs(os.path.join(self.root, 'tree', 'scripts'))
        shutil.copy(SCRIPT, os.path.join(self.root, 'tree', 'scripts', 'setup.sh'))
        self.log = os.path.join(self.root, 'calls.log')
        open(self.log, 'w').close()
        os.chmod(self.log, 0o666)

    def tearDown(self):
        shutil.rmtree(self.root)

    def run_setup(self, with_sudo, uid):
        bin_dir = tempfile.mkdtemp(dir=self.root)
        os.chmod(bin_dir, 0o755)
        for tool in TOOLS:
            os.symlink(shutil.which(tool), os.path.join(bin_dir, tool))
        stub(bin_dir, 'dpkg-query', 'exit 1')
        stub(bin_dir, 'npm', 'exit 0')
        stub(bin_dir, 'apt-get', f'echo "apt-get uid=$(id -u 2>/dev/null || echo ?) frontend=$DEBIAN_FRONTEND $*" >> {self.log}')
        os.symlink(shutil.which('id'), os.path.join(bin_dir, 'id'))
        if with_sudo:
            # Stands in for sudo: writes down the call and runs the command (as the same user).
            stub(bin_dir, 'sudo', f'echo "sudo $1" >> {self.log}; exec "$@"')
        command = [shutil.which('bash'), os.path.join(self.root, 'tree', 'scripts', 'setup.sh')]
        if uid != os.geteuid():
            command = [shutil.which('setpriv'), f'--reuid={uid}', f'--regid={uid}', '--clear-groups', *command]
        result = subprocess.run(command, env={'PATH': bin_dir, 'HOME': self.root}, capture_output=True, text=True, timeout=60)
        with open(self.log, encoding='utf-8') as calls:
            return result, calls.read().splitlines()

    def test_each_kind_of_user(self):
        me = os.geteuid()
        other = OTHER_USER if me == 0 else me
        cases = [
            # name, uid, sudo present, exit status, calls written down
            ('root', 0, True, 0, ['apt-get uid=0 frontend=noninteractive update -q', 'apt-get uid=0 frontend=noninteractive install']),
            ('user with sudo', other, True, 0, ['sudo env', f'apt-get uid={other} frontend=noninteractive update -q', 'sudo env',
                                                f'apt-get uid={other} frontend=noninteractive install']),
            ('user without sudo', other, False, 1, []),
        ]
        for name, uid, with_sudo, status, calls in cases:
            if uid == 0 and me != 0:
                continue
            with self.subTest(name):
                open(self.log, 'w').close()
                result, seen = self.run_setup(with_sudo, uid)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(len(seen), len(calls), seen)
                for line, start in zip(seen, calls):
                    self.assertTrue(line.startswith(start), f'{line!r} does not start with {start!r}')
                if calls:
                    self.assertIn('libgit2-dev', seen[-1])
                    self.assertIn('--no-install-recommends', seen[-1])
                else:
                    self.assertIn('needs root', result.stderr)
                    self.assertIn('libgit2-dev', result.stderr)


if __name__ == '__main__':
    unittest.main()
