#!/usr/bin/env python3
"""Runs a command while a news desk is served on the tests' loopback port.

usage: serve_and_run.py newsdesk|nginx DESK -- COMMAND...

The test build of feedscan looks for its configuration texts at SERVER below.
"newsdesk" serves DESK with scripts/newsdesk; "nginx" copies DESK into a
temporary folder (filling in @NEWS_SERVER@) and serves it with an unprivileged
nginx of its own configuration. The command inherits standard input, output and
error; the server is stopped when it ends, and its exit status is passed on.
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SERVER = "127.0.0.1:47613"
PLACEHOLDER = "@NEWS_SERVER@"
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
SKIPPED = 77

NGINX_CONFIG = """\
daemon off;
master_process off;
worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/error.log;
events {{ worker_connections 64; }}
http {{
  access_log off;
  client_body_temp_path {work}/body;
  proxy_temp_path {work}/proxy;
  fastcgi_temp_path {work}/fastcgi;
  uwsgi_temp_path {work}/uwsgi;
  scgi_temp_path {work}/scgi;
  types {{ text/plain txt; application/rss+xml xml; text/html html; }}
  server {{
    listen {server};
    root {work}/www;
  }}
}}
"""


def wait_until_listening(server, process):
    host, _, port = server.rpartition(":")
    for _ in range(200):
        if process.poll() is not None:
            return False
        try:
            with socket.create_connection((host, int(port)), timeout=1):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def copy_desk(desk, target):
    for folder, _, files in os.walk(desk):
        relative = os.path.relpath(folder, desk)
        os.makedirs(os.path.join(target, relative), exist_ok=True)
        for name in files:
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                text = f.read().replace(PLACEHOLDER, SERVER)
            with open(os.path.join(target, relative, name), "w", encoding="utf-8") as f:
                f.write(text)


def start_nginx(desk, work):
    nginx = shutil.which("nginx") or "/usr/sbin/nginx"
    if not os.path.exists(nginx):
        print("nginx is not installed (scripts/install-deps installs it)")
        sys.exit(SKIPPED)
    copy_desk(desk, os.path.join(work, "www", "newsdesk"))
    config = os.path.join(work, "nginx.conf")
    with open(config, "w") as f:
        f.write(NGINX_CONFIG.format(work=work, server=SERVER))
    return subprocess.Popen([nginx, "-p", work, "-e", os.path.join(work, "error.log"), "-c", config],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)


def main():
    if len(sys.argv) < 5 or sys.argv[3] != "--" or sys.argv[1] not in ("newsdesk", "nginx"):
        sys.exit(__doc__)
    kind, desk, command = sys.argv[1], sys.argv[2], sys.argv[4:]
    with tempfile.TemporaryDirectory(prefix="desk-") as work:
        if kind == "nginx":
            server = start_nginx(desk, work)
        else:
            server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "newsdesk"),
                                       "--server", SERVER, desk],
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        try:
            if not wait_until_listening(SERVER, server):
                print(f"the {kind} server did not start on {SERVER}", file=sys.stderr)
                return 1
            status = subprocess.call(command)
        finally:
            server.terminate()
            server.wait()
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main())
