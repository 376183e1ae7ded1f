#!/usr/bin/python3
"""The mail as it goes, from the real zendrik.exe under Wine: files attached
as they are on disk at each due time (also one a spreadsheet program holds
open for writing), a file not there yet told and sent at its retry once it
is, a mail above the server's SIZE told before MAIL FROM, and the dates of
the occurrence in the subject and a file's name.

  attachments_test.py <folder of the Windows binaries>

Uses the machinery of e2e_test.py (its own Xvfb display and Wine prefix)."""

import datetime
import email
import email.policy
import glob
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import e2e_test  # noqa: E402
import savefile  # noqa: E402
from e2e_test import wait_for, local_time  # noqa: E402

PORT = 25434
SIZE_LIMIT = 100000


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class MailAsSent(unittest.TestCase):
    setUp = e2e_test.EndToEnd.setUp
    tearDown = e2e_test.EndToEnd.tearDown
    program = e2e_test.EndToEnd.program
    write_save_file = e2e_test.EndToEnd.write_save_file

    def test_files_go_as_they_are_when_each_mail_goes(self):
        """Retries on. Minute D: A sends report.txt as v1 with its date in
        the subject; C's file for D is not there yet; D is above the server's
        SIZE. Then report.txt becomes v2 and C's file appears; minute D+1: B
        sends report.txt as v2 and held.xlsx, which another program holds
        open for writing, and C goes at its retry."""
        mails = tempfile.mkdtemp(prefix="zendrik-e2e-mails-")
        files = tempfile.mkdtemp(prefix="zendrik-e2e-files-")
        e2e_test.start_smtpd(mails, "--size-limit", str(SIZE_LIMIT), port=PORT)
        holder = None
        try:
            with e2e_test.recording_shell():
                holder = self._run(mails, files)
        finally:
            if holder:
                holder.kill()
                holder.wait()
                holder.stdout.close()
            e2e_test.stop_smtpd(mails)

    def _run(self, mails, files):
        now = e2e_test.early_in_a_minute(35)
        d = (now + datetime.timedelta(minutes=1)).replace(second=0, microsecond=0)
        minute = datetime.timedelta(minutes=1)
        report = os.path.join(files, "report.txt")
        held = os.path.join(files, "held.xlsx")
        late = os.path.join(files, "late-%s.csv" % d.strftime("%Y%m%d"))
        big = os.path.join(files, "big.bin")
        with open(report, "wb") as f:
            f.write(b"v1 " * 1000)
        with open(held, "wb") as f:
            f.write(bytes(range(256)) * 40)
        with open(big, "wb") as f:
            f.write(os.urandom(SIZE_LIMIT + 1))

        head = savefile.profile(mail_address="me@example.com", smtp_server="127.0.0.1",
                                smtp_port=PORT, log_level=9, check_interval=20,
                                last_check=local_time(now), retry_failed=1)
        daily = dict(enabled=True, month_mask=0xFFF, week_mask=0x7F, body="本文")
        at = lambda t: t.hour * 100 + t.minute  # noqa: E731
        records = [
            savefile.record(name="A", to="a@example.com", send_time=at(d),
                            subject="日報 {m/d}（{aaa}）", **daily),
            savefile.record(name="B", to="b@example.com", send_time=at(d + minute),
                            subject="週報", **daily),
            savefile.record(name="C", to="c@example.com", send_time=at(d), subject="遅れて",
                            **daily),
            savefile.record(name="D", to="d@example.com", send_time=at(d), subject="大きい",
                            **daily),
        ]
        records += [savefile.record() for _ in range(16)]
        attachments = {0: [windows_path(report)],
                       1: [windows_path(report), windows_path(held)],
                       2: [windows_path(os.path.join(files, "late-{yyyymmdd}.csv"))],
                       3: [windows_path(big)]}
        self.write_save_file(savefile.save_file(head, records, attachments))

        def received():
            found = {}
            for path in sorted(glob.glob(os.path.join(mails, "message-*.eml"))):
                with open(path, "rb") as f:
                    message = email.message_from_bytes(f.read(), policy=email.policy.default)
                found[str(message["To"])] = message
            return found

        def files_of(message):
            return {part.get_filename(): part.get_payload(decode=True)
                    for part in message.iter_attachments()}

        def told(program, line):
            return any(c["kind"] == "notify" and line in c["info"] for c in program.shell_calls())

        stamp = d.strftime("%m/%d %H:%M")
        program = self.program().start_with_recording_shell()
        wait_for(lambda: "a@example.com" in received(), timeout=120, what="A's mail")
        wait_for(lambda: told(program, "C %s: 添付ファイルが見つかりません: %s"
                              % (stamp, os.path.basename(late))), timeout=30,
                 what="C's missing file told")
        wait_for(lambda: told(program, "D %s: メールが大きすぎます（1 MB）" % stamp), timeout=30,
                 what="D's size told")
        a = received()["a@example.com"]
        weekday = "日月火水木金土"[(d.weekday() + 1) % 7]
        self.assertEqual(a["Subject"], "日報 %d/%d（%s）" % (d.month, d.day, weekday))
        self.assertEqual(files_of(a), {"report.txt": b"v1 " * 1000})
        self.assertEqual(a.get_body(preferencelist=("plain",)).get_content().rstrip(), "本文")

        # Between the two due times: the report changes, C's file appears,
        # and a spreadsheet program opens held.xlsx for writing.
        with open(report, "wb") as f:
            f.write(b"v2 " * 2000)
        with open(late, "wb") as f:
            f.write(b"date,count\r\n")
        holder = subprocess.Popen(["wine", os.path.join(e2e_test.BIN, "poke.exe"),
                                   "hold-writing", windows_path(held), "150000"],
                                  env=e2e_test.ENV, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.assertEqual(holder.stdout.readline().strip(), b"held")

        wait_for(lambda: {"b@example.com", "c@example.com"} <= set(received()), timeout=150,
                 what="B's mail and C's at its retry")
        mails_now = received()
        self.assertEqual(files_of(mails_now["b@example.com"]),
                         {"report.txt": b"v2 " * 2000, "held.xlsx": bytes(range(256)) * 40})
        self.assertEqual(mails_now["b@example.com"]["Subject"], "週報")
        self.assertEqual(files_of(mails_now["c@example.com"]),
                         {os.path.basename(late): b"date,count\r\n"})
        self.assertNotIn("d@example.com", mails_now)
        log = program.read("zendrik.log")
        self.assertIn("send message failed [23: メールが大きすぎます（1 MB）]".encode("cp932"), log)
        self.assertTrue(program.running())
        self.assertEqual(e2e_test.exit_program(program), 0)
        # D's was lasting: never tried again, the others once each.
        self.assertEqual(sorted(received()), ["a@example.com", "b@example.com", "c@example.com"])
        self.assertEqual(len(glob.glob(os.path.join(mails, "message-*.eml"))), 3)
        return holder


if __name__ == "__main__":
    e2e_test.main()
