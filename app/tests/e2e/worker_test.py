#!/usr/bin/python3
"""The window never waits for the network: the real zendrik.exe under Wine
against servers that never greet, never accept or answer slowly, with a
probe that asks the main window for an answer every 100 ms; exit, sleep and
resume during a send; a save file held by another program.

  worker_test.py <folder of the Windows binaries>

Uses the machinery of e2e_test.py (its own Xvfb display and Wine prefix)."""

import datetime
import glob
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import e2e_test  # noqa: E402
import savefile  # noqa: E402
from e2e_test import poke, sjis, wait_for, local_time  # noqa: E402

PORT = 25420
WM_CLOSE, WM_COMMAND, WM_KEYDOWN, WM_RBUTTONDOWN = 0x0010, 0x0111, 0x0100, 0x0204
WM_QUERYENDSESSION, WM_ENDSESSION = 0x0011, 0x0016
WM_POWERBROADCAST, PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC = 0x0218, 4, 0x12
VK_ESCAPE = 0x1B
IDNO = 7
# The probe's limit, from the issue; a loaded machine may ask for more.
LONGEST_WAIT_MS = int(os.environ.get("ZENDRIK_PROBE_LIMIT_MS", "100"))
CUT_BY_EXIT = b"send message failed [20: " + sjis("終了のため送信を中断しました") + b"]"
CUT_BY_SLEEP = b"send message failed [20: " + sjis("スリープのため送信を中断しました") + b"]"


class Server(threading.Thread):
    """A TCP server on 127.0.0.1 that misbehaves: "silent" accepts and never
    says a word; "blackhole" never accepts (its queue is full, so the
    connect itself hangs); "slow" speaks SMTP with a pause before each reply."""

    def __init__(self, kind, pause=3.0):
        super().__init__(daemon=True)
        self.kind, self.pause = kind, pause
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", PORT))
        self.listener.listen(0)
        self.connections = []
        self.commands = []
        self.stopped = False
        if kind == "blackhole":
            # Fill the accept queue: the program's SYN then goes unanswered.
            for _ in range(3):
                filler = socket.socket()
                filler.setblocking(False)
                filler.connect_ex(("127.0.0.1", PORT))
                self.connections.append(filler)

    def run(self):
        if self.kind == "blackhole":
            return
        self.listener.settimeout(0.2)
        while not self.stopped:
            try:
                conn, _ = self.listener.accept()
            except (socket.timeout, OSError):
                continue
            self.connections.append(conn)
            if self.kind == "slow":
                threading.Thread(target=self.talk_slowly, args=(conn,), daemon=True).start()

    def talk_slowly(self, conn):
        def reply(text):
            time.sleep(self.pause)
            conn.sendall(text.encode() + b"\r\n")
        try:
            reply("220 slow")
            data = b""
            while not self.stopped:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                data += chunk
                while b"\r\n" in data:
                    line, data = data.split(b"\r\n", 1)
                    word = line.split(b" ")[0].upper()
                    self.commands.append(word)
                    if word == b"DATA":
                        reply("354 go on")
                        while b"\r\n.\r\n" not in data:
                            more = conn.recv(4096)
                            if not more:
                                return
                            data += more
                        data = data.split(b"\r\n.\r\n", 1)[1]
                        reply("250 taken")
                    elif word == b"QUIT":
                        reply("221 bye")
                        return
                    else:
                        reply("250 ok")
        except OSError:
            pass

    def stop(self):
        self.stopped = True
        for conn in self.connections:
            conn.close()
        self.listener.close()
        self.join(timeout=5)


def smtpd(mails):
    e2e_test.start_smtpd(mails, port=PORT)


class WorkerEndToEnd(unittest.TestCase):
    setUp = e2e_test.EndToEnd.setUp
    tearDown = e2e_test.EndToEnd.tearDown
    program = e2e_test.EndToEnd.program
    write_save_file = e2e_test.EndToEnd.write_save_file

    def due_now_save_file(self, check_interval=50, extra=(), log_level=6):
        """One setting with SendUnsent due a minute ago, so the start-up run
        hands it over at once; `extra` records follow it."""
        now = e2e_test.clear_of_midnight()
        due = now - datetime.timedelta(minutes=1)
        head = savefile.profile(mail_address="me@example.com", smtp_server="127.0.0.1",
                                smtp_port=PORT, log_level=log_level, check_interval=check_interval,
                                last_check=local_time(now - datetime.timedelta(minutes=2)))
        records = [savefile.record(enabled=True, send_unsent=True, name="途中", to="a@example.com",
                                   month_mask=0xFFF, week_mask=0x7F,
                                   send_time=due.hour * 100 + due.minute,
                                   subject="切れた送信", body="本文")]
        records += list(extra)
        records += [savefile.record() for _ in range(20 - len(records))]
        self.write_save_file(savefile.save_file(head, records))
        return due

    def start_and_wait_for_the_attempt(self):
        program = self.program().start()
        # The start-up run hands the mail over before start-up ends: the
        # probe begins once start-up is done ("Zendrik start") and the window
        # had a moment for its first messages.
        wait_for(lambda: os.path.exists(program.path("zendrik.log"))
                 and b"send mail timer" in program.read("zendrik.log")
                 and b"Zendrik start" in program.read("zendrik.log"), what="the attempt")
        wait_for(lambda: poke("find", "pxclass", check=False).returncode == 0, what="main window")
        time.sleep(1)
        return program

    def longest_wait(self, milliseconds=3000):
        """The longest unanswered wait of the window over a probe. A busy
        machine can starve the window's thread for a moment; a window that
        really waits on the network stays unanswered in a second probe too."""
        longest = int(poke("probe", "pxclass", milliseconds).stdout.strip())
        if longest >= LONGEST_WAIT_MS:
            print("probe over the limit (%d ms), probing again" % longest, file=sys.stderr)
            longest = min(longest, int(poke("probe", "pxclass", milliseconds).stdout.strip()))
        return longest

    def exit_within_two_seconds(self, program):
        """Exits during the send: the program's last line, "stopped", is
        written within 2 s of the command; Wine's own teardown of the process
        (about a second more on these machines) comes after it."""
        poke("find", "pxclass")
        log = program.path("zendrik.log")
        size = os.path.getsize(log)
        poke("post", "pxclass", WM_COMMAND, 1240, 0)
        # poke returns after the post: the command is already on its way.
        posted = time.time()

        def stopped():
            with open(log, "rb") as f:
                f.seek(size)
                return b" stopped\r\n" in f.read()
        wait_for(stopped, timeout=10, what="the line stopped")
        elapsed = time.time() - posted
        self.assertLess(elapsed, 2.0)
        self.assertEqual(program.wait(timeout=10), 0)
        messages = program.log_messages()
        self.assertEqual(messages[-1], b"stopped")
        return elapsed, messages

    def mails(self, folder):
        return sorted(glob.glob(os.path.join(folder, "message-*.eml")))

    def test_silent_server_menu_question_exit_and_the_mail_at_the_next_start(self):
        self.due_now_save_file()
        server = Server("silent")
        server.start()
        mails = tempfile.mkdtemp(prefix="zendrik-worker-mails-")
        try:
            program = self.start_and_wait_for_the_attempt()
            wait_for(lambda: server.connections, what="the connection")
            longest = self.longest_wait()
            print("longest unanswered wait, silent server: %d ms" % longest, file=sys.stderr)
            self.assertLess(longest, LONGEST_WAIT_MS)

            # The tray menu opens and closes while the mail hangs.
            poke("post", "pxclass", 1270, 1, WM_RBUTTONDOWN)
            wait_for(lambda: poke("find", "#32768", check=False).returncode == 0, what="tray menu")
            poke("post", "#32768", WM_KEYDOWN, VK_ESCAPE, 0)
            wait_for(lambda: poke("find", "#32768", check=False).returncode != 0,
                     what="the menu to close")
            # The exit question comes and is answered.
            poke("post", "pxclass", WM_CLOSE, 0, 0)
            self.assertEqual(e2e_test.box_text(), sjis("終了しますか？"))
            e2e_test.press_box(IDNO)
            wait_for(lambda: poke("box-text", 200, check=False).returncode != 0,
                     what="the box to close")
            self.assertTrue(program.running())
            # Wine without a window manager stalls the window's thread for
            # about 2 s after a box closes; the exit is timed after that.
            time.sleep(3)

            elapsed, messages = self.exit_within_two_seconds(program)
            print("exit during the send took %.2f s" % elapsed, file=sys.stderr)
            self.assertEqual(messages[-3:], [CUT_BY_EXIT, b"send mail failed", b"stopped"])
            server.stop()

            # The next start sends the mail that was cut short, once.
            smtpd(mails)
            again = self.program().start()
            wait_for(lambda: self.mails(mails), what="the mail cut short")
            wait_for(lambda: b"send mail success" in again.read("zendrik.log"), what="its log line")
            time.sleep(2)
            self.assertEqual(e2e_test.exit_program(again), 0)
            self.assertEqual(len(self.mails(mails)), 1)
            self.assertEqual(again.log_messages().count(b"send mail success"), 1)
        finally:
            server.stop()
            e2e_test.stop_smtpd(mails)

    def test_black_hole_slow_server_and_log_off_during_a_send(self):
        for kind, end in (("blackhole", "exit"), ("slow", "exit"), ("silent", "log-off")):
            with self.subTest(kind=kind, end=end):
                self.due_now_save_file()
                server = Server(kind)
                server.start()
                program = self.program()
                try:
                    program = self.start_and_wait_for_the_attempt()
                    longest = self.longest_wait()
                    print("longest unanswered wait, %s server: %d ms" % (kind, longest),
                          file=sys.stderr)
                    self.assertLess(longest, LONGEST_WAIT_MS)
                    if end == "exit":
                        _, messages = self.exit_within_two_seconds(program)
                        reason = CUT_BY_EXIT[len(b"send message failed "):]
                    else:
                        messages = self.log_off(program)
                        reason = b"[20: " + sjis("ログオフのため送信を中断しました") + b"]"
                    # In the connect (black hole) or in the dialogue.
                    self.assertEqual(messages[-3][-len(reason):], reason)
                    self.assertEqual(messages[-2:], [b"send mail failed", b"stopped"])
                    # Cut short, not ended: no QUIT after the command in hand.
                    self.assertNotIn(b"QUIT", server.commands)
                finally:
                    server.stop()
                    # A failed case must not leave its program to the next.
                    if program.proc and program.running():
                        program.proc.kill()
                        program.wait()
                    if os.path.exists(program.path("zendrik.log")):
                        os.remove(program.path("zendrik.log"))

    def log_off(self, program):
        """Windows asks whether the session may end, then ends it."""
        poke("post", "pxclass", WM_QUERYENDSESSION, 0, 0)
        wait_for(lambda: b"send mail failed" in program.read("zendrik.log"), timeout=5,
                 what="the attempt cut short")
        posted = time.time()
        poke("post", "pxclass", WM_ENDSESSION, 1, 0)
        wait_for(lambda: program.read("zendrik.log").endswith(b" stopped\r\n"), timeout=10,
                 what="the line stopped")
        self.assertLess(time.time() - posted, 2.0 + 1.0, "poke's own start is in this one")
        self.assertEqual(program.wait(timeout=10), 0)
        return program.log_messages()

    def test_sleep_cuts_short_and_resume_waits_for_the_network(self):
        # A second setting without SendUnsent falls due while asleep: the
        # resume must not send it. Start early in a minute so the sleep can
        # span the next minute's start in a few seconds.
        now = e2e_test.early_in_a_minute(45)
        asleep_due = (now + datetime.timedelta(minutes=1)).replace(second=0, microsecond=0)
        missed = savefile.record(enabled=True, send_unsent=False, name="寝ている間",
                                 to="b@example.com", month_mask=0xFFF, week_mask=0x7F,
                                 send_time=asleep_due.hour * 100 + asleep_due.minute,
                                 subject="送らない", body="本文")
        self.due_now_save_file(extra=[missed])
        server = Server("silent")
        server.start()
        mails = tempfile.mkdtemp(prefix="zendrik-worker-mails-")
        try:
            program = self.start_and_wait_for_the_attempt()
            wait_for(lambda: server.connections, what="the connection")
            poke("post", "pxclass", WM_POWERBROADCAST, PBT_APMSUSPEND, 0)
            wait_for(lambda: CUT_BY_SLEEP in program.read("zendrik.log"), timeout=5,
                     what="the attempt cut short by the sleep")
            server.stop()
            # Asleep past the other setting's minute; the server is down.
            wait_for(lambda: datetime.datetime.now() > asleep_due + datetime.timedelta(seconds=3),
                     timeout=90, what="the minute slept through")
            poke("post", "pxclass", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0)
            time.sleep(1)
            # The network comes back within the wait (ZENDRIK_RESUME_WAIT_MS).
            smtpd(mails)
            wait_for(lambda: self.mails(mails), timeout=30, what="the mail after the resume")
            time.sleep(2)
            self.assertEqual(e2e_test.exit_program(program), 0)
            self.assertEqual(len(self.mails(mails)), 1)
            with open(self.mails(mails)[0], "rb") as f:
                self.assertIn(b"To: a@example.com", f.read())
            messages = program.log_messages()
            self.assertEqual(messages.count(b"send mail success"), 1)
            self.assertEqual(messages.count(b"send mail failed"), 1, "only the cut itself")
        finally:
            server.stop()
            e2e_test.stop_smtpd(mails)

    def test_save_file_held_by_another_program_for_three_ticks(self):
        mails = tempfile.mkdtemp(prefix="zendrik-worker-mails-")
        smtpd(mails)
        try:
            with e2e_test.recording_shell():
                self._save_file_held(mails)
        finally:
            e2e_test.stop_smtpd(mails)

    def _save_file_held(self, mails):
        now = e2e_test.early_in_a_minute(20)
        due = (now + datetime.timedelta(minutes=1)).replace(second=0, microsecond=0)
        head = savefile.profile(mail_address="me@example.com", smtp_server="127.0.0.1",
                                smtp_port=PORT, log_level=9, check_interval=20,
                                last_check=local_time(now))
        records = [savefile.record(enabled=True, name="保存できなくても", to="a@example.com",
                                   month_mask=0xFFF, week_mask=0x7F,
                                   send_time=due.hour * 100 + due.minute, subject="届く")]
        records += [savefile.record() for _ in range(19)]
        self.write_save_file(savefile.save_file(head, records))
        program = self.program().start_with_recording_shell()
        wait_for(lambda: poke("find", "pxclass", check=False).returncode == 0, what="main window")
        time.sleep(1)
        path = "Z:" + program.path("zendrik.dat").replace("/", "\\")
        holder = subprocess.Popen(["wine", os.path.join(e2e_test.BIN, "poke.exe"), "hold", path,
                                   "65000"], env=e2e_test.ENV, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.assertEqual(holder.stdout.readline().strip(), b"held")
        ticks_before = program.log_messages().count(b"timer start")
        # Three ticks of 20 s while the file is held, the due minute among them.
        wait_for(lambda: program.log_messages().count(b"timer start") >= ticks_before + 3,
                 timeout=80, what="three ticks")
        self.assertNotEqual(poke("box-text", 500, check=False).returncode, 0, "a box")
        wait_for(lambda: self.mails(mails), timeout=30, what="the mail")
        holder.wait(timeout=90)
        balloons = [c for c in program.shell_calls()
                    if c["kind"] == "notify" and c["flags"] & e2e_test.NIF_INFO]
        self.assertEqual(len(balloons), 1)
        self.assertIn("zendrik.dat", balloons[0]["info"])
        self.assertEqual(e2e_test.exit_program(program), 0)
        messages = program.log_messages()
        failed = [m for m in messages if m.startswith(b"write last check failed")]
        self.assertGreaterEqual(len(failed), 3)
        # One run at a time: every run's lines end before the next begins.
        self.assertEqual(messages.count(b"send mail success"), 1)
        self.assertEqual(len(self.mails(mails)), 1)


def main():
    folder = sys.argv.pop(1)
    os.environ.setdefault("ZENDRIK_RESUME_WAIT_MS", "4000")

    def run_tests():
        return unittest.main(exit=False, verbosity=2).result.wasSuccessful()

    sys.exit(0 if e2e_test.isolated(folder, run_tests) else 1)


if __name__ == "__main__":
    main()
