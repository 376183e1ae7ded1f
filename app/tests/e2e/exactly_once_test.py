#!/usr/bin/python3
"""Every due mail exactly once: the real zendrik.exe under Wine, killed
during a send and started again, against a server that drops the connection
after the final dot, and with its save file held by another program at
start; failures for a passing reason tried again, across a restart; a
failed send told in a balloon.

  exactly_once_test.py <folder of the Windows binaries>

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

PORT = 25432  # run_demo, which may run beside it, has 25430
BALLOON_PORT = 25433
# How long the slow server waits before its greeting.
GREETING_DELAY = float(os.environ.get("ZENDRIK_GREETING_DELAY_S", "10"))
IDCANCEL, IDRETRY = 2, 4
UNKNOWN = sjis("送信されたか不明です")


class MailServer(threading.Thread):
    """SMTP on 127.0.0.1 that keeps the To: line of every message it takes.
    "drop" closes the connection once the final dot is in, without a reply;
    `greeting_delay` seconds pass before each greeting. Recipients in
    `later_once` get 451 the first time, those in `refused` 550 always."""

    def __init__(self, kind="take", greeting_delay=0.0):
        super().__init__(daemon=True)
        self.kind, self.greeting_delay = kind, greeting_delay
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", PORT))
        self.listener.listen(5)
        self.connections = []
        self.taken = []
        self.rcpts = []
        self.later_once = set()
        self.refused = set()
        self.stopped = False

    def run(self):
        self.listener.settimeout(0.2)
        while not self.stopped:
            try:
                conn, _ = self.listener.accept()
            except (socket.timeout, OSError):
                continue
            self.connections.append(conn)
            threading.Thread(target=self.talk, args=(conn,), daemon=True).start()

    def talk(self, conn):
        try:
            time.sleep(self.greeting_delay)
            conn.sendall(b"220 ready\r\n")
            data = b""
            while not self.stopped:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                data += chunk
                while b"\r\n" in data:
                    line, data = data.split(b"\r\n", 1)
                    word = line.split(b" ")[0].split(b":")[0].upper()
                    if word == b"DATA":
                        conn.sendall(b"354 go on\r\n")
                        while b"\r\n.\r\n" not in data:
                            more = conn.recv(4096)
                            if not more:
                                return
                            data += more
                        message, data = data.split(b"\r\n.\r\n", 1)
                        to = [h for h in message.split(b"\r\n") if h.startswith(b"To: ")]
                        self.taken.append(to[0][4:].decode() if to else "")
                        if self.kind == "drop":
                            conn.close()
                            return
                        conn.sendall(b"250 taken\r\n")
                    elif word == b"RCPT":
                        rcpt = line.split(b"<")[-1].rstrip(b">").decode()
                        self.rcpts.append(rcpt)
                        if rcpt in self.refused:
                            conn.sendall(b"550 5.1.1 no such user\r\n")
                        elif rcpt in self.later_once and self.rcpts.count(rcpt) == 1:
                            conn.sendall(b"451 4.7.1 greylisted, try again later\r\n")
                        else:
                            conn.sendall(b"250 ok\r\n")
                    elif word == b"QUIT":
                        conn.sendall(b"221 bye\r\n")
                        return
                    else:
                        conn.sendall(b"250 ok\r\n")
        except OSError:
            pass

    def stop(self):
        self.stopped = True
        for conn in self.connections:
            try:
                conn.close()
            except OSError:
                pass
        self.listener.close()
        self.join(timeout=5)


class ExactlyOnce(unittest.TestCase):
    setUp = e2e_test.EndToEnd.setUp
    tearDown = e2e_test.EndToEnd.tearDown
    program = e2e_test.EndToEnd.program
    write_save_file = e2e_test.EndToEnd.write_save_file

    def due_save_file(self, recipients):
        """One setting with SendUnsent per recipient, all due a minute ago,
        so the start-up run hands them over at once, in this order."""
        now = e2e_test.clear_of_midnight()
        due = now - datetime.timedelta(minutes=1)
        head = savefile.profile(mail_address="me@example.com", smtp_server="127.0.0.1",
                                smtp_port=PORT, log_level=9, check_interval=20,
                                last_check=local_time(now - datetime.timedelta(minutes=2)))
        records = [savefile.record(enabled=True, send_unsent=True, name="一度だけ%d" % k, to=to,
                                   month_mask=0xFFF, week_mask=0x7F,
                                   send_time=due.hour * 100 + due.minute, subject="一度", body="本文")
                   for k, to in enumerate(recipients)]
        records += [savefile.record() for _ in range(20 - len(records))]
        data = savefile.save_file(head, records)
        self.write_save_file(data)
        return data

    def test_killed_during_the_second_mail_each_arrives_once(self):
        self.due_save_file(["a@example.com", "b@example.com"])
        server = MailServer(greeting_delay=GREETING_DELAY)
        server.start()
        try:
            program = self.program().start()
            # The first mail goes; the second is waiting for its greeting.
            wait_for(lambda: server.taken == ["a@example.com"] and len(server.connections) == 2,
                     timeout=GREETING_DELAY * 2 + 30, what="the second connection")
            program.proc.kill()
            program.wait()
            subprocess.run(["wineserver", "-k"], env=e2e_test.ENV, capture_output=True)
            subprocess.run(["wineserver", "-w"], env=e2e_test.ENV, capture_output=True)
            server.greeting_delay = 0
            again = self.program().start()
            wait_for(lambda: len(server.taken) >= 2, timeout=60, what="the second mail")
            # A tick (20 s) more, to see nothing else goes.
            ticks = again.log_messages().count(b"timer start")
            wait_for(lambda: again.log_messages().count(b"timer start") > ticks, timeout=60,
                     what="one more tick")
            self.assertEqual(e2e_test.exit_program(again), 0)
            self.assertEqual(server.taken, ["a@example.com", "b@example.com"])
        finally:
            server.stop()

    def test_drop_after_the_final_dot_is_told_as_unknown_and_never_sent_again(self):
        with e2e_test.recording_shell():
            self.due_save_file(["a@example.com"])
            server = MailServer("drop")
            server.start()
            try:
                program = self.program().start_with_recording_shell()
                wait_for(lambda: os.path.exists(program.path("zendrik.log"))
                         and UNKNOWN in program.read("zendrik.log"), timeout=60,
                         what="the unknown attempt")
                wait_for(lambda: any(c["kind"] == "notify" and "送信されたか不明です" in c["info"]
                                     for c in program.shell_calls()), timeout=20,
                         what="the balloon")
                self.assertEqual(e2e_test.exit_program(program), 0)
                self.assertIn(b"send message failed [15: " + UNKNOWN + b"]",
                              program.log_messages())
                self.assertEqual(server.taken, ["a@example.com"])

                server.kind = "take"
                os.remove(program.path("zendrik.log"))
                again = self.program().start()
                wait_for(lambda: os.path.exists(again.path("zendrik.log"))
                         and b"Zendrik start" in again.read("zendrik.log"), what="the start")
                ticks = again.log_messages().count(b"timer start")
                wait_for(lambda: again.log_messages().count(b"timer start") > ticks, timeout=60,
                         what="one more tick")
                self.assertEqual(e2e_test.exit_program(again), 0)
                self.assertEqual(server.taken, ["a@example.com"])
                self.assertNotIn(b"send mail success", again.log_messages())
            finally:
                server.stop()

    def test_save_file_held_at_start_survives_byte_for_byte(self):
        data = self.due_save_file(["a@example.com"])
        path = "Z:" + os.path.join(self.folder, "zendrik.dat").replace("/", "\\")
        holder = subprocess.Popen(["wine", os.path.join(e2e_test.BIN, "poke.exe"), "hold", path,
                                   "30000"], env=e2e_test.ENV, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            program = self.program().start()
            text = e2e_test.box_text()
            self.assertTrue(text.startswith(sjis("保存ファイルを読み込めません。")), text)
            self.assertNotIn(sjis("はじめての起動"), text)
            # Again while it is still held: the same box.
            e2e_test.press_box(IDRETRY)
            time.sleep(1)
            self.assertTrue(e2e_test.box_text().startswith(sjis("保存ファイルを読み込めません。")))
            e2e_test.press_box(IDCANCEL)
            program.wait(timeout=30)
        finally:
            holder.kill()
            holder.wait()
        with open(os.path.join(self.folder, "zendrik.dat"), "rb") as f:
            self.assertEqual(f.read(), data)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "zendrik.dat.new")))

    def test_passing_failures_go_again_at_their_retry_and_lasting_ones_do_not(self):
        """Retries on. Minute D: nothing listens for X's mail; D+1: X goes at
        its retry, Y meets a 451; the program restarts; D+2: Y goes at its
        retry, Z's 550 is told without a retry."""
        now = e2e_test.early_in_a_minute(35)
        d = (now + datetime.timedelta(minutes=1)).replace(second=0, microsecond=0)
        minute = datetime.timedelta(minutes=1)
        head = savefile.profile(mail_address="me@example.com", smtp_server="127.0.0.1",
                                smtp_port=PORT, log_level=9, check_interval=20,
                                last_check=local_time(now), retry_failed=1)
        daily = dict(enabled=True, month_mask=0xFFF, week_mask=0x7F, subject="再送", body="本文")
        records = [savefile.record(name=name, to=to, send_time=t.hour * 100 + t.minute, **daily)
                   for name, to, t in (("X", "x@example.com", d),
                                       ("Y", "later@example.com", d + minute),
                                       ("Z", "refused@example.com", d + 2 * minute))]
        records += [savefile.record() for _ in range(17)]
        self.write_save_file(savefile.save_file(head, records))

        def told(program, line):
            return any(c["kind"] == "notify" and line in c["info"] for c in program.shell_calls())

        def stamp(t):
            return t.strftime("%m/%d %H:%M")

        with e2e_test.recording_shell():
            program = self.program().start_with_recording_shell()
            wait_for(lambda: os.path.exists(program.path("zendrik.log"))
                     and b"socket open failed [4: " in program.read("zendrik.log"),
                     timeout=120, what="X's attempt with nothing listening")
            wait_for(lambda: told(program, "X %s: ホストに接続できませんでした（%s に再試行）"
                                  % (stamp(d), (d + minute).strftime("%H:%M"))),
                     timeout=20, what="X's balloon with its retry")
            server = MailServer()
            server.later_once = {"later@example.com"}
            server.refused = {"refused@example.com"}
            server.start()
            try:
                wait_for(lambda: server.taken == ["x@example.com"]
                         and "later@example.com" in server.rcpts, timeout=90,
                         what="X at its retry, Y's first attempt")
                wait_for(lambda: told(program, "Y %s: サーバーが一時的に受け付けませんでした（451）"
                                      "（%s に再試行）" % (stamp(d + minute),
                                                        (d + 2 * minute).strftime("%H:%M"))),
                         timeout=20, what="Y's balloon with its retry")
                self.assertEqual(e2e_test.exit_program(program), 0)
                first = program.log_messages()

                again = self.program().start_with_recording_shell()
                wait_for(lambda: server.rcpts.count("refused@example.com") == 1
                         and len(server.taken) == 2, timeout=120,
                         what="Y at its retry after the restart, Z refused")
                wait_for(lambda: told(again, "Z %s: 送信先のメールアドレスが正しくありません"
                                      % stamp(d + 2 * minute)), timeout=20, what="Z's balloon")
                self.assertEqual(e2e_test.exit_program(again), 0)
                self.assertEqual(server.taken, ["x@example.com", "later@example.com"])
                self.assertEqual(server.rcpts.count("refused@example.com"), 1)
                self.assertFalse(told(again, "Z %s: 送信先のメールアドレスが正しくありません（"
                                      % stamp(d + 2 * minute)))
                when = lambda t: t.strftime("%Y/%m/%d %H:%M").encode()
                self.assertIn(b"resend mail timer: %s: i=1,j=0 (2)" % when(d), first)
                self.assertIn(b"resend mail timer: %s: i=2,j=0 (2)" % when(d + minute),
                              again.log_messages())
            finally:
                server.stop()


class FailureTold(unittest.TestCase):
    """A failed send is told in a balloon, whatever the log level."""
    setUp = e2e_test.EndToEnd.setUp
    tearDown = e2e_test.EndToEnd.tearDown
    program = e2e_test.EndToEnd.program
    write_save_file = e2e_test.EndToEnd.write_save_file

    def test_failed_send_shows_a_balloon(self):
        mails = tempfile.mkdtemp(prefix="zendrik-e2e-mails-")
        e2e_test.start_smtpd(mails, "--refuse-rcpt", "refused@example.com", port=BALLOON_PORT)
        try:
            e2e_test.register_log_viewer()
            with e2e_test.recording_shell():
                self._failed_send_shows_a_balloon(mails)
        finally:
            e2e_test.stop_smtpd(mails)

    def _failed_send_shows_a_balloon(self, mails):
        # Start early in a minute, so the start-up run comes before the first
        # due minute, and never across midnight.
        now = e2e_test.early_in_a_minute(40)
        refused_at = (now + datetime.timedelta(minutes=1)).replace(second=0, microsecond=0)
        delivered_at = refused_at + datetime.timedelta(minutes=1)
        # Log level 0: what is told does not depend on what is logged.
        head = savefile.profile(mail_address="me@example.com", smtp_server="127.0.0.1",
                                smtp_port=BALLOON_PORT, check_interval=20, log_level=0,
                                last_check=local_time(now))
        daily = dict(enabled=True, month_mask=0xFFF, week_mask=0x7F, subject="連絡", body="本文")
        records = [savefile.record(name="拒否される", to="refused@example.com",
                                   send_time=refused_at.hour * 100 + refused_at.minute, **daily),
                   savefile.record(name="届く", to="ok@example.com",
                                   send_time=delivered_at.hour * 100 + delivered_at.minute, **daily)]
        records += [savefile.record() for _ in range(18)]
        self.write_save_file(savefile.save_file(head, records))

        program = self.program().start_with_recording_shell()

        def balloons():
            return [c for c in program.shell_calls()
                    if c["kind"] == "notify" and c["flags"] & e2e_test.NIF_INFO]

        # The timer runs every 20 seconds: the refused minute is told within
        # a run of it.
        def tip():
            tips = [c["tip"] for c in program.shell_calls()
                    if c["kind"] == "notify" and c["flags"] & e2e_test.NIF_TIP]
            return tips[-1] if tips else None

        wait_for(lambda: balloons(), timeout=150, what="the balloon")
        wait_for(lambda: tip() == "Zendrik\n送信失敗 1 件", what="the count in the tip")
        balloon = balloons()[0]
        self.assertEqual(balloon["message"], e2e_test.NIM_MODIFY)
        self.assertEqual(balloon["size"], e2e_test.NOTIFYICONDATAW_V2_SIZE)
        self.assertEqual(balloon["id"], 1)
        self.assertEqual(balloon["info_flags"], e2e_test.NIIF_WARNING)
        self.assertEqual(balloon["title"], "送信に失敗しました")
        self.assertEqual(balloon["info"], "拒否される %s: 送信先のメールアドレスが正しくありません"
                         % refused_at.strftime("%m/%d %H:%M"))
        self.assertTrue(program.running())
        self.assertEqual(poke("find", "pxclass", check=False).returncode, 0)

        # The next minute's mail goes through, in a run of its own (the save
        # file holds the start of the run that sent it).
        def delivered():
            if not glob.glob(os.path.join(mails, "message-*.eml")):
                return False
            try:
                last = savefile.read_profile(program.read("zendrik.dat"))["lastCheck"]
            except Exception:  # caught while the program rewrites it
                return False
            return (last[4], last[5]) >= (delivered_at.hour, delivered_at.minute)
        wait_for(delivered, timeout=150, what="the delivered mail")

        # A click on the balloon opens the log. Posted after that run, it is
        # handled after it: whatever that run showed is recorded by then.
        poke("post", "pxclass", 1270, 1, e2e_test.NIN_BALLOONUSERCLICK)
        wait_for(lambda: any(c["kind"] == "execute" for c in program.shell_calls()),
                 what="the log opened")
        calls = program.shell_calls()
        opened = [c for c in calls if c["kind"] == "execute"]
        self.assertEqual(len(opened), 1)
        self.assertEqual(opened[0]["verb"], "open")
        self.assertTrue(opened[0]["file"].lower().endswith("\\zendrik.log"), opened[0]["file"])
        # The shell really opened it.
        wait_for(lambda: poke("find", "Notepad", check=False).returncode == 0,
                 what="the log viewer")
        self.assertEqual(len(balloons()), 1, "the successful run shows no balloon")
        # Opened: the next send is back in the tip.
        tomorrow = refused_at + datetime.timedelta(days=1)
        self.assertEqual(tip(), "Zendrik\n次回 %s 拒否される" % tomorrow.strftime("%m/%d %H:%M"))

        self.assertTrue(program.running())
        self.assertEqual(e2e_test.exit_program(program), 0)
        self.assertEqual(len(glob.glob(os.path.join(mails, "message-*.eml"))), 1)
        # Nothing was logged at level 0, and still the failure was told.
        self.assertEqual(program.log_messages(), [])


def main():
    folder = sys.argv.pop(1)

    def run_tests():
        return unittest.main(exit=False, verbosity=2).result.wasSuccessful()

    sys.exit(0 if e2e_test.isolated(folder, run_tests) else 1)


if __name__ == "__main__":
    main()
