#!/usr/bin/python3
"""Measures how late scheduled mails leave with the real zendrik.exe under
Wine: `mails` settings due one a minute, the first two minutes after the
start; for each mail the time from the start of its minute to its
"send mail success" log line (whole seconds) and to its arrival at the
SMTP server (file time). Prints every mail, the median and the worst.

  send_delay.py <folder of the Windows binaries> [check interval, 50] [mails, 10]

Run it inside a network namespace of its own (it listens on 127.0.0.1)
with the environment of scripts/wine-env.sh; it takes mails + 3 minutes."""

import datetime
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import e2e_test  # noqa: E402
import savefile  # noqa: E402

SMTP_PORT = 25411


def measure(interval, count):
    folder = tempfile.mkdtemp(prefix="zendrik-delay-")
    mails = tempfile.mkdtemp(prefix="zendrik-delay-mails-")
    smtpd = ["/usr/bin/python3", os.path.join(e2e_test.ROOT, "scripts", "smtpd.py")]
    subprocess.run(smtpd + ["--port", str(SMTP_PORT), "--dir", mails, "--daemon"], check=True,
                   capture_output=True, timeout=60)
    program = None
    try:
        for name in e2e_test.BINARIES:
            shutil.copy(os.path.join(e2e_test.BIN, name), folder)
        e2e_test.warm_wine()
        start = datetime.datetime.now()
        first = (start + datetime.timedelta(minutes=2)).replace(second=0, microsecond=0)
        dues = [first + datetime.timedelta(minutes=n) for n in range(count)]
        head = savefile.profile(mail_address="me@example.com", smtp_server="127.0.0.1",
                                smtp_port=SMTP_PORT, check_interval=interval, log_level=2,
                                last_check=e2e_test.local_time(start))
        records = [savefile.record(enabled=True, name="due%d" % n, subject="due%d" % n,
                                   to="a@example.com", month_mask=0xFFF, week_mask=0x7F,
                                   send_time=due.hour * 100 + due.minute)
                   for n, due in enumerate(dues)]
        records += [savefile.record() for _ in range(20 - len(records))]
        with open(os.path.join(folder, "zendrik.dat"), "wb") as f:
            f.write(savefile.save_file(head, records))
        program = e2e_test.Program(folder).start()
        deadline = dues[-1] + datetime.timedelta(seconds=interval + 60)
        files = []
        while datetime.datetime.now() < deadline:
            files = sorted(glob.glob(os.path.join(mails, "message-*.eml")))
            if len(files) >= count:
                break
            time.sleep(0.5)
        time.sleep(1)
        e2e_test.exit_program(program)

        arrivals = [datetime.datetime.fromtimestamp(os.path.getmtime(p)) for p in files]
        successes = []
        with open(os.path.join(folder, "zendrik.log"), "rb") as f:
            for line in f.read().split(b"\r\n"):
                if line[20:] == b"send mail success":
                    successes.append(datetime.datetime.strptime(line[:19].decode(),
                                                                "%Y/%m/%d %H:%M:%S"))
        rows = []
        for n, due in enumerate(dues):
            logged = (successes[n] - due).total_seconds() if n < len(successes) else None
            arrived = (arrivals[n] - due).total_seconds() if n < len(arrivals) else None
            rows.append((due, logged, arrived))
        return rows
    finally:
        if program and program.running():
            program.proc.kill()
        subprocess.run(smtpd + ["--dir", mails, "--stop"], capture_output=True, timeout=60)
        shutil.rmtree(mails, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)


def main():
    folder = sys.argv[1]
    interval = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    rows = e2e_test.isolated(folder, lambda: measure(interval, count))
    print("check interval %d s, %d mails" % (interval, count))
    for due, logged, arrived in rows:
        print("due %s  success logged +%s s  arrived +%s s"
              % (due.strftime("%H:%M"), logged, "%.3f" % arrived if arrived is not None else None))
    for what, index in (("success logged", 1), ("arrived", 2)):
        values = [row[index] for row in rows if row[index] is not None]
        if len(values) < len(rows):
            print("%s: only %d of %d mails" % (what, len(values), len(rows)))
        if values:
            print("%s: median %.3f s, worst %.3f s" % (what, statistics.median(values), max(values)))


if __name__ == "__main__":
    main()
