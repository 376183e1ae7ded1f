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
import socket
import sys
import threading

import peer_daemon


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
    return peer_daemon.run(argv, "crl_server", lambda ready: serve(argv[2], int(argv[3]), int(argv[4]), ready))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
