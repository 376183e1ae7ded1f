"""Start and stop of a test server that runs in the background.

  peer_daemon.run(argv, name, serve)

argv is "start DIR ..." or "stop DIR"; serve(ready) runs the server in a
child of its own session and writes b"x" to the file descriptor `ready` once
it listens. start returns once it does and leaves it running (DIR/name.pid);
stop ends it."""
import os
import signal


def run(argv, name, serve):
    pid_file = os.path.join(argv[2], name + ".pid")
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
        serve(write_end)
        os._exit(0)
    os.close(write_end)
    with open(pid_file, "w") as f:
        f.write(str(child))
    ready = os.read(read_end, 1)
    return 0 if ready == b"x" else 1
