#!/usr/bin/env python3
"""Checks that the end-to-end runner passes what matches and fails what does not."""

import os
import subprocess
import sys
import tempfile
import unittest

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "runcase.py")


def run_case(text, platform="linux"):
    with tempfile.NamedTemporaryFile("w", suffix=".case", delete=False) as f:
        f.write(text)
    try:
        done = subprocess.run([sys.executable, RUNNER, "--bin", "/bin", "--src", "/",
                               "--build", "/", "--platform", platform, f.name],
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


if __name__ == "__main__":
    unittest.main()
