#!/usr/bin/python3
"""The run command's demo as a newcomer meets it: `bash scripts/run.sh` in a
scratch copy of the source tree, with a Wine prefix that does not exist yet,
no display of its own and a port of its own. The demo mail must reach the
local server within two minutes of the program's start.

  run_demo_test.py <folder of the Windows binaries (for poke.exe)>

The run command gets --until-mail, so it ends Zendrik once the mail is in.
Afterwards ツール → ログファイルを開く must open the log in that prefix."""

import email
import email.policy
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
BIN = None
SMTP_PORT = 25430
# Set-up on a fresh machine: the build, the tools, the prefix; then the mail.
RUN_TIMEOUT = 780
WM_COMMAND = 0x0111
CMD_OPEN_LOG = 1254
DEMO_SUBJECT = "Zendrik からのお試しメール"
NOT_COPIED = {".git", "dist", "run", "__pycache__"}
# Variables of the test command that would point the copy at this tree.
NOT_INHERITED = ("DISPLAY", "WINEPREFIX", "ZENDRIK_ROOT", "ZENDRIK_BUILD", "ZENDRIK_BUILD_ROOT",
                 "ZENDRIK_WINEPREFIX", "ZENDRIK_TARGETS", "ZENDRIK_WARM_EXE", "LC_ALL", "LANG")


def scratch_copy(target):
    def ignore(folder, names):
        if os.path.abspath(folder) != ROOT:
            return [n for n in names if n == "__pycache__"]
        # The build folder of this test run may lie in the tree under any name.
        inside = os.path.relpath(BIN, ROOT).split(os.sep)[0]
        return [n for n in names
                if n in NOT_COPIED or n == inside or n.startswith("build")
                or n.startswith(".wineprefix")]
    shutil.copytree(ROOT, target, ignore=ignore, symlinks=True)


def wait_for(predicate, timeout, what):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return
        time.sleep(0.5)
    raise AssertionError("timed out waiting for " + what)


class RunDemo(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="zendrik-run-demo-")
        self.tree = os.path.join(self.work, "zendrik")
        scratch_copy(self.tree)
        self.prefix = os.path.join(self.tree, ".wineprefix")
        self.env = {k: v for k, v in os.environ.items() if k not in NOT_INHERITED}
        self.env["LANG"] = "C.UTF-8"
        self.env["ZENDRIK_SMTP_PORT"] = str(SMTP_PORT)
        self.output_path = os.path.join(self.work, "run.out")
        self.run_proc = None

    def tearDown(self):
        if self.run_proc and self.run_proc.poll() is None:
            self.run_proc.terminate()
            try:
                self.run_proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.run_proc.kill()
        wine_env = dict(self.env, WINEPREFIX=self.prefix)
        subprocess.run(["wineserver", "-k"], env=wine_env, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=wine_env, capture_output=True)
        shutil.rmtree(self.work, ignore_errors=True)

    def output(self):
        with open(self.output_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def test_demo_mail_arrives_on_a_fresh_prefix(self):
        self.assertFalse(os.path.exists(self.prefix))
        started = None
        # Output to a file: Wine's service processes would hold a pipe open.
        with open(self.output_path, "wb") as out:
            self.run_proc = subprocess.Popen(["bash", "scripts/run.sh", "--until-mail"],
                                             cwd=self.tree, env=self.env,
                                             stdin=subprocess.DEVNULL, stdout=out,
                                             stderr=subprocess.STDOUT)
            deadline = time.time() + RUN_TIMEOUT
            mail_seen = None
            while self.run_proc.poll() is None and time.time() < deadline:
                text = self.output()
                if started is None and "starting Zendrik" in text:
                    started = time.time()
                if mail_seen is None and "=== mail received" in text:
                    mail_seen = time.time()
                time.sleep(0.5)
        text = self.output()
        sys.stdout.write(text)
        self.assertIsNotNone(self.run_proc.poll(), "run.sh still running after %d s" % RUN_TIMEOUT)
        self.assertEqual(self.run_proc.returncode, 0)
        self.assertIsNotNone(started)
        self.assertIsNotNone(mail_seen)
        # The run command looks for new mail every second.
        self.assertLessEqual(mail_seen - started, 120 + 2,
                             "the demo mail came later than two minutes after the start")

        self.assertNotIn("cannot change locale", text)
        self.assertIn("=== mail received (message-0001) ===", text)
        self.assertIn("Subject: " + DEMO_SUBJECT, text)
        self.assertRegex(text, r"release folder .*: \d+ files, \d+\.\d MB")
        self.assertRegex(text, r"release zip .*\.zip: \d+\.\d MB")
        self.assertRegex(text, r"release installer .*-setup\.exe: \d+\.\d MB")
        due = re.search(r"due at (\d\d):(\d\d)", text)
        self.assertIsNotNone(due, "the run command names the send time")

        mails = os.path.join(self.tree, "run", "mails")
        with open(os.path.join(mails, "message-0001.eml"), "rb") as f:
            message = email.message_from_bytes(f.read(), policy=email.policy.default)
        self.assertEqual(str(message["Subject"]), DEMO_SUBJECT)
        self.assertEqual(message["From"].addresses[0].display_name, "ゼンドリック")
        self.assertEqual(message["To"], "demo@example.com")
        self.assertIn("Zendrik の定時メールです。", message.get_content())
        self.assertEqual(len(glob.glob(os.path.join(mails, "message-*.eml"))), 1)

        # Only what runs was built: no test programs in the copy's build.
        built = os.listdir(os.path.join(self.tree, "build", "win", "bin"))
        self.assertEqual([n for n in built if n.endswith("_test.exe")], [])

        self.open_log_opens_notepad()

    def open_log_opens_notepad(self):
        env = dict(self.env, WINEPREFIX=self.prefix, LANG="ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8",
                   WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                   DISPLAY=os.environ["DISPLAY"])
        poke = os.path.join(BIN, "poke.exe")

        def run_poke(*args):
            return subprocess.run(["wine", poke] + [str(a) for a in args], env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=60).returncode

        folder = os.path.join(self.tree, "run", "zendrik")
        program = subprocess.Popen(["wine", os.path.join(folder, "zendrik.exe")], cwd=folder,
                                   env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: run_poke("find", "pxclass") == 0, 60, "Zendrik's window")
            self.assertEqual(run_poke("post", "pxclass", WM_COMMAND, CMD_OPEN_LOG, 0), 0)
            wait_for(lambda: run_poke("find", "Notepad") == 0, 60, "Notepad with the log")
        finally:
            program.kill()
            program.wait()
        # The run command ended the first start only after it had stored the
        # time of its run, so this start found nothing missed.
        with open(os.path.join(folder, "zendrik.log"), "rb") as f:
            sends = [line for line in f.read().split(b"\r\n") if b"send mail timer:" in line]
        self.assertEqual(len(sends), 1, sends)


def main():
    global BIN
    BIN = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
