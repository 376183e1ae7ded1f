#!/usr/bin/python3
"""A token endpoint over HTTPS for the token client's test.

  token_endpoint.py --port P --cert C --key K --dir D --daemon
  token_endpoint.py --dir D --stop

POST /token answers 200 with a token and, as "echo", the form and the
Content-Type it got; POST /refused answers 400 invalid_grant; anything else
404. Every request that reaches it (after the TLS handshake) is appended
to D/requests.log as "METHOD PATH".
"""
import argparse
import http.server
import json
import os
import signal
import ssl
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, payload):
        data = json.dumps(payload).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def record(self):
        with open(os.path.join(self.server.dir, "requests.log"), "a") as f:
            f.write("%s %s\n" % (self.command, self.path))

    def do_POST(self):
        self.record()
        length = int(self.headers.get("Content-Length", "0"))
        form = self.rfile.read(length).decode("ascii", "replace")
        if self.path == "/token":
            self.answer(200, {"access_token": "at-1", "token_type": "Bearer", "expires_in": 3600,
                              "echo": form, "type": self.headers.get("Content-Type", "")})
        elif self.path == "/refused":
            self.answer(400, {"error": "invalid_grant", "error_description": "revoked"})
        else:
            self.answer(404, {"error": "not_found"})

    def do_GET(self):
        self.record()
        self.answer(404, {"error": "not_found"})


def serve(args, ready):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.dir = args.dir
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    ready()
    server.serve_forever()


def daemonize(args):
    os.makedirs(args.dir, exist_ok=True)
    pidfile = os.path.join(args.dir, "endpoint.pid")
    read_end, write_end = os.pipe()
    if os.fork() > 0:
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            answer = pipe.read()
        if answer.startswith(b"ready"):
            return 0
        sys.stderr.write("token_endpoint: failed to start: %s\n" % answer.decode(errors="replace"))
        return 1
    os.close(read_end)
    os.setsid()
    if os.fork() > 0:
        os._exit(0)
    log = os.open(os.path.join(args.dir, "endpoint.log"), os.O_WRONLY | os.O_CREAT | os.O_APPEND)
    null = os.open(os.devnull, os.O_RDONLY)
    os.dup2(null, 0)
    os.dup2(log, 1)
    os.dup2(log, 2)
    # Whoever started us (ctest) waits until every copy of its pipes closes.
    os.closerange(3, write_end)
    os.closerange(write_end + 1, 65536)

    def ready():
        with open(pidfile, "w") as f:
            f.write("%d\n" % os.getpid())
        os.write(write_end, b"ready")
        os.close(write_end)

    try:
        serve(args, ready)
    except BaseException as error:
        try:
            os.write(write_end, repr(error).encode())
        except OSError:
            pass
    finally:
        if os.path.exists(pidfile):
            os.unlink(pidfile)
    os._exit(0)


def stop(args):
    pidfile = os.path.join(args.dir, "endpoint.pid")
    try:
        with open(pidfile) as f:
            pid = int(f.read().strip())
    except (OSError, ValueError):
        return 0
    try:
        os.kill(pid, signal.SIGTERM)
        for _ in range(50):
            time.sleep(0.1)
            os.kill(pid, 0)
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--dir", required=True)
    parser.add_argument("--daemon", action="store_true")
    parser.add_argument("--stop", action="store_true")
    args = parser.parse_args()
    if args.stop:
        return stop(args)
    if os.path.exists(os.path.join(args.dir, "requests.log")):
        os.unlink(os.path.join(args.dir, "requests.log"))
    return daemonize(args)


if __name__ == "__main__":
    sys.exit(main())
