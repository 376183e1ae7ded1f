#!/usr/bin/python3
"""A local identity provider for the end-to-end tests: the Microsoft
endpoints' paths (any tenant) and Google's, over HTTPS, authorization code
with PKCE S256 (checked with authlib) and refresh tokens.

  identity_provider.py --port P --cert C --key K --dir D --daemon
  identity_provider.py --dir D --stop

The authorize endpoint signs "taro@example.com" in at once and redirects
to the loopback address with the code and state. State shared with the
test, in D:
  requests.log   "METHOD PATH" of every request that reached it
  access.json    the access tokens it issued (the SMTP server accepts these)
  refresh.json   the refresh tokens still valid, newest last
  rotate         when present, each refresh also replaces the refresh token
  revoke         when present, every refresh token is refused (invalid_grant)
"""
import argparse
import base64
import json
import os
import secrets
import signal
import sys
import threading
import time
import urllib.parse

from authlib.oauth2.rfc7636 import create_s256_code_challenge
from flask import Flask, jsonify, redirect, request
from werkzeug.serving import make_server

ACCOUNT = "taro@example.com"
CLIENT_ID = "client-1"
app = Flask(__name__)
lock = threading.Lock()
codes = {}


def path(name):
    return os.path.join(app.config["DIR"], name)


def load(name):
    try:
        with open(path(name)) as f:
            return json.load(f)
    except (OSError, ValueError):
        return []


def save(name, value):
    with open(path(name) + ".part", "w") as f:
        json.dump(value, f)
    os.replace(path(name) + ".part", path(name))


@app.before_request
def record():
    with open(path("requests.log"), "a") as f:
        f.write("%s %s\n" % (request.method, request.path))


def id_token():
    def part(value):
        return base64.urlsafe_b64encode(json.dumps(value).encode()).rstrip(b"=").decode()
    return "%s.%s.%s" % (part({"alg": "none"}), part({"email": ACCOUNT, "aud": CLIENT_ID}),
                         "c2ln")


def tokens(refresh_token):
    access = "at-" + secrets.token_urlsafe(24)
    with lock:
        save("access.json", load("access.json") + [access])
    answer = {"token_type": "Bearer", "access_token": access, "expires_in": 3600,
              "scope": request.form.get("scope", ""), "id_token": id_token()}
    if refresh_token:
        answer["refresh_token"] = refresh_token
    return jsonify(answer)


def refused(error, status=400):
    return jsonify({"error": error, "error_description": "refused by the test's provider"}), status


@app.route("/<tenant>/oauth2/v2.0/authorize")
@app.route("/o/oauth2/v2/auth")
def authorize(tenant=None):
    args = request.args
    redirect_uri = args.get("redirect_uri", "")
    if (args.get("client_id") != CLIENT_ID or args.get("response_type") != "code"
            or args.get("code_challenge_method") != "S256" or not args.get("code_challenge")
            or not redirect_uri.startswith(("http://localhost:", "http://127.0.0.1:"))):
        return refused("invalid_request")
    code = "code-" + secrets.token_urlsafe(16)
    with lock:
        codes[code] = (args["code_challenge"], redirect_uri)
    query = urllib.parse.urlencode({"code": code, "state": args.get("state", "")})
    return redirect(redirect_uri + "/?" + query)


@app.route("/<tenant>/oauth2/v2.0/token", methods=["POST"])
@app.route("/token", methods=["POST"])
def token(tenant=None):
    form = request.form
    if form.get("client_id") != CLIENT_ID:
        return refused("invalid_client", 401)
    if form.get("grant_type") == "authorization_code":
        with lock:
            challenge, redirect_uri = codes.pop(form.get("code", ""), (None, None))
        if (challenge is None or form.get("redirect_uri") != redirect_uri
                or create_s256_code_challenge(form.get("code_verifier", "")) != challenge):
            return refused("invalid_grant")
        refresh_token = "rt-" + secrets.token_urlsafe(40)
        with lock:
            save("refresh.json", load("refresh.json") + [refresh_token])
        return tokens(refresh_token)
    if form.get("grant_type") == "refresh_token":
        given = form.get("refresh_token", "")
        with lock:
            valid = load("refresh.json")
            if os.path.exists(path("revoke")) or given not in valid:
                return refused("invalid_grant")
            rotated = None
            if os.path.exists(path("rotate")):
                rotated = "rt-" + secrets.token_urlsafe(40)
                valid = [t for t in valid if t != given] + [rotated]
                save("refresh.json", valid)
        return tokens(rotated)
    return refused("unsupported_grant_type")


def serve(args, ready):
    app.config["DIR"] = args.dir
    server = make_server("127.0.0.1", args.port, app, threaded=True,
                         ssl_context=(args.cert, args.key))
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=server.shutdown).start())
    ready()
    server.serve_forever()


def daemonize(args):
    os.makedirs(args.dir, exist_ok=True)
    pidfile = os.path.join(args.dir, "provider.pid")
    read_end, write_end = os.pipe()
    if os.fork() > 0:
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            answer = pipe.read()
        if answer.startswith(b"ready"):
            return 0
        sys.stderr.write("identity_provider: failed to start: %s\n" % answer.decode(errors="replace"))
        return 1
    os.close(read_end)
    os.setsid()
    if os.fork() > 0:
        os._exit(0)
    log = os.open(os.path.join(args.dir, "provider.log"), os.O_WRONLY | os.O_CREAT | os.O_APPEND)
    null = os.open(os.devnull, os.O_RDONLY)
    os.dup2(null, 0)
    os.dup2(log, 1)
    os.dup2(log, 2)
    # Whoever started us waits until every copy of its pipes closes.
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
    pidfile = os.path.join(args.dir, "provider.pid")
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
    return daemonize(args)


if __name__ == "__main__":
    sys.exit(main())
