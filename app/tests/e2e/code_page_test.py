#!/usr/bin/python3
"""Japanese on any Windows: the real zendrik.exe under Wine with an English
system locale (code page 1252) shows its boxes, dialog, main window, tray
tip and balloon in Japanese, read back as UTF-16; typed text code page 932
lacks is said and kept as 〓; a folder named with 𠮷 works under 932 and
1252; and the mail is the same bytes under both.

  code_page_test.py <folder of the Windows binaries>

Uses the machinery of e2e_test.py (its own Xvfb display and Wine prefix).
Wine takes the system code page from the locale of each process it starts,
so one prefix serves both. Screenshots go to <build>/screenshots."""

import datetime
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
sys.path.insert(0, HERE)
import e2e_test  # noqa: E402
import savefile  # noqa: E402
from e2e_test import poke, wait_for, local_time  # noqa: E402

PORT = 25436
IDOK, IDCANCEL = 1, 2
IDC_SUBJECT, IDC_OK_BUTTON, IDC_OAUTH_STATUS = 1203, 1206, 1035
IDM_RESTORE = 1271
WM_COMMAND = e2e_test.WM_COMMAND
DIALOG = r"^Zendrik ver\.1\.03$"


def english():
    """The environment of a program on an English Windows."""
    return dict(e2e_test.ENV, LANG="C.UTF-8", LC_ALL="C.UTF-8")


def utf8(*args, check=True):
    return poke(*args, check=check).stdout.decode("utf-8").replace("\r\n", "\n")


def screenshot(name, window_name=None):
    """The whole display, once a window of that name shows (drawn a moment
    after it maps)."""
    if window_name:
        wait_for(lambda: e2e_test.xdotool("search", "--onlyvisible", "--name",
                                          window_name).stdout.split(),
                 what="a window to photograph")
    time.sleep(1)
    folder = os.path.join(os.path.dirname(e2e_test.BIN), "screenshots")
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["import", "-window", "root", os.path.join(folder, "code-page-" + name + ".png")],
                   env=e2e_test.ENV, capture_output=True, timeout=60)


def same_but_time(raw):
    """The mail without what differs from one sending to the next."""
    raw = re.sub(rb"(?m)^Date: .*$", b"Date: -", raw)
    raw = re.sub(rb"(?m)^Message-ID: .*$", b"Message-ID: -", raw)
    return re.sub(rb"----=_Zendrik_[0-9a-f]+", b"----=_Zendrik_-", raw)


class JapaneseOnAnyWindows(unittest.TestCase):
    setUp = e2e_test.EndToEnd.setUp
    tearDown = e2e_test.EndToEnd.tearDown
    program = e2e_test.EndToEnd.program
    write_save_file = e2e_test.EndToEnd.write_save_file

    def test_first_start_dialog_main_window_and_typed_text_on_an_english_system(self):
        program = self.program().start(env=english())
        self.assertEqual(utf8("box-text-utf8", 20000),
                         "はじめての起動ですね。\n最初に初期設定をしてください。")
        screenshot("1252-first-start", "^Zendrik$")
        e2e_test.press_box(IDOK)
        window = e2e_test.settings_dialog_window()
        # A text from the template and one the program sets.
        self.assertEqual(utf8("gettext-utf8", "#32770", "Zendrik ver.1.03", IDCANCEL), "キャンセル")
        self.assertEqual(utf8("gettext-utf8", "#32770", "Zendrik ver.1.03", IDC_OAUTH_STATUS),
                         "サインインしていません")
        screenshot("1252-settings-dialog")
        e2e_test.xdotool("windowfocus", "--sync", window)
        e2e_test.xdotool("type", "--delay", "20", "me@example.com")
        e2e_test.xdotool("key", "Tab", "Tab")
        e2e_test.xdotool("type", "--delay", "20", "mail.example.com")
        e2e_test.xdotool("key", "Return")
        wait_for(lambda: os.path.exists(program.path("zendrik.dat")), what="zendrik.dat")

        poke("post", "pxclass", WM_COMMAND, IDM_RESTORE, 0)
        # Its caption is the dialog's, which is gone by now.
        wait_for(lambda: e2e_test.xdotool("search", "--onlyvisible", "--name", DIALOG).stdout.split(),
                 what="the main window")
        self.assertEqual(utf8("window-text-utf8", "pxclass", "-"), "Zendrik ver.1.03")
        # 𠮷 and an emoji are typed (as the input method hands them over);
        # OK keeps them as 〓 and says so.
        e2e_test.set_text("pxclass", "-", IDC_SUBJECT, "𠮷野家で😀会議")
        self.assertEqual(utf8("gettext-utf8", "pxclass", "-", IDC_SUBJECT), "𠮷野家で😀会議")
        screenshot("1252-main-window")
        e2e_test.click("pxclass", "-", IDC_OK_BUTTON)
        self.assertEqual(utf8("box-text-utf8", 20000),
                         "送信できない文字が含まれています（〓として送られます）")
        screenshot("1252-box", "^Zendrik$")
        e2e_test.press_box(IDOK)
        wait_for(lambda: savefile.read_records(program.read("zendrik.dat"), 20)[0]["subject"]
                 == "〓野家で〓会議".encode("cp932"), what="the saved subject")
        self.assertEqual(e2e_test.exit_program(program), 0)

    def test_tray_tip_and_balloon_on_an_english_system(self):
        mails = tempfile.mkdtemp(prefix="zendrik-e2e-mails-")
        e2e_test.start_smtpd(mails, "--refuse-rcpt", "refused@example.com", port=PORT)
        try:
            with e2e_test.recording_shell():
                now = e2e_test.early_in_a_minute(30)
                due = now + datetime.timedelta(minutes=1)
                head = savefile.profile(mail_address="me@example.com", smtp_server="127.0.0.1",
                                        smtp_port=PORT, log_level=2, check_interval=20,
                                        last_check=local_time(now))
                records = [savefile.record(enabled=True, name="拒否される", month_mask=0xFFF,
                                           week_mask=0x7F, to="refused@example.com",
                                           send_time=due.hour * 100 + due.minute,
                                           subject="連絡", body="本文")]
                records += [savefile.record() for _ in range(19)]
                self.write_save_file(savefile.save_file(head, records))
                program = self.program()
                shutil.copy(os.path.join(e2e_test.BIN, "shellspy.dll"),
                            program.path("shell32.dll"))
                program.start(env=english())

                def calls(flag):
                    return [c for c in program.shell_calls()
                            if c["kind"] == "notify" and c["flags"] & flag]

                wait_for(lambda: calls(e2e_test.NIF_INFO), timeout=150, what="the balloon")
                screenshot("1252-balloon")
                balloon = calls(e2e_test.NIF_INFO)[0]
                self.assertEqual(balloon["title"], "送信に失敗しました")
                self.assertEqual(balloon["info"],
                                 "拒否される %s: 送信先のメールアドレスが正しくありません"
                                 % due.strftime("%m/%d %H:%M"))
                wait_for(lambda: calls(e2e_test.NIF_TIP)[-1]["tip"] == "Zendrik\n送信失敗 1 件",
                         what="the count in the tip")
                self.assertEqual(e2e_test.exit_program(program), 0)
        finally:
            e2e_test.stop_smtpd(mails)

    def test_a_folder_named_with_a_character_no_code_page_has(self):
        """Under 932 and 1252 alike the program finds its save file in a folder
        named with 𠮷, writes its log there and sends a file from it; the mail
        is the same bytes under both."""
        sent = {}
        for code_page, env in (("932", e2e_test.ENV), ("1252", english())):
            with self.subTest(code_page=code_page):
                sent[code_page] = self._send_from_a_folder_named_with_yoshi(env)
        self.assertEqual(sent["932"], sent["1252"])

    def _send_from_a_folder_named_with_yoshi(self, env):
        mails = tempfile.mkdtemp(prefix="zendrik-e2e-mails-")
        folder = tempfile.mkdtemp(prefix="zendrik-𠮷野家-")
        for name in e2e_test.BINARIES:
            shutil.copy(os.path.join(e2e_test.BIN, name), folder)
        attached = os.path.join(folder, "𠮷の報告.txt")
        with open(attached, "wb") as f:
            f.write("報告です\r\n".encode("cp932"))
        e2e_test.start_smtpd(mails, port=PORT)
        try:
            day_back = datetime.datetime.now() - datetime.timedelta(days=1)
            head = savefile.profile(mail_address="me@example.com", user_name="差出人",
                                    smtp_server="127.0.0.1", smtp_port=PORT, log_level=6,
                                    last_check=local_time(day_back))
            records = [savefile.record(enabled=True, send_unsent=True, name="毎日",
                                       month_mask=0xFFF, week_mask=0x7F, send_time=1,
                                       to="a@example.com", subject="定時連絡",
                                       body="本日の連絡です。\r\n二行目")]
            records += [savefile.record() for _ in range(19)]
            with open(os.path.join(folder, "zendrik.dat"), "wb") as f:
                f.write(savefile.save_file(head, records, {0: ["Z:" + attached.replace("/", "\\")]}))
            program = e2e_test.Program(folder)
            self.programs.append(program)
            program.start(env=env)
            wait_for(lambda: b"send mail success" in program.read("zendrik.log")
                     if os.path.exists(program.path("zendrik.log")) else False,
                     timeout=60, what="the log beside the program")
            self.assertNotEqual(poke("box-text", 500, check=False).returncode, 0, "a box")
            self.assertIn(b"Zendrik start", program.read("zendrik.log"))
            self.assertEqual(e2e_test.exit_program(program), 0)
            # The run wrote its last check back into the same file.
            self.assertGreater(savefile.read_profile(program.read("zendrik.dat"))["lastCheck"],
                               local_time(day_back))
            return sorted(same_but_time(open(path, "rb").read())
                          for path in glob.glob(os.path.join(mails, "message-*.eml")))
        finally:
            e2e_test.stop_smtpd(mails)
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    e2e_test.main()
