#!/usr/bin/python3
"""SMTP peers that lose the connection under TLS, for the secure socket's
tests, on 127.0.0.1.

  tls_fault_peers.py start CERTS BASE_PORT
  tls_fault_peers.py stop CERTS

Each port but the last two speaks TLS from the first byte with CERTS/
localhost.pem, greets, answers EHLO, MAIL, RCPT and DATA, and fails so:
  BASE+0  resets the connection once the client's hello has arrived
  BASE+1  resets the connection when EHLO arrives
  BASE+2  the same when MAIL arrives
  BASE+3  the same when RCPT arrives
  BASE+4  the same when DATA arrives
  BASE+5  resets the connection right after its 354 to DATA
  BASE+6  reads nothing more after its 354 to DATA for a while
  BASE+7  resets the connection when the end of the message arrives
In clear, offering STARTTLS:
  BASE+8  answers STARTTLS with 454
  BASE+9  resets the connection when STARTTLS arrives
start returns once all listen and leaves them running
(CERTS/tls_fault_peers.pid); stop ends them."""
import os
import socket
import ssl
import struct
import sys
import threading
import time

import peer_daemon

FAULTS = [("handshake", None), ("reset at", "EHLO"), ("reset at", "MAIL"), ("reset at", "RCPT"),
          ("reset at", "DATA"), ("reset after", "DATA"), ("stall after", "DATA"),
          ("reset at", "."), ("refuse", "STARTTLS"), ("reset at", "STARTTLS")]


def reset(connection):
    """Ends the connection with RST rather than FIN."""
    connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    connection.close()


def converse(connection, context, fault, at):
    if fault == "handshake":
        connection.recv(4096)
        return reset(connection)
    if at != "STARTTLS":
        connection = context.wrap_socket(connection, server_side=True)
    lines = connection.makefile("rb")
    connection.sendall(b"220 faulty\r\n")
    in_data = False
    for line in lines:
        if in_data:
            if line != b".\r\n":
                continue
            in_data = False
            verb = "."
        else:
            verb = line.split(b":")[0].split(b" ")[0].strip().upper().decode()
        if verb == at and fault == "reset at":
            lines.close()
            return reset(connection)
        if verb == "QUIT":
            connection.sendall(b"221 bye\r\n")
            break
        if verb == "EHLO":
            connection.sendall(b"250-faulty\r\n250 STARTTLS\r\n")
        elif verb == "STARTTLS":
            connection.sendall(b"454 4.7.0 TLS not available now\r\n")
        elif verb == "DATA":
            connection.sendall(b"354 go on\r\n")
            in_data = True
        else:
            connection.sendall(b"250 OK\r\n")
        if verb == at and fault == "reset after":
            lines.close()
            return reset(connection)
        if verb == at and fault == "stall after":
            time.sleep(10)
            break
    lines.close()
    connection.close()


def serve(certs, base, ready):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(certs, "localhost.pem"),
                            os.path.join(certs, "localhost.key"))
    for offset, (fault, at) in enumerate(FAULTS):
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", base + offset))
        listener.listen(16)

        def accept(listener=listener, fault=fault, at=at):
            while True:
                connection = listener.accept()[0]

                def talk(connection=connection):
                    try:
                        converse(connection, context, fault, at)
                    except (OSError, ssl.SSLError):
                        pass
                threading.Thread(target=talk, daemon=True).start()
        threading.Thread(target=accept, daemon=True).start()
    os.write(ready, b"x")
    threading.Event().wait()


def main(argv):
    return peer_daemon.run(argv, "tls_fault_peers", lambda ready: serve(argv[2], int(argv[3]), ready))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
