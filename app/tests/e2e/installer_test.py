#!/usr/bin/python3
"""The installer under Wine, in a Wine prefix made for this test alone, as a
new Windows user meets it: a quiet install, the program it installed started
from there with its guide and the guide's Start menu entry, an update over the
running program and one over a save file, and a quiet uninstall that takes
the guide and its entry away too.

  installer_test.py <setup.exe> <release folder> <version> <folder of poke.exe>

ZENDRIK_INSTALLER_TIMEOUT sets how long (seconds) each step may take."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import savefile  # noqa: E402

SETUP = RELEASE = VERSION = BIN = None
TIMEOUT = float(os.environ.get("ZENDRIK_INSTALLER_TIMEOUT", "90"))
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zendrik"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
# Where Wine keeps what the Credential Manager stores.
CREDENTIALS_KEY = r"HKCU\Software\Wine\Credential Manager"
WM_COMMAND = 0x0111
IDM_AUTOSTART = 1280
TRAY_ICON_ID = 1
# What the program writes beside itself: the user's, never the installer's.
USER_FILES = ("zendrik.dat", "zendrik.log", "zendrik.jnl")
# The user's guide, installed beside the program with a Start menu entry.
GUIDE = "zendrik-manual.html"
GUIDE_SHORTCUT = "Zendrik の使い方.lnk"


def wait_for(predicate, what):
    deadline = time.time() + TIMEOUT
    while time.time() < deadline:
        if predicate():
            return
        time.sleep(0.3)
    raise AssertionError("timed out waiting for " + what)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def pictures_of(guide):
    """The files the guide's <img> elements show."""
    return re.findall(r'<img\b[^>]*\bsrc="([^"]+)"', read(guide).decode("utf-8"))


class Installer(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="zendrik-installer-")
        # A home of its own too: Wine would link the prefix's desktop to the
        # real one's, and the desktop shortcut would land there.
        self.env = dict(os.environ, WINEPREFIX=os.path.join(self.work, "prefix"),
                        HOME=self.work)
        self.program = None
        # The prefix is the slow part; a loaded machine gets more time for it.
        self.wine("wineboot", "-i", timeout=3 * TIMEOUT)

    def tearDown(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=self.env, capture_output=True)
        shutil.rmtree(self.work, ignore_errors=True)

    def wine(self, *args, timeout=None):
        """Runs a Windows program to its end; its exit code."""
        # Output to a file: Wine's service processes would hold a pipe open.
        with tempfile.TemporaryFile() as out:
            code = subprocess.run(["wine"] + [str(a) for a in args], env=self.env,
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                                  timeout=timeout or TIMEOUT).returncode
            out.seek(0)
            self.output = out.read().decode("utf-8", "replace")
        return code

    def unix(self, windows_path):
        assert windows_path[:3].upper() == "C:\\", windows_path
        return os.path.join(self.env["WINEPREFIX"], "drive_c",
                            *windows_path[3:].split("\\"))

    def registry(self, key):
        """The values of a key as {name: text}, or None when there is no key."""
        if self.wine("reg", "query", key) != 0:
            return None
        values = {}
        for line in self.output.splitlines():
            found = re.match(r"^\s+(\S+)\s+REG_\w+\s+(.*)$", line)
            if found:
                values[found.group(1)] = found.group(2).rstrip("\r")
        return values

    def run_value(self):
        return (self.registry(RUN_KEY) or {}).get("Zendrik")

    def poke(self, *args):
        return self.wine(os.path.join(BIN, "poke.exe"), *args)

    def release_files(self):
        return sorted(os.listdir(RELEASE))

    def assert_program_files_installed(self, folder):
        self.assertEqual(sorted(n for n in os.listdir(folder)
                                if n not in USER_FILES),
                         sorted(self.release_files() + ["uninstall.exe"]))
        for name in self.release_files():
            self.assertTrue(read(os.path.join(folder, name)) == read(os.path.join(RELEASE, name)),
                            name + " differs from the release's")

    def assert_folder_holds(self, folder, contents):
        self.assertEqual(sorted(os.listdir(folder)), sorted(contents))
        for name, data in contents.items():
            self.assertTrue(read(os.path.join(folder, name)) == data, name + " changed")

    def test_install_update_and_uninstall(self):
        folders = "echo %LOCALAPPDATA%&echo %APPDATA%&echo %USERPROFILE%"
        self.assertEqual(self.wine("cmd", "/c", folders), 0)
        local, roaming, profile = [line.strip() for line in self.output.splitlines()[:3]]
        install_dir = local + r"\Programs\Zendrik"
        folder = self.unix(install_dir)
        program_path = install_dir + r"\zendrik.exe"
        start_menu = self.unix(roaming + r"\Microsoft\Windows\Start Menu\Programs\Zendrik.lnk")
        guide_menu = os.path.join(os.path.dirname(start_menu), GUIDE_SHORTCUT)
        guide_path = install_dir + "\\" + GUIDE
        desktop = self.unix(profile + r"\Desktop\Zendrik.lnk")

        # Quiet install, with the start at sign-in chosen.
        self.assertEqual(self.wine(SETUP, "/S", "/AUTOSTART=1"), 0)
        self.assert_program_files_installed(folder)
        for shortcut in (start_menu, desktop):
            # Its link target, in the ANSI code page.
            self.assertIn(program_path.encode("cp932"), read(shortcut), shortcut)
        # The guide and every picture it shows lie beside the program, and
        # the Start menu opens the guide.
        self.assertIn(GUIDE, self.release_files())
        pictures = pictures_of(os.path.join(folder, GUIDE))
        self.assertTrue(pictures, "the guide shows no picture")
        for picture in pictures:
            self.assertTrue(os.path.isfile(os.path.join(folder, picture)), picture)
        self.assertIn(guide_path.encode("cp932"), read(guide_menu))
        self.assertNotIn(program_path.encode("cp932"), read(guide_menu))
        entry = self.registry(UNINSTALL_KEY)
        self.assertIsNotNone(entry)
        size_kb = int(entry.pop("EstimatedSize"), 16)
        program_bytes = sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder))
        self.assertEqual(size_kb, (program_bytes + 1023) // 1024)
        self.assertEqual(entry, {
            "DisplayName": "Zendrik",
            "DisplayVersion": VERSION,
            "Publisher": "Zendrik developers",
            "DisplayIcon": program_path,
            "InstallLocation": install_dir,
            "UninstallString": '"%s\\uninstall.exe"' % install_dir,
            "QuietUninstallString": '"%s\\uninstall.exe" /S' % install_dir,
            "NoModify": "0x1",
            "NoRepair": "0x1",
        })
        installer_run_value = self.run_value()
        self.assertEqual(installer_run_value, '"%s"' % program_path)

        # The installed program starts into the notification area.
        with open(os.path.join(folder, "zendrik.dat"), "wb") as f:
            f.write(savefile.save_file(savefile.profile(smtp_server="127.0.0.1", log_level=6),
                                       [savefile.record() for _ in range(20)]))
        self.program = subprocess.Popen(["wine", os.path.join(folder, "zendrik.exe")],
                                        cwd=self.work, env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self.poke("tray", "pxclass", TRAY_ICON_ID) == 0,
                 "the tray icon of the installed program")

        # Its own menu takes the installer's value as its own: the first
        # toggle turns it off, the second writes the very same text again.
        self.assertEqual(self.poke("post", "pxclass", WM_COMMAND, IDM_AUTOSTART, 0), 0)
        wait_for(lambda: self.run_value() is None, "the program to turn autostart off")
        self.assertEqual(self.poke("post", "pxclass", WM_COMMAND, IDM_AUTOSTART, 0), 0)
        wait_for(lambda: self.run_value() is not None, "the program to turn autostart on")
        self.assertEqual(self.run_value(), installer_run_value)

        # An update while it runs ends it through its exit command first.
        self.assertEqual(self.wine(SETUP, "/S"), 0)
        self.assertEqual(self.program.wait(timeout=TIMEOUT), 0)
        self.assertTrue(read(os.path.join(folder, "zendrik.log")).endswith(b"stopped\r\n"))
        self.assert_program_files_installed(folder)
        self.assertTrue(os.path.isfile(desktop))
        self.assertTrue(os.path.isfile(guide_menu))
        self.assertEqual(self.run_value(), installer_run_value, "the update keeps the choice")

        # An update that cannot replace a file (here one held open) puts
        # back what it moved: the folder stays the earlier version, whole.
        with open(os.path.join(folder, "pimbrel.dll"), "wb") as f:
            f.write(b"an earlier version")
        before = {name: read(os.path.join(folder, name)) for name in os.listdir(folder)}
        holder = subprocess.Popen(["wine", os.path.join(BIN, "poke.exe"), "hold",
                                   program_path.replace("zendrik.exe", "tarvia.dll"),
                                   str(int(TIMEOUT * 1000))],
                                  env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            self.assertNotEqual(self.wine(SETUP, "/S"), 0)
        finally:
            holder.kill()
            holder.wait()
            holder.stdout.close()
        self.assert_folder_holds(folder, before)

        # An update over an earlier version keeps the save file, the log and
        # the send journal.
        kept = {name: read(os.path.join(folder, name)) for name in USER_FILES
                if os.path.exists(os.path.join(folder, name))}
        self.assertEqual(self.wine(SETUP, "/S"), 0)
        self.assert_program_files_installed(folder)
        for name, data in kept.items():
            self.assertTrue(read(os.path.join(folder, name)) == data, name + " changed")

        # The quiet uninstall runs on from a copy of itself after the command
        # ends; it keeps the settings, the stored password among them.
        password = "Zendrik:SMTP:me@127.0.0.1"
        self.assertEqual(self.poke("cred-write", password, "me", b"secret".hex()), 0)
        quiet = self.registry(UNINSTALL_KEY)["QuietUninstallString"]
        uninstaller, switch = re.match(r'^"([^"]+)" (/S)$', quiet).groups()
        self.assertEqual(self.wine(uninstaller, switch), 0)
        wait_for(lambda: sorted(os.listdir(folder)) == sorted(kept),
                 "the uninstaller to remove the program files")
        wait_for(lambda: self.registry(UNINSTALL_KEY) is None, "the uninstall entry to go")
        self.assert_folder_holds(folder, kept)
        self.assertFalse(os.path.exists(start_menu))
        self.assertFalse(os.path.exists(desktop))
        self.assertFalse(os.path.exists(guide_menu))
        for name in [GUIDE] + pictures:
            self.assertFalse(os.path.exists(os.path.join(folder, name)), name)
        self.assertIsNone(self.run_value())
        self.assertIsNotNone(self.registry(CREDENTIALS_KEY + "\\Generic: " + password))


def main():
    global SETUP, RELEASE, VERSION, BIN
    SETUP, RELEASE, VERSION, BIN = sys.argv[1:5]
    SETUP, RELEASE, BIN = map(os.path.abspath, (SETUP, RELEASE, BIN))
    del sys.argv[1:5]
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
