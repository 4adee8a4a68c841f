#!/usr/bin/env python3
"""Runs a command while a news desk is served on the tests' loopback port.

usage: serve_and_run.py newsdesk|nginx DESK [OPTION...] -- COMMAND...

The test build of feedscan looks for its configuration texts at SERVER below.
"newsdesk" serves DESK with scripts/newsdesk, passing on the OPTIONs (--delay,
--seed, --stall); "nginx" copies DESK into a temporary folder (filling in
@NEWS_SERVER@) and serves it with an unprivileged nginx of its own configuration.
The command inherits standard input, output and error; the server is stopped when
it ends, and its exit status is passed on.

The option --tls (newsdesk only) makes a test authority and certificates with the
openssl command and serves DESK over TLS as well, at the SECURE_SERVERS below,
each named in the desk by its placeholder, which stands for "https://" and the
address: @SECURE_SERVER@ has a good certificate for localhost; @EXPIRED_SERVER@
one that has expired; @MISNAMED_SERVER@ one for another name; @UNTRUSTED_SERVER@
one from an authority the command does not trust. The command gets SSL_CERT_FILE
naming the test authority. With --tls-as-plain the same servers answer plain
HTTP, and each placeholder stands for "http://" and the address.

The option --log-requests (newsdesk only) has the server log every request it
receives to a file whose name the command gets in NEWSDESK_REQUEST_LOG.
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
SECURE_SERVERS = {  # placeholder name: (address, certificate kind)
    "SECURE_SERVER": ("localhost:47614", "good"),
    "EXPIRED_SERVER": ("localhost:47615", "expired"),
    "MISNAMED_SERVER": ("localhost:47616", "misnamed"),
    "UNTRUSTED_SERVER": ("localhost:47617", "untrusted"),
}
AUTHORITY_CONFIG = """\
[ca]
default_ca = test
[test]
database = {work}/index.txt
new_certs_dir = {work}
serial = {work}/serial
default_md = sha256
policy = anything
unique_subject = no
[anything]
commonName = supplied
[localhost]
subjectAltName = DNS:localhost
[elsewhere]
subjectAltName = DNS:elsewhere.test
"""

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


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_authority(work, name):
    """A self-signed authority: returns its certificate and key files."""
    cert, key = os.path.join(work, name + ".pem"), os.path.join(work, name + ".key")
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", f"/CN={name}")
    return cert, key


def make_certificates(work):
    """Returns the SSL_CERT_FILE for the command and, by placeholder name, the
    address, chain and key of each secure server."""
    trusted = make_authority(work, "Feedscan Test Authority")
    stranger = make_authority(work, "Unknown Authority")
    open(os.path.join(work, "index.txt"), "w").close()
    with open(os.path.join(work, "serial"), "w") as f:
        f.write("01\n")
    config = os.path.join(work, "authority.cnf")
    with open(config, "w") as f:
        f.write(AUTHORITY_CONFIG.format(work=work))
    signing = {  # kind: (authority, names, validity)
        "good": (trusted, "localhost", ["-days", "2"]),
        "expired": (trusted, "localhost", ["-startdate", "20200101000000Z",
                                           "-enddate", "20200201000000Z"]),
        "misnamed": (trusted, "elsewhere", ["-days", "2"]),
        "untrusted": (stranger, "localhost", ["-days", "2"]),
    }
    servers = {}
    for name, (address, kind) in SECURE_SERVERS.items():
        authority, names, validity = signing[kind]
        key, request = os.path.join(work, kind + ".key"), os.path.join(work, kind + ".csr")
        chain = os.path.join(work, kind + ".pem")
        openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", key, "-out", request, "-subj", f"/CN={names}")
        openssl("ca", "-batch", "-config", config, "-cert", authority[0], "-keyfile",
                authority[1], "-extensions", names, "-notext", "-in", request, "-out", chain,
                *validity)
        servers[name] = (address, chain, key)
    return trusted[0], servers


def main():
    if "--" not in sys.argv[3:] or sys.argv[1:2] not in (["newsdesk"], ["nginx"]):
        sys.exit(__doc__)
    split = sys.argv.index("--", 3)
    kind, desk, options, command = sys.argv[1], sys.argv[2], sys.argv[3:split], sys.argv[split + 1:]
    if kind == "nginx" and options:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="desk-") as work:
        env = dict(os.environ)
        secure = []
        if "--log-requests" in options:
            options.remove("--log-requests")
            env["NEWSDESK_REQUEST_LOG"] = os.path.join(work, "requests.log")
            options += ["--log-requests", env["NEWSDESK_REQUEST_LOG"]]
        if "--tls" in options:
            options.remove("--tls")
            env["SSL_CERT_FILE"], servers = make_certificates(work)
            for name, (address, chain, key) in servers.items():
                secure += ["--secure", name, address, chain, key]
        elif "--tls-as-plain" in options:
            options.remove("--tls-as-plain")
            for name, (address, _) in SECURE_SERVERS.items():
                secure += ["--plain", name, address]
        if kind == "nginx":
            server = start_nginx(desk, work)
        else:
            server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "newsdesk"),
                                       "--server", SERVER, *secure, *options, desk],
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        try:
            listening = [SERVER] + [address for _, (address, _) in SECURE_SERVERS.items()
                                    if address in secure]
            if not all(wait_until_listening(address, server) for address in listening):
                print(f"the {kind} server did not start on {SERVER}", file=sys.stderr)
                return 1
            status = subprocess.call(command, env=env)
        finally:
            server.terminate()
            server.wait()
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main())
