#!/usr/bin/env python3
"""The include check on small trees: what it must let through, and what it
must stop, naming the rule."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CHECK = os.path.join(ROOT, 'scripts', 'check-includes.py')

# A header in each place the rules name.
HEADERS = ['app/platform/Clock.h', 'app/settings/Profile.h', 'app/delivery/Journal.h',
           'app/schedule/Scheduler.h', 'app/win32/Win32RunKey.h', 'app/ui/MainWindow.h',
           'app/testing/ManualClock.h', 'app/res/resource.h', 'util/pimbrel.h',
           'net/brannet.h', 'toolkit/QorWindow.h', 'net/tests/ScriptedSmtpPeer.h']

# (file, what it includes, the part of the message that must appear, or None)
CASES = [
    ('app/schedule/NextSend.cpp', 'delivery/Journal.h', None),
    ('app/schedule/NextSend.cpp', 'Scheduler.h', None),  # its own folder
    ('app/delivery/MailWorker.cpp', 'brannet.h', None),
    ('app/ui/MainForm.cpp', 'QorWindow.h', None),
    ('app/ui/MainForm.cpp', 'res/resource.h', None),
    ('app/settings/tests/Profile_test.cpp', 'testing/ManualClock.h', None),
    ('app/delivery/tests/Journal_test.cpp', 'ScriptedSmtpPeer.h', None),
    ('app/main.cpp', 'win32/Win32RunKey.h', None),
    ('app/settings/Profile.cpp', 'ui/MainWindow.h', 'settings may not include ui (rule "settings:'),
    ('app/delivery/Journal.cpp', 'schedule/Scheduler.h', 'delivery may not include schedule'),
    ('app/schedule/Scheduler.cpp', 'win32/Win32RunKey.h', 'schedule may not include win32'),
    ('app/platform/Clock.cpp', 'QorWindow.h', 'platform may not include tarvia'),
    ('app/win32/Win32RunKey.cpp', 'ui/MainWindow.h', 'win32 may not include ui'),
    ('app/settings/Profile.cpp', 'testing/ManualClock.h', 'settings may not include testing'),
    ('app/schedule/Scheduler.cpp', 'ScriptedSmtpPeer.h', 'schedule may not include lib-tests'),
    ('app/schedule/tests/Scheduler_test.cpp', 'ui/MainWindow.h',
     'schedule tests may not include ui'),
    ('app/ui/MainForm.cpp', 'Scheduler.h', 'room path'),
    ('app/ui/MainForm.cpp', 'Missing.h', 'not found'),
]


class CheckIncludesTest(unittest.TestCase):
    def run_on(self, path, name):
        with tempfile.TemporaryDirectory() as tree:
            os.makedirs(os.path.join(tree, 'app'))
            shutil.copy(os.path.join(ROOT, 'app', 'INCLUDE_RULES'), os.path.join(tree, 'app'))
            for header in HEADERS:
                os.makedirs(os.path.join(tree, os.path.dirname(header)), exist_ok=True)
                open(os.path.join(tree, header), 'w').close()
            os.makedirs(os.path.join(tree, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(tree, path), 'w') as f:
                f.write(f'#include <vector>\n\n#include "{name}"\n')
            subprocess.run(['git', 'init', '-q', tree], check=True)
            subprocess.run(['git', 'add', '-A'], cwd=tree, check=True)
            return subprocess.run([sys.executable, CHECK, tree], capture_output=True, text=True)

    def test_cases(self):
        for path, name, message in CASES:
            with self.subTest(file=path, include=name):
                result = self.run_on(path, name)
                if message is None:
                    self.assertEqual(0, result.returncode, result.stdout)
                else:
                    self.assertEqual(1, result.returncode, result.stdout)
                    self.assertIn(f'{path}:3: "{name}"', result.stdout)
                    self.assertIn(message, result.stdout)


if __name__ == '__main__':
    unittest.main()
