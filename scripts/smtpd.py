#!/usr/bin/python3
"""SMTP server on 127.0.0.1 for the project's tests and benchmarks.

Run it with /usr/bin/python3 (Debian's python3-aiosmtpd lives there, not in
the python3 first on PATH).

Every message it accepts becomes files in --dir, numbered in arrival order:
  message-0001.eml      the message bytes as received (dot-stuffing undone)
  message-0001.env      the envelope: "MAIL FROM: <addr>" and one
                        "RCPT TO: <addr>" line per recipient
  message-0001.txt      with --decode only: the message decoded by Python's
                        email package: "From-Name:", "From-Address:", "To:",
                        "Cc:", "Subject:" lines, an empty line, then the body
                        text; written in the --decode charset (e.g. cp932).
  message-0001.stamp    with --decode only: "Date-Epoch:" the Date header as
                        email.utils.parsedate_to_datetime reads it (seconds
                        since 1970, or "error ..."), "Received-Epoch:" when the
                        server took the message, "Message-ID:" as received.
  message-0001.files    with --decode only, for a message with attachments:
                        one line per attachment, fields split by tabs: the
                        file name as get_filename() reads it and the
                        Content-Type's name parameter (both UTF-8 as hex),
                        the media type, the decoded size; the decoded bytes
                        are message-0001.file-1, message-0001.file-2, ...
                        (The .txt then holds the text part as the body.)
The files are complete before the server answers the end of DATA, so a
client that has its 250 can read them at once.

Foreground:
  /usr/bin/python3 scripts/smtpd.py --port 25150 --dir /tmp/mails
prints "smtpd: listening on 127.0.0.1:25150" once it accepts connections
and runs until SIGTERM or SIGINT.

Background (what tests and benchmarks use):
  /usr/bin/python3 scripts/smtpd.py --port 25150 --dir D --daemon
returns once the server listens (exit 0, the ready line printed) or failed
(exit 1); it writes D/smtpd.pid and logs to D/smtpd.log. Stop it with
  /usr/bin/python3 scripts/smtpd.py --dir D --stop

Security and authentication (TLS tests):
  --cert FILE --key FILE     the server's certificate chain and key (PEM)
  --security starttls        STARTTLS offered and required before MAIL
  --security tls             TLS from the first byte (as on port 465)
  --auth USER:PASSWORD       AUTH PLAIN and LOGIN offered; only this pair
                             passes (235), any other gets 535
  Every EHLO the server sees is appended to D/commands.log ("EHLO name"),
  so a test can tell that nothing reached the server after a failure.

Refusals, for testing failure paths:
  --refuse-rcpt ADDR   answer "550 ..." to RCPT TO of ADDR (repeatable)
  --refuse-mail-from ADDR   answer "553 ..." to MAIL FROM of ADDR

Windows test executables under Wine get the server from ctest fixtures, the
same way as native tests: one test starts it in the background and is the
fixture's setup, another stops it and is its cleanup, and the tests that
need it require the fixture (see net/CMakeLists.txt):

  add_test(NAME my_smtpd_start COMMAND /usr/bin/python3
           ${ZENDRIK_ROOT}/scripts/smtpd.py --port P --dir D --daemon)
  add_test(NAME my_smtpd_stop COMMAND /usr/bin/python3
           ${ZENDRIK_ROOT}/scripts/smtpd.py --dir D --stop)
  set_tests_properties(my_smtpd_start PROPERTIES FIXTURES_SETUP my_smtpd)
  set_tests_properties(my_smtpd_stop PROPERTIES FIXTURES_CLEANUP my_smtpd)
  set_tests_properties(my_test PROPERTIES FIXTURES_REQUIRED my_smtpd
                       ENVIRONMENT "...")

Those commands are not targets, so ctest runs them on Linux, not through
Wine. Pick P from your own port range and D inside your build folder; under
Wine, D is the same folder as Z:<D>. The daemon closes every inherited
descriptor, so ctest does not wait on it.
"""

import argparse
import asyncio
import base64
import collections
import json
import email
import email.policy
import email.utils
import os
import signal
import ssl
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, directory, decode, refuse_rcpt, refuse_from, xoauth2=None):
        self.directory = directory
        self.xoauth2 = xoauth2
        self.decode = decode
        self.refuse_rcpt = set(refuse_rcpt)
        self.refuse_from = set(refuse_from)
        self.count = len([n for n in os.listdir(directory) if n.endswith(".eml")])

    async def auth_XOAUTH2(self, server, args):
        """XOAUTH2 with an access token the test's identity provider issued
        (--xoauth2 DIR: DIR/access.json); a refusal comes as 535."""
        if self.xoauth2 is None or len(args) < 2:
            return AuthResult(success=False, handled=False)
        try:
            fields = base64.b64decode(args[1], validate=True).decode("utf-8").split("\x01")
            user = fields[0][len("user="):] if fields[0].startswith("user=") else None
            token = fields[1][len("auth=Bearer "):] if fields[1].startswith("auth=Bearer ") else None
        except (ValueError, IndexError, UnicodeDecodeError):
            user = token = None
        try:
            with open(os.path.join(self.xoauth2, "access.json")) as f:
                issued = json.load(f)
        except (OSError, ValueError):
            issued = []
        good = user is not None and token in issued
        with open(os.path.join(self.directory, "commands.log"), "a") as f:
            f.write("XOAUTH2 %s %s\n" % (user, "ok" if good else "refused"))
        return AuthResult(success=good, handled=False, auth_data=user)

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        with open(os.path.join(self.directory, "commands.log"), "a") as f:
            f.write("EHLO %s\n" % hostname)
        session.host_name = hostname
        return responses

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if address in self.refuse_from:
            return "553 5.1.8 sender refused"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.refuse_rcpt:
            return "550 5.1.1 recipient refused"
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        stem = os.path.join(self.directory, "message-%04d" % self.count)
        raw = envelope.original_content or envelope.content
        envelope_text = "MAIL FROM: %s\n" % envelope.mail_from
        envelope_text += "".join("RCPT TO: %s\n" % r for r in envelope.rcpt_tos)
        if self.decode:
            write_attachments(stem, raw)
            write_atomic(stem + ".txt", decoded_text(raw).encode(self.decode, "replace"))
            write_atomic(stem + ".stamp", stamp_text(raw).encode("ascii", "replace"))
        write_atomic(stem + ".env", envelope_text.encode("utf-8", "surrogateescape"))
        write_atomic(stem + ".eml", raw)
        return "250 OK message accepted"


class LongLinesSMTP(SMTP):
    """Access tokens run to kilobytes: an AUTH XOAUTH2 line is far past the
    512 bytes of a command line and the 1001 of any line."""
    line_length_limit = 16384
    command_size_limit = 16384
    command_size_limits = collections.defaultdict(lambda: 16384)


class LongLinesController(Controller):
    def factory(self):
        return LongLinesSMTP(self.handler, **self.SMTP_kwargs)


def decoded_text(raw):
    message = email.message_from_bytes(raw, policy=email.policy.default)
    sender = message["From"]
    name = address = ""
    if sender is not None and sender.addresses:
        name = sender.addresses[0].display_name
        address = sender.addresses[0].addr_spec
    lines = [
        "From-Name: " + name,
        "From-Address: " + address,
        "To: " + str(message["To"] or ""),
        "Cc: " + str(message["Cc"] or ""),
        "Subject: " + str(message["Subject"] or ""),
        "",
    ]
    if message.is_multipart():
        text = message.get_body(preferencelist=("plain",))
        return "\n".join(lines) + "\n" + (text.get_content() if text is not None else "")
    return "\n".join(lines) + "\n" + message.get_content()


def write_attachments(stem, raw):
    message = email.message_from_bytes(raw, policy=email.policy.default)
    if not message.is_multipart():
        return
    lines = []
    for number, part in enumerate(message.iter_attachments(), 1):
        content_type = part["Content-Type"]
        name = content_type.params.get("name", "") if content_type is not None else ""
        data = part.get_payload(decode=True) or b""
        write_atomic("%s.file-%d" % (stem, number), data)
        lines.append("%s\t%s\t%s\t%d\n" % (
            (part.get_filename() or "").encode("utf-8", "surrogateescape").hex() or "-",
            name.encode("utf-8", "surrogateescape").hex() or "-",
            part.get_content_type(), len(data)))
    write_atomic(stem + ".files", "".join(lines).encode("ascii"))


def stamp_text(raw):
    message = email.message_from_bytes(raw)
    try:
        date = "%d" % email.utils.parsedate_to_datetime(message["Date"]).timestamp()
    except Exception as error:  # a missing or malformed Date
        date = "error %r" % error
    return "Date-Epoch: %s\nReceived-Epoch: %d\nMessage-ID: %s\n" % (
        date, time.time(), message["Message-ID"] or "")


def write_atomic(path, data):
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.replace(path + ".part", path)


def serve(args, ready):
    os.makedirs(args.dir, exist_ok=True)
    handler = Recorder(args.dir, args.decode, args.refuse_rcpt, args.refuse_mail_from,
                       args.xoauth2)
    options = {}
    if args.security:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        if args.security == "starttls":
            options.update(tls_context=context, require_starttls=True)
        else:
            # The controller's own readiness check connects with TLS too.
            options.update(ssl_context=context, server_hostname="localhost")
    if args.auth:
        user, password = args.auth.split(":", 1)

        def authenticator(server, session, envelope, mechanism, auth_data):
            good = (isinstance(auth_data, LoginPassword)
                    and auth_data.login == user.encode()
                    and auth_data.password == password.encode())
            return AuthResult(success=good)

        # With TLS from the first byte aiosmtpd would not offer AUTH when it
        # is to require TLS (it does not see that the connection is TLS).
        options.update(authenticator=authenticator,
                       auth_require_tls=args.security == "starttls")
    if args.xoauth2:
        # Access tokens run to kilobytes: the AUTH line is far past 512 bytes.
        def refuse_passwords(server, session, envelope, mechanism, auth_data):
            return AuthResult(success=False)

        options.update(authenticator=refuse_passwords,
                       auth_require_tls=args.security == "starttls")
    if args.size_limit:
        options.update(data_size_limit=args.size_limit)
    kind = LongLinesController if args.xoauth2 else Controller
    controller = kind(handler, hostname="127.0.0.1", port=args.port,
                            ready_timeout=10, **options)
    controller.start()
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    signal.signal(signal.SIGINT, lambda *_: stop.append(1))
    ready()
    try:
        while not stop:
            time.sleep(0.1)
    finally:
        controller.stop()


def daemonize(args):
    os.makedirs(args.dir, exist_ok=True)
    pidfile = os.path.join(args.dir, "smtpd.pid")
    read_end, write_end = os.pipe()
    if os.fork() > 0:
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            answer = pipe.read()
        if answer.startswith(b"ready"):
            print("smtpd: listening on 127.0.0.1:%d" % args.port, flush=True)
            return 0
        sys.stderr.write("smtpd: failed to start: %s\n" % answer.decode(errors="replace"))
        return 1
    os.close(read_end)
    os.setsid()
    if os.fork() > 0:
        os._exit(0)
    log = os.open(os.path.join(args.dir, "smtpd.log"), os.O_WRONLY | os.O_CREAT | os.O_APPEND)
    null = os.open(os.devnull, os.O_RDONLY)
    os.dup2(null, 0)
    os.dup2(log, 1)
    os.dup2(log, 2)
    # Whoever started us (ctest) waits until every copy of its pipes closes.
    os.closerange(3, write_end)
    os.closerange(write_end + 1, 65536)
    sys.stdout = os.fdopen(1, "w", buffering=1)
    sys.stderr = os.fdopen(2, "w", buffering=1)

    def ready():
        with open(pidfile, "w") as f:
            f.write("%d\n" % os.getpid())
        os.write(write_end, b"ready")
        os.close(write_end)
        print("smtpd: listening on 127.0.0.1:%d" % args.port, flush=True)

    try:
        serve(args, ready)
    except BaseException as error:  # report to the waiting parent, then leave
        try:
            os.write(write_end, repr(error).encode())
        except OSError:
            pass
        os._exit(1)
    finally:
        if os.path.exists(pidfile):
            os.unlink(pidfile)
    os._exit(0)


def stop(args):
    pidfile = os.path.join(args.dir, "smtpd.pid")
    try:
        with open(pidfile) as f:
            pid = int(f.read().strip())
    except (OSError, ValueError):
        return 0
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return 0
    for _ in range(100):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return 0
        time.sleep(0.05)
    os.kill(pid, signal.SIGKILL)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port", type=int, default=25150)
    parser.add_argument("--dir", required=True, help="where received messages go")
    parser.add_argument("--daemon", action="store_true", help="run in the background")
    parser.add_argument("--stop", action="store_true", help="stop the background server of --dir")
    parser.add_argument("--decode", metavar="CHARSET",
                        help="also write each message decoded, in this charset")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--security", choices=["starttls", "tls"])
    parser.add_argument("--auth", metavar="USER:PASSWORD")
    parser.add_argument("--xoauth2", metavar="DIR",
                        help="offer XOAUTH2 with the access tokens in DIR/access.json")
    parser.add_argument("--refuse-rcpt", action="append", default=[], metavar="ADDR")
    parser.add_argument("--refuse-mail-from", action="append", default=[], metavar="ADDR")
    parser.add_argument("--size-limit", type=int, metavar="BYTES",
                        help="offer SIZE with this limit and take nothing bigger")
    args = parser.parse_args()
    if args.stop:
        return stop(args)
    if args.daemon:
        return daemonize(args)
    serve(args, lambda: print("smtpd: listening on 127.0.0.1:%d" % args.port, flush=True))
    return 0


if __name__ == "__main__":
    sys.exit(main())
