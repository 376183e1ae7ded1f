#!/usr/bin/python3
"""SMTP peers for the mail dispatch tests, all on 127.0.0.1.

  dispatch_peers.py <base port> <mail directory>

  base+0  aiosmtpd: delivers, except that it refuses the sender
          refused-sender@..., the recipient refused-rcpt@... and, after DATA,
          any message for refused-message@...; it answers 451 to the
          recipient later-rcpt@... and after DATA for later-message@...
  base+1  greets with 554
  base+2  greets, refuses EHLO
  base+3  greets, accepts EHLO, MAIL and RCPT, refuses DATA
  base+4  accepts the connection and never says a word
  base+5  aiosmtpd as base+0 that offers AUTH PLAIN and LOGIN over the plain
          connection and takes only zendrik / p4ss-w0rd
  base+6  takes the whole message and closes without answering the dot
  base+7  greets with 421
  base+8  offers AUTH and answers it with 454
  base+9  offers AUTH and answers it with 535
  base+10 accepts, and resets the connection before greeting
  base+11 greets, resets the connection when EHLO arrives
  base+12 greets, resets the connection right after its 250 to EHLO
  base+13 the same right after its 250 to MAIL
  base+14 the same right after its 250 to RCPT
  base+15 the same right after its 354 to DATA
  base+16 greets, answers 354 to DATA and then reads nothing for a while
  base+17 aiosmtpd that offers SIZE 100000 and takes nothing bigger

A delivered message for <rcpt> is written to <dir>/<rcpt>.eml as received and
to <dir>/<rcpt>.decoded as decoded by the email package: From display name,
From address, To, Cc, Subject, X-Mailer and body, Shift_JIS encoded, each
field ended by a NUL byte. The body's lines end in CR LF. <dir>/ready appears
once every port listens. Runs until killed. The body is the message's text
part; its attached files go to <dir>/<rcpt>.files, each as its name (UTF-8),
its media type and its length in decimal, each ended by a NUL byte, then its
bytes.
"""
import email
import email.policy
import os
import socket
import socketserver
import struct
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

AUTH_USER = b"zendrik"
AUTH_PASSWORD = b"p4ss-w0rd"


def authenticator(server, session, envelope, mechanism, auth_data):
    return AuthResult(success=isinstance(auth_data, LoginPassword)
                      and auth_data.login == AUTH_USER and auth_data.password == AUTH_PASSWORD)


class Handler:
    def __init__(self, directory):
        self.directory = directory

    async def handle_MAIL(self, server, session, envelope, address, options):
        if address.startswith("refused-sender@"):
            return "553 5.1.8 sender refused"
        envelope.mail_from = address
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, options):
        if address.startswith("refused-rcpt@"):
            return "550 5.1.1 no such user"
        if address.startswith("later-rcpt@"):
            return "451 4.7.1 greylisted, try again later"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(r.startswith("refused-message@") for r in envelope.rcpt_tos):
            return "554 5.6.0 message refused"
        if any(r.startswith("later-message@") for r in envelope.rcpt_tos):
            return "451 4.3.0 queue full, try again later"
        for rcpt in envelope.rcpt_tos:
            self.store(rcpt, envelope.content)
        return "250 OK"

    def store(self, rcpt, content):
        base = os.path.join(self.directory, os.path.basename(rcpt))
        with open(base + ".eml.tmp", "wb") as f:
            f.write(content)
        msg = email.message_from_bytes(content, policy=email.policy.default)
        sender = msg["From"].addresses[0]
        text = msg.get_body(preferencelist=("plain",))
        body = text.get_content().replace("\r\n", "\n").replace("\n", "\r\n")
        with open(base + ".files.tmp", "wb") as f:
            for part in msg.iter_attachments():
                data = part.get_content()
                if isinstance(data, str):
                    data = part.get_payload(decode=True)
                f.write(part.get_filename().encode("utf-8") + b"\0")
                f.write(part.get_content_type().encode("ascii") + b"\0")
                f.write(str(len(data)).encode("ascii") + b"\0" + data)
        fields = [sender.display_name, sender.addr_spec, msg["To"] or "",
                  msg["Cc"] or "", msg["Subject"] or "", msg["X-Mailer"] or "", body]
        with open(base + ".decoded.tmp", "wb") as f:
            for field in fields:
                f.write(str(field).encode("cp932", "replace") + b"\0")
        os.replace(base + ".files.tmp", base + ".files")
        os.replace(base + ".eml.tmp", base + ".eml")
        os.replace(base + ".decoded.tmp", base + ".decoded")


def scripted(greeting, replies):
    """A peer that greets, then answers commands by their verb."""
    class Peer(socketserver.StreamRequestHandler):
        def handle(self):
            if greeting is None:
                time.sleep(60)
                return
            self.wfile.write(greeting.encode() + b"\r\n")
            for line in self.rfile:
                verb = line.split(b":")[0].split(b" ")[0].strip().upper().decode()
                if verb == "QUIT":
                    self.wfile.write(b"221 bye\r\n")
                    return
                self.wfile.write(replies.get(verb, "250 OK").encode() + b"\r\n")
    return Peer


class DropAfterDot(socketserver.StreamRequestHandler):
    """Takes the whole message, then goes without a word."""
    def handle(self):
        self.wfile.write(b"220 scripted\r\n")
        for line in self.rfile:
            verb = line.split(b":")[0].split(b" ")[0].strip().upper().decode()
            if verb == "DATA":
                self.wfile.write(b"354 go on\r\n")
                for body in self.rfile:
                    if body == b".\r\n":
                        return
                return
            self.wfile.write(b"250 OK\r\n")


def reset(handler):
    """Ends the connection with RST rather than FIN."""
    handler.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    handler.rfile.close()
    handler.wfile.close()
    handler.request.close()


def faulty(fault, at):
    """A peer that accepts every command until `at` (a verb, or "" for the
    greeting), then resets the connection ("reset at": instead of the reply,
    "reset after": right behind it) or stops reading ("stall after")."""
    class Peer(socketserver.StreamRequestHandler):
        def handle(self):
            if fault == "reset at" and at == "":
                time.sleep(0.2)  # at once, it would fail the client's connect instead
                return reset(self)
            self.wfile.write(b"220 scripted\r\n")
            for line in self.rfile:
                verb = line.split(b":")[0].split(b" ")[0].strip().upper().decode()
                if verb == "QUIT":
                    self.wfile.write(b"221 bye\r\n")
                    return
                if verb == at and fault == "reset at":
                    return reset(self)
                self.wfile.write(b"354 go on\r\n" if verb == "DATA" else b"250 OK\r\n")
                if verb == at and fault == "reset after":
                    return reset(self)
                if verb == at and fault == "stall after":
                    time.sleep(5)
                    return
                if verb == "DATA":
                    for body in self.rfile:
                        if body == b".\r\n":
                            break
                    self.wfile.write(b"250 OK\r\n")
    return Peer


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def main():
    base = int(sys.argv[1])
    directory = sys.argv[2]
    os.makedirs(directory, exist_ok=True)
    ready = os.path.join(directory, "ready")
    if os.path.exists(ready):
        os.remove(ready)

    controller = Controller(Handler(directory), hostname="127.0.0.1", port=base)
    controller.start()
    # Mail taken only after AUTH; no TLS here, so the login goes in clear.
    with_auth = Controller(Handler(directory), hostname="127.0.0.1", port=base + 5,
                           authenticator=authenticator, auth_required=True,
                           auth_require_tls=False)
    with_auth.start()
    sized = Controller(Handler(directory), hostname="127.0.0.1", port=base + 17,
                       data_size_limit=100000)
    sized.start()
    peers = [
        scripted("554 no service here", {}),
        scripted("220 scripted", {"EHLO": "550 go away"}),
        scripted("220 scripted", {"DATA": "554 no data today"}),
        scripted(None, {}),
    ]
    offering_auth = "250-scripted\r\n250 AUTH PLAIN LOGIN"
    more_peers = {
        7: scripted("421 busy, try again later", {}),
        8: scripted("220 scripted", {"EHLO": offering_auth, "AUTH": "454 4.7.0 try again later"}),
        9: scripted("220 scripted", {"EHLO": offering_auth, "AUTH": "535 5.7.8 bad credentials"}),
        10: faulty("reset at", ""),
        11: faulty("reset at", "EHLO"),
        12: faulty("reset after", "EHLO"),
        13: faulty("reset after", "MAIL"),
        14: faulty("reset after", "RCPT"),
        15: faulty("reset after", "DATA"),
        16: faulty("stall after", "DATA"),
    }
    peers_after_auth = {6: DropAfterDot}
    for offset, peer in (list(enumerate(peers, start=1)) + list(peers_after_auth.items())
                         + list(more_peers.items())):
        server = Server(("127.0.0.1", base + offset), peer)
        threading.Thread(target=server.serve_forever, daemon=True).start()
    open(ready, "w").close()
    print("dispatch peers ready", flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
