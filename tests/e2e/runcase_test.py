#!/usr/bin/env python3
"""Checks that the end-to-end runner passes what matches and fails what does not."""

import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "runcase.py")


def run_case(text, platform="linux", options=()):
    with tempfile.NamedTemporaryFile("w", suffix=".case", delete=False) as f:
        f.write(text)
    try:
        done = subprocess.run([sys.executable, RUNNER, "--bin", "/bin", "--src", "/",
                               "--build", "/", "--platform", platform, *options, f.name],
                              capture_output=True, text=True)
        return done.returncode, done.stdout
    finally:
        os.unlink(f.name)


ECHO = "args: /bin/sh -c 'cat; printf \"%s\" \"$GREETING\" >&2; exit 3'\nenv: GREETING=hi\n"


class RunnerTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("exact match passes",
             ECHO + "status: 3\n--- stdin\nabc\n--- stdout\nabc\n--- stderr noeol\nhi", 0),
            ("missing final newline is a difference",
             ECHO + "status: 3\n--- stdin\nabc\n--- stdout\nabc\n--- stderr\nhi", 1),
            ("wrong status fails", ECHO + "status: 0\n--- stderr noeol\nhi", 1),
            ("stream left out must be empty", ECHO + "status: 3\n", 1),
            ("regex matches the whole stream",
             ECHO + "status: 3\n--- stdin\nx1\n--- stdout regex\nx[0-9]\n--- stderr regex noeol\nh.", 0),
            ("signal status", "args: /bin/sh -c 'kill -ABRT $$'\nstatus: SIGABRT\n", 0),
            ("time limit", "args: /bin/sleep 5\ntimeout: 0.5\n", 1),
            ("other platform is skipped", "platform: solaris\nargs: /bin/false\n", 77),
            ("unknown key is a broken case", "argz: /bin/true\n", 2),
        ]
        for name, text, want in cases:
            with self.subTest(name):
                code, output = run_case(text)
                self.assertEqual(code, want, output)

    def test_placeholders_are_filled(self):
        code, output = run_case("args: /bin/sh -c 'echo {platform} {tmp}'\n"
                                "--- stdout regex\nsolaris /.*e2e-.*\n", platform="solaris")
        self.assertEqual(code, 0, output)


def running(pid):
    """Whether `pid` is a process that has not ended (a zombie has)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rpartition(")")[2].split()[0] != "Z"
    except FileNotFoundError:
        return False


class CleanUpTest(unittest.TestCase):
    def test_a_case_leaves_no_process_behind(self):
        with tempfile.TemporaryDirectory() as work:
            pids = os.path.join(work, "pids")
            cases = [
                ("timed out", f"args: /bin/sh -c 'sleep 300 & echo $! > {pids}; sleep 300'\n"
                              "timeout: 0.5\n", 1),
                ("ended, its child still running",
                 f"args: /bin/sh -c 'sleep 300 >/dev/null 2>&1 & echo $! > {pids}'\n", 0),
            ]
            for name, text, want in cases:
                with self.subTest(name):
                    code, output = run_case(text)
                    self.assertEqual(code, want, output)
                    with open(pids) as f:
                        left = int(f.read())
                    for _ in range(100):
                        if not running(left):
                            break
                        time.sleep(0.02)
                    self.assertFalse(running(left), f"process {left} outlived the case")

    def test_own_network_frees_the_fixed_ports(self):
        if subprocess.run(["unshare", "--net"] + ([] if os.geteuid() == 0 else ["-r"]) + ["true"],
                          capture_output=True).returncode != 0:
            self.skipTest("no network namespaces here: such cases take turns instead")
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            server = ("import socket; s = socket.socket(); s.bind(('127.0.0.1', {port})); "
                      "s.listen(); socket.create_connection(('127.0.0.1', {port})); print('served')")
            code, output = run_case(f'args: {sys.executable} -c "{server.format(port=port)}"\n'
                                    "--- stdout\nserved\n", options=["--own-network"])
            self.assertEqual(code, 0, output)


if __name__ == "__main__":
    unittest.main()
