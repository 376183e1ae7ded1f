#!/usr/bin/python3
"""Revocation servers for the TLS tests, on 127.0.0.1.

  crl_server.py start DIR CRL_PORT SILENT_PORT
  crl_server.py stop DIR

CRL_PORT serves the files under DIR/crl over HTTP; SILENT_PORT accepts
connections and never answers. start returns once both listen and leaves
the servers running (DIR/crl_server.pid); stop ends them."""
import functools
import http.server
import os
import signal
import socket
import sys
import threading


def serve(directory, crl_port, silent_port, ready):
    handler = functools.partial(http.server.SimpleHTTPRequestHandler,
                                directory=os.path.join(directory, "crl"))
    handler.log_message = lambda *args: None
    web = http.server.ThreadingHTTPServer(("127.0.0.1", crl_port), handler)
    silent = socket.socket()
    silent.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    silent.bind(("127.0.0.1", silent_port))
    silent.listen(16)
    held = []

    def hold():
        while True:
            held.append(silent.accept()[0])

    threading.Thread(target=hold, daemon=True).start()
    os.write(ready, b"x")
    web.serve_forever()


def main(argv):
    pid_file = os.path.join(argv[2], "crl_server.pid")
    if argv[1] == "stop":
        try:
            with open(pid_file) as f:
                os.kill(int(f.read()), signal.SIGTERM)
            os.remove(pid_file)
        except (OSError, ValueError):
            pass
        return 0
    read_end, write_end = os.pipe()
    child = os.fork()
    if child == 0:
        os.setsid()
        os.close(read_end)
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)
        serve(argv[2], int(argv[3]), int(argv[4]), write_end)
        os._exit(0)
    os.close(write_end)
    with open(pid_file, "w") as f:
        f.write(str(child))
    ready = os.read(read_end, 1)
    return 0 if ready == b"x" else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
