#!/usr/bin/python3
"""End-to-end tests: the real zendrik.exe under Wine on its own Xvfb display,
in its own Wine prefix, with a real SMTP server on 127.0.0.1.

  e2e_test.py <folder of the Windows binaries>

Message boxes are read and answered with poke.exe; the settings dialog is
filled by keyboard through xdotool, as a person would."""

import datetime
import email
import email.policy
import email.utils
import base64
import glob
import json
import os
import re
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request
import zoneinfo

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, HERE)
import savefile  # noqa: E402

BIN = None
ENV = None
SMTP_PORT = 25410
TLS_PORT = 25411
LOGIN, PASSWORD = "zendrik", "p4ss-w0rd"
BINARIES = ("zendrik.exe", "poke.exe", "tarvia.dll", "brannet.dll", "pimbrel.dll",
            "libstdc++-6.dll", "libgcc_s_dw2-1.dll")
WM_COMMAND = 0x0111
NIN_BALLOONUSERCLICK = 0x0405
NIM_MODIFY, NIF_TIP, NIF_INFO, NIIF_WARNING = 1, 0x04, 0x10, 2
NOTIFYICONDATAW_V2_SIZE = 936
WM_RBUTTONDOWN = 0x0204
WM_KEYDOWN = 0x0100
VK_RETURN, VK_ESCAPE, VK_UP, VK_DOWN = 0x0D, 0x1B, 0x26, 0x28


def sjis(text):
    return text.encode("cp932")


class Program:
    """One zendrik.exe in a folder of its own."""

    def __init__(self, folder):
        self.folder = folder
        self.proc = None

    def start(self, env=None):
        self.proc = subprocess.Popen(["wine", os.path.join(self.folder, "zendrik.exe")],
                                     cwd=self.folder, env=env or ENV, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def start_with_recording_shell(self):
        """Starts with shellspy.dll as the program's shell32.dll: every
        Shell_NotifyIconA and ShellExecuteA call is written to shell-calls.txt
        (see shellspy.cpp), then handed on to Wine's shell32, so the tray and
        the viewer still do their part. Only zendrik.exe takes it (an
        override of its own) and only while recording_shell() holds."""
        shutil.copy(os.path.join(BIN, "shellspy.dll"), self.path("shell32.dll"))
        return self.start()

    def shell_calls(self):
        """The recorded shell calls, texts decoded from UTF-8."""
        if not os.path.exists(self.path("shell-calls.txt")):
            return []

        def text(field):
            return "" if field == "-" else bytes.fromhex(field).decode("utf-8")

        calls = []
        for line in self.read("shell-calls.txt").decode("ascii").splitlines():
            fields = line.split(" ")
            if fields[0] == "notify":
                message, size, uid, flags, info_flags = map(int, fields[1:6])
                calls.append(dict(kind="notify", message=message, size=size, id=uid,
                                  flags=flags, info_flags=info_flags, tip=text(fields[6]),
                                  title=text(fields[7]), info=text(fields[8])))
            else:
                calls.append(dict(kind="execute", verb=text(fields[1]), file=text(fields[2])))
        return calls

    def wait(self, timeout=30):
        return self.proc.wait(timeout=timeout)

    def running(self):
        return self.proc.poll() is None

    def path(self, name):
        return os.path.join(self.folder, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def log_messages(self):
        """The log's messages without their time stamps."""
        lines = self.read("zendrik.log").split(b"\r\n")
        assert lines[-1] == b"", "the log ends in CR LF"
        return [line[20:] for line in lines[:-1]]


def poke(*args, check=True):
    # Output goes through a file: a Wine process that poke happens to start
    # (the wineserver, the desktop) would hold a pipe open long after it ends.
    with tempfile.TemporaryFile() as out:
        result = subprocess.run(["wine", os.path.join(BIN, "poke.exe")] + [str(a) for a in args],
                                env=ENV, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.DEVNULL, timeout=60)
        out.seek(0)
        result.stdout = out.read()
    if check and result.returncode != 0:
        raise AssertionError("poke %s failed (%d)" % (" ".join(map(str, args)), result.returncode))
    return result


def box_text(timeout_ms=20000):
    out = poke("box-text", timeout_ms).stdout
    return out.replace(b"\r\n", b"\n")


def press_box(button_id):
    poke("box-press", button_id)


def xdotool(*args):
    return subprocess.run(["xdotool"] + list(args), env=ENV, capture_output=True,
                          text=True, timeout=60)


def settings_dialog_window(timeout=20):
    """X window of the visible settings dialog (caption "Zendrik ver.1.03")."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = xdotool("search", "--onlyvisible", "--name", r"^Zendrik ver\.1\.03$")
        ids = found.stdout.split()
        if ids:
            return ids[-1]
        time.sleep(0.2)
    raise AssertionError("the settings dialog did not appear")


def wait_for(predicate, timeout=30, what="condition"):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return
        time.sleep(0.2)
    raise AssertionError("timed out waiting for " + what)


def set_text(cls, title, control_id, text):
    """Gives a control the text as UTF-16, the way the input method hands
    what the user typed to the window."""
    poke("settext", cls, title, control_id, text.encode("utf-8").hex())


def click(cls, title, control_id):
    poke("click", cls, title, control_id)


def receiver_decode(chunks):
    """ISO-2022-JP bytes decoded as mail readers on the web platform decode
    them: Node's TextDecoder, which knows NEC row 13 and rows 89-92."""
    script = ("const chunks = JSON.parse(require('fs').readFileSync(0, 'utf8'));"
              "const decoder = new TextDecoder('iso-2022-jp', {fatal: true});"
              "process.stdout.write(JSON.stringify("
              "chunks.map(h => decoder.decode(Buffer.from(h, 'hex')))));")
    result = subprocess.run(["node", "-e", script], input=json.dumps([c.hex() for c in chunks]),
                            capture_output=True, text=True, timeout=60, check=True)
    return json.loads(result.stdout)


def start_smtpd(mails, *options, port=SMTP_PORT):
    server = subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "scripts", "smtpd.py"),
                             "--port", str(port), "--dir", mails, "--daemon"] + list(options),
                            capture_output=True, timeout=60)
    assert server.returncode == 0, server.stderr


def stop_smtpd(mails):
    subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "scripts", "smtpd.py"),
                    "--dir", mails, "--stop"], capture_output=True, timeout=60)
    shutil.rmtree(mails, ignore_errors=True)


IDP_PORT, UNTRUSTED_IDP_PORT, XOAUTH2_PORT = 25412, 25413, 25414
OAUTH_ACCOUNT = "taro@example.com"
OAUTH_TARGET = "Zendrik:OAuth:%s@localhost" % OAUTH_ACCOUNT
IDC_OAUTH_SIGN_IN, IDC_OAUTH_STATUS, IDC_OAUTH_ADDRESS = 1033, 1035, 1036


def start_provider(folder, port, certs, cert):
    started = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "identity_provider.py"),
                              "--port", str(port), "--dir", folder, "--daemon",
                              "--cert", os.path.join(certs, cert + ".pem"),
                              "--key", os.path.join(certs, cert + ".key")],
                             capture_output=True, timeout=60)
    assert started.returncode == 0, started.stderr


def stop_provider(folder):
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "identity_provider.py"),
                    "--dir", folder, "--stop"], capture_output=True, timeout=60)
    shutil.rmtree(folder, ignore_errors=True)


def read_json(folder, name):
    try:
        with open(os.path.join(folder, name)) as f:
            return json.load(f)
    except (OSError, ValueError):
        return []


def control_text(cls, title, control_id):
    """A control's text, decoded from Shift_JIS."""
    return poke("text", cls, title, control_id).stdout.decode("cp932")


def browser_get(address, certs):
    """The stand-in browser at the provider: its redirect's address."""
    context = ssl.create_default_context(cafile=os.path.join(certs, "ca.pem"))

    class NoRedirect(urllib.request.HTTPRedirectHandler):
        def redirect_request(self, *args):
            return None

    opener = urllib.request.build_opener(urllib.request.HTTPSHandler(context=context), NoRedirect)
    try:
        opener.open(address, timeout=30)
    except urllib.error.HTTPError as answer:
        if answer.code in (301, 302, 303, 307):
            return answer.headers["Location"]
        raise
    raise AssertionError("the provider did not redirect")


def loopback_get(address):
    """The stand-in browser at the program's loopback listener."""
    try:
        with urllib.request.urlopen(address.replace("//localhost:", "//127.0.0.1:"), timeout=30) as answer:
            return answer.status, answer.read().decode("utf-8")
    except urllib.error.HTTPError as answer:
        return answer.code, answer.read().decode("utf-8", "replace")


SHELL_OVERRIDE_KEY = r"HKCU\Software\Wine\AppDefaults\zendrik.exe\DllOverrides"


class recording_shell:
    """While held, zendrik.exe loads a shell32.dll from its own folder first;
    a folder without one still gets Wine's."""

    def __enter__(self):
        subprocess.run(["wine", "reg", "add", SHELL_OVERRIDE_KEY, "/v", "shell32", "/d",
                        "native,builtin", "/f"], env=ENV, capture_output=True, timeout=60,
                       check=True)
        return self

    def __exit__(self, *exc):
        subprocess.run(["wine", "reg", "delete", SHELL_OVERRIDE_KEY, "/f"], env=ENV,
                       capture_output=True, timeout=60)
        return False


def register_log_viewer():
    """Opens ".log" files with Wine's notepad in the test's prefix, as a
    Windows user has a viewer for them; a new prefix has none."""
    for value in (["/ve", "/d", "txtfile"], ["/v", "Content Type", "/d", "text/plain"]):
        subprocess.run(["wine", "reg", "add", r"HKCR\.log"] + value + ["/f"], env=ENV,
                       capture_output=True, timeout=60, check=True)


def exit_program(program):
    poke("post", "pxclass", WM_COMMAND, 1240, 0)
    return program.wait()


def local_time(moment):
    # SYSTEMTIME order: year, month, day of week (Sunday 0), day, hour, minute, second, ms.
    return (moment.year, moment.month, (moment.weekday() + 1) % 7, moment.day,
            moment.hour, moment.minute, moment.second, 0)


def clear_of_midnight():
    """Now, or three minutes later in the first three minutes of a day: a
    mail due a minute ago then falls on the day of its last check."""
    now = datetime.datetime.now()
    if now.hour == 0 and now.minute < 3:
        time.sleep(180)
        now = datetime.datetime.now()
    return now


def early_in_a_minute(latest_second):
    """Now, once it is at most latest_second into a minute and the next few
    minutes stay clear of midnight (23:55 to 00:03)."""
    now = datetime.datetime.now()
    while (now.second > latest_second or (now.hour == 23 and now.minute >= 55)
           or (now.hour == 0 and now.minute < 3)):
        time.sleep(1)
        now = datetime.datetime.now()
    return now


def warm_wine():
    """Starts the wineserver and Wine's service processes with no inherited
    output, so a later run's captured output closes when that run ends."""
    # poke.exe touches the window system, which starts Wine's desktop process;
    # started by a later run it would keep that run's output pipe open.
    for command in (["wineserver", "-p"], ["wine", "cmd.exe", "/c", "exit"],
                    ["wine", os.path.join(BIN, "poke.exe"), "find", "no-such-class"]):
        subprocess.run(command, env=ENV, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)


class EndToEnd(unittest.TestCase):
    def setUp(self):
        warm_wine()
        self.folder = tempfile.mkdtemp(prefix="zendrik-e2e-")
        for name in BINARIES:
            shutil.copy(os.path.join(BIN, name), self.folder)
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            if program.proc and program.running():
                program.proc.kill()
        subprocess.run(["wineserver", "-k"], env=ENV, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=ENV, capture_output=True)
        shutil.rmtree(self.folder, ignore_errors=True)

    def program(self):
        program = Program(self.folder)
        self.programs.append(program)
        return program

    def write_save_file(self, data):
        with open(os.path.join(self.folder, "zendrik.dat"), "wb") as f:
            f.write(data)
        # A new save file starts without the journal of an earlier start.
        if os.path.exists(os.path.join(self.folder, "zendrik.jnl")):
            os.remove(os.path.join(self.folder, "zendrik.jnl"))

    def plain_save_file(self, log_level=0):
        head = savefile.profile(mail_address="me@example.com", smtp_server="127.0.0.1",
                                smtp_port=SMTP_PORT, log_level=log_level,
                                last_check=local_time(datetime.datetime.now()))
        self.write_save_file(savefile.save_file(head, [savefile.record() for _ in range(20)]))

    def test_first_start_writes_the_save_file(self):
        program = self.program().start()
        self.assertEqual(box_text(), sjis("はじめての起動ですね。\n最初に初期設定をしてください。"))
        press_box(1)
        window = settings_dialog_window()
        xdotool("windowfocus", "--sync", window)
        # The dialog sets no focus of its own; activation gives it to the first field.
        xdotool("type", "--delay", "20", "me@example.com")
        xdotool("key", "Tab")
        xdotool("type", "--delay", "20", "Taro")
        xdotool("key", "Tab")
        xdotool("type", "--delay", "20", "mail.example.com")
        xdotool("key", "Return")
        # The dialog's OK writes the header (still without a lastCheck) before
        # twenty empty records; the file of the first start follows.
        wait_for(lambda: os.path.exists(program.path("zendrik.dat"))
                 and os.path.getsize(program.path("zendrik.dat")) > 1128
                 and savefile.read_profile(program.read("zendrik.dat"))["lastCheck"][0] != 0,
                 what="zendrik.dat")
        data = program.read("zendrik.dat")
        head = savefile.read_profile(data)
        self.assertEqual(head["magic"], b"P@llox#Timer")
        self.assertEqual(head["size"], 1128)
        self.assertEqual(head["version"], 0x00100000)
        self.assertEqual(head["settingCount"], 20)
        self.assertEqual(head["mailAddress"], b"me@example.com")
        self.assertEqual(head["smtpServer"], b"mail.example.com")
        self.assertEqual(head["smtpPort"], 25)
        self.assertEqual(head["checkInterval"], 50)
        # The retry box was shown ticked and left so.
        self.assertEqual(head["retryFailed"], 1)
        today = datetime.date.today()
        self.assertEqual(head["lastCheck"][:2], (today.year, today.month))
        self.assertEqual(head["lastCheck"][3], today.day)
        records = savefile.read_records(data, 20)
        self.assertTrue(all(r["flags"] == 0 and r["name"] == b"" for r in records))
        self.assertEqual(exit_program(program), 0)

    def test_first_start_cancelled_ends_without_a_save_file(self):
        program = self.program().start()
        box_text()
        press_box(1)
        window = settings_dialog_window()
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "Escape")
        self.assertEqual(box_text(), sjis("初期設定を行わなければ起動できません"))
        press_box(1)
        self.assertEqual(program.wait(), 255)  # -1
        self.assertFalse(os.path.exists(program.path("zendrik.dat")))
        self.assertTrue(os.path.exists(program.path("zendrik.log")))

    def test_save_file_of_another_kind_is_a_first_start(self):
        self.write_save_file(b"not a zendrik save file".ljust(2000, b"x"))
        program = self.program().start()
        self.assertEqual(box_text(), sjis("はじめての起動ですね。\n最初に初期設定をしてください。"))
        press_box(1)
        window = settings_dialog_window()
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "Escape")
        box_text()
        press_box(1)
        self.assertEqual(program.wait(), 255)

    def test_empty_save_file_is_a_read_error(self):
        self.write_save_file(b"")
        program = self.program().start()
        self.assertEqual(box_text(), sjis("ファイル読み込み中にエラーが発生しました"))
        press_box(1)
        self.assertEqual(program.wait(), 255)  # -1

    def test_second_instance_is_refused(self):
        self.plain_save_file()
        first = self.program().start()
        wait_for(lambda: poke("find", "pxclass", check=False).returncode == 0, what="main window")
        second = self.program().start()
        self.assertEqual(box_text(), sjis("２つ以上同時に起動することはできません。"))
        press_box(1)
        self.assertEqual(second.wait(), 1)
        self.assertTrue(first.running())
        self.assertEqual(poke("find", "pxclass", check=False).returncode, 0)
        self.assertEqual(exit_program(first), 0)

    def test_exit_from_the_tray_menu(self):
        self.plain_save_file(log_level=6)
        program = self.program().start()
        wait_for(lambda: poke("find", "pxclass", check=False).returncode == 0, what="main window")
        time.sleep(0.5)
        self.assertEqual(self.exit_from_tray_menu(program), 0)
        messages = program.log_messages()
        self.assertEqual(messages[-1], b"stopped")
        self.assertIn(b"Zendrik start -----------------", messages)

    def test_send_plan_window_from_the_tray_menu_closes_with_esc(self):
        # The tray menu's second item opens the plan beside the hidden main
        # window; Esc reaches it through the program's own message loop.
        self.plain_save_file()
        program = self.program().start()
        wait_for(lambda: poke("find", "pxclass", check=False).returncode == 0, what="main window")
        time.sleep(0.5)
        saved = program.read("zendrik.dat")
        poke("post", "pxclass", 1270, 1, WM_RBUTTONDOWN)
        wait_for(lambda: poke("find", "#32768", check=False).returncode == 0, what="tray menu")
        poke("post", "#32768", WM_KEYDOWN, VK_DOWN, 0)
        poke("post", "#32768", WM_KEYDOWN, VK_DOWN, 0)
        poke("post", "#32768", WM_KEYDOWN, VK_RETURN, 0)
        wait_for(lambda: poke("visible", "ZendrikSendPlan", check=False).returncode == 0,
                 what="the send plan window")
        heading = poke("text", "ZendrikSendPlan", "-", 1502).stdout
        self.assertTrue(heading.endswith(sjis(" 日間　送信予定はありません")), heading)
        self.assertNotEqual(poke("visible", "pxclass", check=False).returncode, 0)

        poke("post", "ZendrikSendPlan", WM_KEYDOWN, VK_ESCAPE, 0)
        wait_for(lambda: poke("find", "ZendrikSendPlan", 0, check=False).returncode != 0,
                 what="the send plan window to close")
        # Left at the size it opened: no size written behind the records (the
        # scheduler's runs rewrite the header's last check meanwhile).
        self.assertEqual(len(program.read("zendrik.dat")), len(saved))
        self.assertEqual(exit_program(program), 0)

    def exit_from_tray_menu(self, program):
        # A right click on the tray icon opens the tray menu; 終了 is its last item.
        poke("post", "pxclass", 1270, 1, WM_RBUTTONDOWN)
        wait_for(lambda: poke("find", "#32768", check=False).returncode == 0, what="tray menu")
        poke("post", "#32768", WM_KEYDOWN, VK_UP, 0)
        poke("post", "#32768", WM_KEYDOWN, VK_RETURN, 0)
        return program.wait()

    def test_settings_dialog_over_a_file_of_three_records(self):
        names = ["朝の連絡", "週報", "月末"]
        head = savefile.profile(mail_address="me@example.com", smtp_server="127.0.0.1",
                                smtp_port=SMTP_PORT, setting_count=3,
                                last_check=local_time(datetime.datetime.now()))
        records = [savefile.record(name=name, to="%d@example.com" % n)
                   for n, name in enumerate(names)]
        self.write_save_file(savefile.save_file(head, records))

        program = self.program().start()
        wait_for(lambda: poke("find", "pxclass", check=False).returncode == 0, what="main window")
        time.sleep(0.5)
        poke("post", "pxclass", WM_COMMAND, 1236, 0)  # ツール → オプション
        window = settings_dialog_window()
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "Return")
        wait_for(lambda: not xdotool("search", "--onlyvisible", "--name",
                                     r"^Zendrik ver\.1\.03$").stdout.split(),
                 what="the dialog to close")
        self.assertEqual(self.exit_from_tray_menu(program), 0)

        data = program.read("zendrik.dat")
        self.assertEqual([r["name"] for r in savefile.read_records(data, 20)],
                         [sjis(name) for name in names] + [b""] * 17)
        # A file of before has no retries, and the dialog's OK keeps it so.
        self.assertEqual(savefile.read_profile(data)["retryFailed"], 0)

        again = self.program().start()
        wait_for(lambda: poke("find", "pxclass", check=False).returncode == 0
                 or not again.running(), what="main window")
        self.assertTrue(again.running(), "the second start ended")
        self.assertNotEqual(poke("box-text", 2000, check=False).returncode, 0, "a message box")
        # The setting selector's items, among those of the form's other combo boxes.
        items = poke("combo-items", "pxclass").stdout.replace(b"\r\n", b"\n").split(b"\0")
        first = next((n for n, item in enumerate(items) if item.startswith(b"1. ")), len(items))
        self.assertEqual(items[first:first + 4],
                         [sjis("%d. %s" % (n + 1, name)) for n, name in enumerate(names)]
                         + [b"4. "])
        self.assertEqual(exit_program(again), 0)

    def test_start_up_sends_what_was_missed(self):
        mails = tempfile.mkdtemp(prefix="zendrik-e2e-mails-")
        server = subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "scripts", "smtpd.py"),
                                 "--port", str(SMTP_PORT), "--dir", mails, "--daemon"],
                                capture_output=True, timeout=60)
        self.assertEqual(server.returncode, 0, server.stderr)
        try:
            self._start_up_sends_what_was_missed(mails)
        finally:
            subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "scripts", "smtpd.py"),
                            "--dir", mails, "--stop"], capture_output=True, timeout=60)
            shutil.rmtree(mails, ignore_errors=True)

    def _start_up_sends_what_was_missed(self, mails):
        now = clear_of_midnight()
        two_days_back = datetime.datetime.combine(now.date() - datetime.timedelta(days=2),
                                                  datetime.time(0, 0))
        head = savefile.profile(mail_address="me@example.com", user_name="差出人",
                                smtp_server="127.0.0.1", smtp_port=SMTP_PORT, log_level=2,
                                last_check=local_time(two_days_back))
        daily = dict(enabled=True, month_mask=0xFFF, week_mask=0x7F, send_time=1,
                     subject="定時連絡ｶﾞｲﾄﾞ", body="本日の連絡です。\r\n二行目")
        records = [savefile.record(send_unsent=True, name="毎日", to="a@example.com", **daily),
                   savefile.record(send_unsent=False, name="毎日2", to="b@example.com", **daily)]
        records += [savefile.record() for _ in range(18)]
        self.write_save_file(savefile.save_file(head, records))

        program = self.program().start()
        wait_for(lambda: len(glob.glob(os.path.join(mails, "message-*.eml"))) >= 3,
                 what="three mails")
        wait_for(lambda: poke("find", "pxclass", check=False).returncode == 0, what="main window")
        time.sleep(1)
        self.assertEqual(exit_program(program), 0)

        files = sorted(glob.glob(os.path.join(mails, "message-*.eml")))
        self.assertEqual(len(files), 3)
        for path in files:
            with open(path, "rb") as f:
                message = email.message_from_bytes(f.read(), policy=email.policy.default)
            self.assertEqual(str(message["Subject"]), "定時連絡ガイド")
            self.assertEqual(message["From"].addresses[0].display_name, "差出人")
            self.assertEqual(message["To"], "a@example.com")
            self.assertEqual(message.get_content().replace("\r\n", "\n").rstrip("\n"),
                             "本日の連絡です。\n二行目")

        days = [two_days_back.date() + datetime.timedelta(days=n) for n in range(3)]
        expected = []
        for day in days:
            expected.append(b"send mail timer: %04d/%02d/%02d 00:01: i=1,j=0"
                            % (day.year, day.month, day.day))
            expected.append(b"send mail success")
        self.assertEqual(program.log_messages(), expected)
        head = savefile.read_profile(program.read("zendrik.dat"))
        self.assertEqual((head["lastCheck"][0], head["lastCheck"][1], head["lastCheck"][3]),
                         (now.year, now.month, now.day))

    def test_stray_bytes_leave_as_geta_and_the_date_follows_the_program_clock(self):
        mails = tempfile.mkdtemp(prefix="zendrik-e2e-mails-")
        start_smtpd(mails)
        try:
            self._stray_bytes_and_date(mails)
        finally:
            stop_smtpd(mails)

    def _stray_bytes_and_date(self, mails):
        # A zone far from the machine's, in daylight time in December: Windows'
        # local time follows it, the C runtime reads it as UTC.
        zone_name = "Australia/Sydney"
        zone = zoneinfo.ZoneInfo(zone_name)
        now = datetime.datetime.now(zone)
        if now.hour == 0 and now.minute < 2:
            time.sleep(120)
            now = datetime.datetime.now(zone)
        wall = now.replace(tzinfo=None)
        due = wall - datetime.timedelta(minutes=1)
        stray = [0x80, 0xA0, 0xFD, 0xFE, 0xFF]
        head = savefile.profile(mail_address="me@example.com",
                                user_name=sjis("差出") + bytes(stray) + sjis("人"),
                                smtp_server="127.0.0.1", smtp_port=SMTP_PORT, log_level=2,
                                last_check=local_time(wall - datetime.timedelta(minutes=2)))
        # Each byte alone in the subject and inside Japanese in the body.
        records = [savefile.record(enabled=True, send_unsent=True, month_mask=0xFFF,
                                   week_mask=0x7F, send_time=due.hour * 100 + due.minute,
                                   name="s%d" % n, to="a%d@example.com" % n, subject=bytes([b]),
                                   body=sjis("本日") + bytes([b]) + sjis("の連絡"))
                   for n, b in enumerate(stray)]
        records += [savefile.record() for _ in range(20 - len(records))]
        self.write_save_file(savefile.save_file(head, records))
        program = self.program().start(env=dict(ENV, TZ=zone_name))
        wait_for(lambda: len(glob.glob(os.path.join(mails, "message-*.eml"))) >= len(stray),
                 what="the mails")
        wait_for(lambda: program.read("zendrik.log").count(b"send mail success") >= len(stray),
                 what="the log lines")
        self.assertEqual(exit_program(program), 0)

        sent_at = [datetime.datetime.strptime(line[:19].decode("ascii"), "%Y/%m/%d %H:%M:%S")
                   for line in program.read("zendrik.log").split(b"\r\n")
                   if line.endswith(b"send mail success")]
        for path in sorted(glob.glob(os.path.join(mails, "message-*.eml"))):
            with open(path, "rb") as f:
                raw = f.read()
            self.assertTrue(all(b < 0x80 for b in raw), raw)
            header, body = re.split(rb"\r?\n\r?\n", raw, maxsplit=1)
            subject = re.search(rb"^Subject: =\?ISO-2022-JP\?B\?([A-Za-z0-9+/=]+)\?=\r?$",
                                header, re.M)
            sender = re.search(rb"^From: =\?ISO-2022-JP\?B\?([A-Za-z0-9+/=]+)\?= <me@example.com>",
                               header, re.M)
            self.assertIsNotNone(subject, header)
            self.assertIsNotNone(sender, header)
            decoded = receiver_decode([base64.b64decode(subject.group(1)),
                                       base64.b64decode(sender.group(1)), body])
            self.assertEqual(decoded[0], "〓")
            self.assertEqual(decoded[1], "差出〓〓〓〓〓人")
            self.assertEqual(decoded[2].rstrip("\r\n"), "本日〓の連絡")

            # The Date: the zone's offset with daylight time, the instant of
            # the send, and the local time of its log line.
            date = email.utils.parsedate_to_datetime(
                re.search(rb"^Date: (.*?)\r?$", header, re.M).group(1).decode("ascii"))
            self.assertEqual(date.utcoffset(), zone.utcoffset(wall), header)
            self.assertLess(abs((date - now).total_seconds()), 300, header)
            local = date.replace(tzinfo=None)
            self.assertTrue(any(0 <= (t - local).total_seconds() <= 5 for t in sent_at),
                            (local, sent_at))

    def test_names_windows_writes_in_the_ibm_extension_block_arrive_intact(self):
        mails = tempfile.mkdtemp(prefix="zendrik-e2e-mails-")
        start_smtpd(mails)
        try:
            self._names_arrive_intact(mails)
        finally:
            stop_smtpd(mails)

    def _names_arrive_intact(self, mails):
        head = savefile.profile(mail_address="me@example.com", smtp_server="127.0.0.1",
                                smtp_port=SMTP_PORT, log_level=2,
                                last_check=local_time(datetime.datetime.now()))
        # Enabled, on a day of the month far from today: only the test send
        # goes out, and saving finds nothing else to warn about.
        day = (datetime.date.today().day + 14) % 28 + 1
        records = [savefile.record(enabled=True, name="連絡", to="a@example.com", subject="x",
                                   month_mask=0xFFF, day_mask=1 << (day - 1))]
        records += [savefile.record() for _ in range(19)]
        self.write_save_file(savefile.save_file(head, records))
        program = self.program().start()
        wait_for(lambda: poke("find", "pxclass", check=False).returncode == 0, what="main window")

        dialog = ("#32770", "Zendrik ver.1.03")
        poke("post", "pxclass", WM_COMMAND, 1236, 0)
        set_text(*dialog, 1005, "髙橋 山﨑")  # the sender's name
        click(*dialog, 1)
        wait_for(lambda: not xdotool("search", "--onlyvisible", "--name",
                                     r"^Zendrik ver\.1\.03$").stdout.split(),
                 what="the settings dialog to close")

        poke("post", "pxclass", WM_COMMAND, 1271, 0)
        set_text("pxclass", "-", 1203, "髙橋と山﨑")
        set_text("pxclass", "-", 1205, "髙橋様\r\n山﨑様")
        click("pxclass", "-", 1208)
        self.assertEqual(box_text(), sjis("本当にテスト送信しますか？"))
        press_box(6)
        wait_for(lambda: glob.glob(os.path.join(mails, "message-*.eml")), what="the mail")
        with open(glob.glob(os.path.join(mails, "message-*.eml"))[0], "rb") as f:
            raw = f.read()
        header, body = re.split(rb"\r?\n\r?\n", raw, maxsplit=1)
        subject = re.search(rb"^Subject: =\?ISO-2022-JP\?B\?([A-Za-z0-9+/=]+)\?=\r?$", header, re.M)
        sender = re.search(rb"^From: =\?ISO-2022-JP\?B\?([A-Za-z0-9+/=]+)\?= <me@example.com>\r?$",
                           header, re.M)
        self.assertIsNotNone(subject, header)
        self.assertIsNotNone(sender, header)
        subject_jis = base64.b64decode(subject.group(1))
        sender_jis = base64.b64decode(sender.group(1))
        # 髙 and 﨑 leave with the codes of rows 92 and 89, not the geta mark.
        for jis in (subject_jis, sender_jis, body):
            self.assertIn(b"\x1b$B|b66", jis)
            self.assertIn(b";3yu", jis)
            self.assertNotIn(b'".', jis)
        decoded = receiver_decode([subject_jis, sender_jis, body])
        self.assertEqual(decoded[0], "髙橋と山﨑")
        self.assertEqual(decoded[1], "髙橋 山﨑")
        self.assertEqual(decoded[2].replace("\r\n", "\n").rstrip("\n"), "髙橋様\n山﨑様")

        # Saving these names says nothing; the file keeps what Windows wrote.
        click("pxclass", "-", 1206)
        self.assertNotEqual(poke("box-text", 3000, check=False).returncode, 0)
        saved = savefile.read_records(program.read("zendrik.dat"), 1)[0]
        self.assertEqual(saved["subject"], b"\xfb\xfc\x8b\xb4\x82\xc6\x8e\x52\xfa\xb1")

        # A character of the user-defined area: the save warns, and is kept.
        poke("post", "pxclass", WM_COMMAND, 1271, 0)
        set_text("pxclass", "-", 1203, "件名\ue000")
        poke("post", "pxclass", WM_COMMAND, 1233, 0)
        self.assertEqual(box_text(), sjis("送信できない文字が含まれています（〓として送られます）"))
        press_box(1)
        wait_for(lambda: savefile.read_records(program.read("zendrik.dat"), 1)[0]["subject"]
                 == sjis("件名") + b"\xf0\x40", what="the saved subject")
        self.assertNotEqual(poke("box-text", 2000, check=False).returncode, 0)
        self.assertEqual(exit_program(program), 0)

    def test_mail_over_starttls_with_a_login_from_the_credential_store(self):
        certs = tempfile.mkdtemp(prefix="zendrik-e2e-certs-")
        mails = tempfile.mkdtemp(prefix="zendrik-e2e-tls-mails-")
        try:
            made = subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "net", "tests",
                                                                "make_test_certs.py"), certs],
                                  capture_output=True, timeout=300)
            self.assertEqual(made.returncode, 0, made.stderr)
            # The test CA in this prefix's machine Root store, as an administrator puts it.
            poke("trust-root", "Z:" + os.path.join(certs, "ca.der").replace("/", "\\"))
            start_smtpd(mails, "--security", "starttls", "--cert", os.path.join(certs, "localhost.pem"),
                        "--key", os.path.join(certs, "localhost.key"),
                        "--auth", "%s:%s" % (LOGIN, PASSWORD), port=TLS_PORT)
            self._mail_over_starttls(mails)
        finally:
            stop_smtpd(mails)
            shutil.rmtree(certs, ignore_errors=True)

    def secure_save_file(self):
        """One setting due a minute ago, the server asking for STARTTLS and a login."""
        now = clear_of_midnight()
        due = now - datetime.timedelta(minutes=1)
        head = savefile.profile(mail_address="me@example.com", user_name="差出人",
                                smtp_server="localhost", smtp_port=TLS_PORT, log_level=2,
                                last_check=local_time(now - datetime.timedelta(minutes=2)),
                                smtp_security=1, smtp_auth=1, smtp_user=LOGIN)
        records = [savefile.record(enabled=True, send_unsent=True, name="保護", to="a@example.com",
                                   month_mask=0xFFF, week_mask=0x7F,
                                   send_time=due.hour * 100 + due.minute,
                                   subject="暗号化の確認", body="TLSで届きました。")]
        records += [savefile.record() for _ in range(19)]
        self.write_save_file(savefile.save_file(head, records))

    def assert_no_password_in(self, program, *passwords):
        data = program.read("zendrik.dat")
        # The file as stored and as its bytes mean: header unscrambled, records inverted.
        meant = savefile.unscramble(data[:savefile.PROFILE_SIZE]) + bytes(
            ~b & 0xFF for b in data[savefile.PROFILE_SIZE:])
        log = program.read("zendrik.log")
        for password in passwords:
            for name, content in (("zendrik.dat", data), ("zendrik.dat decoded", meant),
                                  ("zendrik.log", log)):
                self.assertNotIn(password.encode(), content, name)

    def _mail_over_starttls(self, mails):
        target = "Zendrik:SMTP:%s@localhost" % LOGIN
        poke("cred-write", target, LOGIN, PASSWORD.encode().hex())
        self.secure_save_file()
        program = self.program().start()
        wait_for(lambda: glob.glob(os.path.join(mails, "message-*.eml")), timeout=60,
                 what="the mail over STARTTLS")
        wait_for(lambda: b"send mail success" in program.read("zendrik.log"), what="the log line")
        self.assertEqual(exit_program(program), 0)
        with open(os.path.join(mails, "message-0001.eml"), "rb") as f:
            message = email.message_from_bytes(f.read(), policy=email.policy.default)
        self.assertEqual(str(message["Subject"]), "暗号化の確認")
        self.assertEqual(message["From"].addresses[0].display_name, "差出人")
        self.assertEqual(message.get_content().replace("\r\n", "\n").rstrip("\n"), "TLSで届きました。")
        # EHLO in clear, then again inside TLS.
        with open(os.path.join(mails, "commands.log"), "rb") as f:
            self.assertEqual(f.read().count(b"EHLO"), 2)
        head = savefile.read_profile(program.read("zendrik.dat"))
        self.assertEqual((head["smtpSecurity"], head["smtpAuth"], head["smtpUser"]),
                         (1, 1, LOGIN.encode()))
        self.assertEqual(head["reserved"], bytes(376))
        self.assertIn(b"send mail success", program.log_messages())
        self.assert_no_password_in(program, PASSWORD)

        # A stored password the server refuses: code 19 and its reason, no mail.
        poke("cred-write", target, LOGIN, b"wrong-pass".hex())
        self.secure_save_file()
        program = self.program().start()
        refused = b"send message failed [19: " + sjis("SMTP認証に失敗しました") + b"]"
        wait_for(lambda: b"send mail failed" in program.read("zendrik.log"), timeout=60,
                 what="the failure in the log")
        self.assertEqual(exit_program(program), 0)
        messages = program.log_messages()
        self.assertEqual(messages[messages.index(refused) + 1], b"send mail failed")
        self.assertEqual(len(glob.glob(os.path.join(mails, "message-*.eml"))), 1)
        self.assert_no_password_in(program, PASSWORD, "wrong-pass")

    def test_mail_leaves_in_the_minute_it_is_due(self):
        mails = tempfile.mkdtemp(prefix="zendrik-e2e-mails-")
        start_smtpd(mails)
        try:
            self._mail_leaves_in_the_minute_it_is_due(mails)
        finally:
            stop_smtpd(mails)

    def _mail_leaves_in_the_minute_it_is_due(self, mails):
        # With the longest check interval the regular timer would come up to
        # 999 s late; only the wake-up for the next send can be on time.
        now = datetime.datetime.now()
        due = (now + datetime.timedelta(minutes=2)).replace(second=0, microsecond=0)
        head = savefile.profile(mail_address="me@example.com", smtp_server="127.0.0.1",
                                smtp_port=SMTP_PORT, check_interval=999, log_level=9,
                                last_check=local_time(now))
        records = [savefile.record(enabled=True, name="定刻", subject="定刻の連絡",
                                   to="a@example.com", month_mask=0xFFF, week_mask=0x7F,
                                   send_time=due.hour * 100 + due.minute)]
        records += [savefile.record() for _ in range(19)]
        self.write_save_file(savefile.save_file(head, records))

        program = self.program().start()
        pattern = os.path.join(mails, "message-*.eml")
        wait_for(lambda: glob.glob(pattern), timeout=(due - now).total_seconds() + 60,
                 what="the mail")
        arrived = datetime.datetime.fromtimestamp(os.path.getmtime(glob.glob(pattern)[0]))
        late = (arrived - due).total_seconds()
        self.assertGreaterEqual(late, 0)
        self.assertLess(late, 5)
        time.sleep(1)
        self.assertEqual(exit_program(program), 0)
        messages = program.log_messages()
        self.assertIn(b"next send %04d/%02d/%02d %02d:%02d"
                      % (due.year, due.month, due.day, due.hour, due.minute), messages)
        self.assertIn(b"send mail success", messages)
        self.assertEqual(len(glob.glob(pattern)), 1)


    def test_sign_in_with_a_provider_and_send_with_xoauth2(self):
        """Against a local identity provider (Flask + authlib) over HTTPS with
        the test CA, and aiosmtpd that takes its access tokens with XOAUTH2
        over STARTTLS: sign in from the dialog, send, rotation, revocation,
        and a provider whose certificate the machine does not trust."""
        certs = tempfile.mkdtemp(prefix="zendrik-e2e-certs-")
        provider = tempfile.mkdtemp(prefix="zendrik-e2e-idp-")
        untrusted = tempfile.mkdtemp(prefix="zendrik-e2e-idp-untrusted-")
        mails = tempfile.mkdtemp(prefix="zendrik-e2e-oauth-mails-")
        try:
            made = subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "net", "tests",
                                                                "make_test_certs.py"), certs],
                                  capture_output=True, timeout=300)
            self.assertEqual(made.returncode, 0, made.stderr)
            poke("trust-root", "Z:" + os.path.join(certs, "ca.der").replace("/", "\\"))
            start_provider(provider, IDP_PORT, certs, "localhost")
            start_provider(untrusted, UNTRUSTED_IDP_PORT, certs, "selfsigned")
            start_smtpd(mails, "--security", "starttls", "--cert", os.path.join(certs, "localhost.pem"),
                        "--key", os.path.join(certs, "localhost.key"), "--xoauth2", provider,
                        port=XOAUTH2_PORT)
            ENV["ZENDRIK_OAUTH_BASE"] = "https://localhost:%d" % IDP_PORT
            with recording_shell():
                self._sign_in_and_send(certs, provider, untrusted, mails)
        finally:
            ENV.pop("ZENDRIK_OAUTH_BASE", None)
            stop_provider(provider)
            stop_provider(untrusted)
            stop_smtpd(mails)
            shutil.rmtree(certs, ignore_errors=True)

    def oauth_save_file(self, due_now=True):
        now = clear_of_midnight()
        due = now - datetime.timedelta(minutes=1 if due_now else -30)
        head = savefile.profile(mail_address=OAUTH_ACCOUNT, user_name="差出人",
                                smtp_server="localhost", smtp_port=XOAUTH2_PORT, log_level=9,
                                last_check=local_time(now - datetime.timedelta(minutes=2)),
                                smtp_security=1, smtp_auth=2, smtp_user=OAUTH_ACCOUNT,
                                oauth_provider=1, oauth_client_id="client-1")
        records = [savefile.record(enabled=True, send_unsent=True, name="署名", to="a@example.com",
                                   month_mask=0xFFF, week_mask=0x7F,
                                   send_time=due.hour * 100 + due.minute,
                                   subject="サインインの確認", body="XOAUTH2で届きました。")]
        records += [savefile.record() for _ in range(19)]
        self.write_save_file(savefile.save_file(head, records))

    def stored_refresh_token(self):
        found = poke("cred-read", OAUTH_TARGET, check=False)
        if found.returncode != 0:
            return None
        blob = bytes.fromhex(found.stdout.decode().strip())
        # The first part's note (set, number of parts); the providers' tokens
        # here fit in one part. A token planted by hand has none.
        if blob[:1] == b"\x01":
            self.assertEqual(blob[2:4], b"01")
            blob = blob[4:]
        return blob.decode()

    def assert_no_token_in(self, program, provider):
        issued = read_json(provider, "access.json") + read_json(provider, "refresh.json")
        data = program.read("zendrik.dat")
        meant = savefile.unscramble(data[:savefile.PROFILE_SIZE]) + bytes(
            ~b & 0xFF for b in data[savefile.PROFILE_SIZE:])
        log = program.read("zendrik.log")
        for token in issued:
            for name, content in (("zendrik.dat", data), ("zendrik.dat decoded", meant),
                                  ("zendrik.log", log)):
                self.assertNotIn(token.encode(), content, name)
                self.assertNotIn(token[:16].encode(), content, name)

    def _sign_in_and_send(self, certs, provider, untrusted, mails):
        # Signing in from the dialog: the stand-in browser follows the address
        # the program handed to the shell.
        self.oauth_save_file(due_now=False)
        program = self.program().start_with_recording_shell()
        wait_for(lambda: poke("find", "pxclass", check=False).returncode == 0, what="main window")
        time.sleep(0.5)
        poke("post", "pxclass", WM_COMMAND, 1236, 0)  # ツール → オプション
        settings_dialog_window()
        dialog = ("#32770", "Zendrik ver.1.03")
        self.assertEqual(control_text(*dialog, IDC_OAUTH_STATUS), "サインインしていません")
        click(*dialog, IDC_OAUTH_SIGN_IN)
        wait_for(lambda: any(c["kind"] == "execute" for c in program.shell_calls()),
                 what="the browser opened")
        address = [c for c in program.shell_calls() if c["kind"] == "execute"][-1]["file"]
        self.assertTrue(address.startswith("https://localhost:%d/common/oauth2/v2.0/authorize?"
                                           % IDP_PORT), address)
        self.assertEqual(control_text(*dialog, IDC_OAUTH_ADDRESS), address)
        redirect = browser_get(address, certs)  # the provider signs in and redirects
        self.assertTrue(redirect.startswith("http://localhost:"), redirect)
        # A foreign state first: refused, the sign-in still waits.
        status, _ = loopback_get(re.sub(r"state=[^&]*", "state=forged", redirect))
        self.assertEqual(status, 400)
        status, page = loopback_get(redirect)
        self.assertEqual(status, 200)
        self.assertIn("サインインしました。このウィンドウを閉じてください。", page)
        wait_for(lambda: control_text(*dialog, IDC_OAUTH_STATUS) == "サインイン中: " + OAUTH_ACCOUNT,
                 what="the signed-in account")
        self.assertIsNone(self.stored_refresh_token(), "stored before OK")
        click(*dialog, 1)  # OK
        wait_for(lambda: not xdotool("search", "--onlyvisible", "--name",
                                     r"^Zendrik ver\.1\.03$").stdout.split(),
                 what="the dialog to close")
        self.assertEqual(self.stored_refresh_token(), read_json(provider, "refresh.json")[-1])
        self.assertEqual(exit_program(program), 0)
        self.assertIn(b"oauth sign-in ok (microsoft, %s)" % OAUTH_ACCOUNT.encode(),
                      program.log_messages())
        head = savefile.read_profile(program.read("zendrik.dat"))
        self.assertEqual((head["smtpAuth"], head["oauthProvider"], head["oauthClientId"]),
                         (2, 1, b"client-1"))
        self.assert_no_token_in(program, provider)

        # The scheduled mail: a fresh access token, XOAUTH2 inside STARTTLS.
        self.oauth_save_file()
        program = self.program().start()
        wait_for(lambda: glob.glob(os.path.join(mails, "message-*.eml")), timeout=60,
                 what="the mail sent with XOAUTH2")
        wait_for(lambda: b"send mail success" in program.read("zendrik.log"), what="the log line")
        self.assertEqual(exit_program(program), 0)
        with open(os.path.join(mails, "message-0001.eml"), "rb") as f:
            message = email.message_from_bytes(f.read(), policy=email.policy.default)
        self.assertEqual(str(message["Subject"]), "サインインの確認")
        with open(os.path.join(mails, "commands.log"), "rb") as f:
            commands = f.read()
        self.assertEqual(commands.count(b"EHLO"), 2)
        self.assertEqual(commands.count(b"XOAUTH2 " + OAUTH_ACCOUNT.encode() + b" ok"), 1)
        messages = program.log_messages()
        self.assertIn(b"oauth base https://localhost:%d" % IDP_PORT, messages)
        self.assertIn(b"oauth token refreshed", messages)
        self.assert_no_token_in(program, provider)

        # The provider rotates the refresh token: the newest is the one stored.
        before = self.stored_refresh_token()
        open(os.path.join(provider, "rotate"), "w").close()
        self.oauth_save_file()
        program = self.program().start()
        wait_for(lambda: len(glob.glob(os.path.join(mails, "message-*.eml"))) == 2, timeout=60,
                 what="the mail after rotation")
        wait_for(lambda: b"send mail success" in program.read("zendrik.log"), what="the log line")
        self.assertEqual(exit_program(program), 0)
        self.assertNotEqual(self.stored_refresh_token(), before)
        self.assertEqual(self.stored_refresh_token(), read_json(provider, "refresh.json")[-1])

        # Revoked: code 20 in the log and in the balloon, the stored token gone.
        open(os.path.join(provider, "revoke"), "w").close()
        self.oauth_save_file()
        program = self.program().start_with_recording_shell()
        again = b"send message failed [20: " + sjis("再サインインが必要です") + b"]"
        wait_for(lambda: again in program.read("zendrik.log"), timeout=60, what="code 20")
        wait_for(lambda: any(c["kind"] == "notify" and "再サインインが必要です" in c["info"]
                             for c in program.shell_calls()), what="the balloon")
        self.assertEqual(exit_program(program), 0)
        self.assertIn(b"oauth refresh failed [invalid_grant]", program.log_messages())
        self.assertIsNone(self.stored_refresh_token())
        self.assertEqual(len(glob.glob(os.path.join(mails, "message-*.eml"))), 2)

        # A provider whose certificate the machine does not trust: 17's reason,
        # and not one request reaches it.
        ENV["ZENDRIK_OAUTH_BASE"] = "https://localhost:%d" % UNTRUSTED_IDP_PORT
        poke("cred-write", OAUTH_TARGET, OAUTH_ACCOUNT, b"rt-planted".hex())
        self.oauth_save_file()
        program = self.program().start()
        untrusted_line = b"send message failed [17: " + sjis("サーバー証明書を確認できませんでした") + b"]"
        wait_for(lambda: untrusted_line in program.read("zendrik.log"), timeout=60, what="code 17")
        self.assertEqual(exit_program(program), 0)
        self.assertFalse(os.path.exists(os.path.join(untrusted, "requests.log")))
        self.assertEqual(self.stored_refresh_token(), "rt-planted")

def isolated(bin_folder, body):
    """Runs body() with BIN and ENV set for a Wine prefix and an Xvfb display
    of its own, so ending them ends every process body started; its result."""
    global BIN, ENV
    BIN = os.path.abspath(bin_folder)
    # Locale, prefix and Wine settings come from scripts/wine-env.sh (e2e.cmake).
    ENV = dict(os.environ)
    work = tempfile.mkdtemp(prefix="zendrik-e2e-prefix-")
    source_prefix = os.environ.get("WINEPREFIX", os.path.join(ROOT, ".wineprefix"))
    prefix = os.path.join(work, "prefix")
    xvfb = None
    try:
        # A copy of the prepared prefix.
        shutil.copytree(source_prefix, prefix, symlinks=True)
        ENV["WINEPREFIX"] = prefix
        # Xvfb picks a free display itself and names it once it listens, so
        # suites started at the same moment never share one.
        ready, told = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(told), "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp"], pass_fds=(told,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(told)
        with os.fdopen(ready) as named:
            display = named.readline().strip()
        assert display, "Xvfb did not start"
        ENV["DISPLAY"] = ":" + display
        return body()
    finally:
        subprocess.run(["wineserver", "-k"], env=ENV, capture_output=True)
        if xvfb:
            xvfb.send_signal(signal.SIGTERM)
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    folder = sys.argv.pop(1)

    def run_tests():
        return unittest.main(exit=False, verbosity=2).result.wasSuccessful()

    sys.exit(0 if isolated(folder, run_tests) else 1)


if __name__ == "__main__":
    main()
