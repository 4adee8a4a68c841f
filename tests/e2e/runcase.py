#!/usr/bin/env python3
"""Runs one end-to-end case: a command line, its standard input, and the exact
standard output, standard error and exit status it must produce.

A case file is a header of "key: value" lines, then sections:

    # comment lines start with '#', blank lines are ignored (header only)
    args: {bin}/castlist            the command line, split as a shell would
    env: OSTYPE=linux               one variable a line; the case starts from a
                                    near-empty environment (PATH, HOME, LANG=C)
    status: 0                       exit status, or a signal name such as SIGABRT
    timeout: 10                     seconds before the case fails (default 30)
    platform: linux                 run only in that build (default both)
    --- stdin
    text fed on standard input
    --- stdout
    exact expected standard output
    --- stderr regex
    a regular expression the whole standard error must match

A section's text ends with a line break unless its header says "noeol"; with
"regex" the text is matched as a regular expression against the whole stream.
A missing stdout or stderr section expects the stream to be empty.
Placeholders in args, env and every section: {bin} {src} {build} {tmp} {platform}.

The case runs in a process group of its own, in a session of its own, and the
whole group is ended when the case ends or runs out of time, so that nothing it
started (a test server, a program it waits on) outlives it.

With --own-network the case runs in a network namespace of its own, with only
a loopback interface: its servers may listen on the fixed ports that the test
builds name while other runs on the machine do the same. Where no namespace can
be made, such cases take turns machine-wide instead, holding NETWORK_LOCK.
"""

import argparse
import difflib
import fcntl
import os
import re
import shlex
import signal
import socket
import struct
import subprocess
import sys
import tempfile

SECTIONS = ("stdin", "stdout", "stderr")
SECTION_OPTIONS = ("noeol", "regex")
PASSED_THROUGH = ("ASAN_", "UBSAN_", "LSAN_", "TSAN_")
SKIPPED = 77  # CTest's SKIP_RETURN_CODE for these tests
NETWORK_LOCK = os.path.join(tempfile.gettempdir(), "suite-e2e-loopback.lock")
LOOPBACK_UP = "--loopback-up"  # the runner's own mode inside a new namespace


class CaseError(Exception):
    pass


def parse_case(text):
    header = {"env": [], "args": None, "status": "0", "timeout": "30", "platform": None}
    sections = {}
    current = None
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        match = re.fullmatch(r"--- (\w+)((?: \w+)*)", line)
        if match and match.group(1) in SECTIONS:
            name, options = match.group(1), match.group(2).split()
            for option in options:
                if option not in SECTION_OPTIONS:
                    raise CaseError(f"line {number}: unknown section option {option!r}")
            if name in sections:
                raise CaseError(f"line {number}: section {name} given twice")
            current = {"lines": [], "options": set(options)}
            sections[name] = current
        elif current is not None:
            current["lines"].append(line)
        elif line.strip() == "" or line.startswith("#"):
            continue
        else:
            key, sep, value = line.partition(":")
            key, value = key.strip(), value.strip()
            if not sep or key not in header:
                raise CaseError(f"line {number}: expected 'key: value', got {line!r}")
            if key == "env":
                header["env"].append(value)
            else:
                header[key] = value
    if header["args"] is None:
        raise CaseError("the case has no 'args:' line")
    texts = {}
    for name, section in sections.items():
        body = "\n".join(section["lines"])
        if "noeol" not in section["options"] and section["lines"]:
            body += "\n"
        texts[name] = (body, "regex" in section["options"])
    return header, texts


def expected_status(value):
    if value.startswith("SIG"):
        return -getattr(signal, value)
    return int(value)


def describe_status(code):
    if code < 0:
        return f"{code} ({signal.Signals(-code).name})"
    return str(code)


def show_difference(name, expected, actual):
    diff = difflib.unified_diff(
        [repr(line) + "\n" for line in expected.splitlines(keepends=True)],
        [repr(line) + "\n" for line in actual.splitlines(keepends=True)],
        f"expected {name}", f"actual {name}")
    return "".join(diff) or f"{name}: expected {expected!r}, got {actual!r}\n"


def run(case_path, places, own_network=False):
    with open(case_path, encoding="utf-8") as f:
        header, texts = parse_case(f.read())
    if header["platform"] and header["platform"] != places["platform"]:
        print(f"skipped: the case is for the {header['platform']} build")
        return SKIPPED

    def fill(text):
        for key, value in places.items():
            text = text.replace("{" + key + "}", value)
        return text

    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": places["tmp"], "LANG": "C"}
    env.update({k: v for k, v in os.environ.items() if k.startswith(PASSED_THROUGH)})
    for assignment in header["env"]:
        key, _, value = assignment.partition("=")
        env[key] = fill(value)
    stdin = fill(texts.get("stdin", ("", False))[0]).encode()
    command = shlex.split(fill(header["args"]))
    timeout = float(header["timeout"])
    if own_network:
        done = run_in_own_network(command, stdin, env, places["tmp"], timeout)
    else:
        done = run_as_group(command, stdin, env, places["tmp"], timeout)
    if done is None:
        print(f"FAILED: no exit within {header['timeout']} seconds")
        return 1

    failures = []
    want_status = expected_status(header["status"])
    if done.returncode != want_status:
        failures.append(f"exit status: expected {describe_status(want_status)}, "
                        f"got {describe_status(done.returncode)}\n")
    for name, actual_bytes in (("stdout", done.stdout), ("stderr", done.stderr)):
        actual = actual_bytes.decode("utf-8", errors="backslashreplace")
        expected, is_regex = texts.get(name, ("", False))
        expected = fill(expected)
        if is_regex:
            if not re.fullmatch(expected, actual, re.DOTALL):
                failures.append(f"{name} does not match /{expected}/:\n{actual!r}\n")
        elif actual != expected:
            failures.append(show_difference(name, expected, actual))
    if failures:
        print("FAILED: " + " ".join(shlex.quote(a) for a in shlex.split(fill(header["args"]))))
        sys.stdout.write("".join(failures))
        return 1
    return 0


def run_as_group(command, stdin, env, cwd, timeout):
    """Runs `command` in a new session and process group and returns its
    CompletedProcess, or None when it outlasts `timeout`. Either way every
    process left in the group is killed before this returns."""
    child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env, cwd=cwd, start_new_session=True)
    try:
        stdout, stderr = child.communicate(stdin, timeout=timeout)
    except subprocess.TimeoutExpired:
        end_group(child.pid)
        child.communicate()
        return None
    end_group(child.pid)
    return subprocess.CompletedProcess(command, child.returncode, stdout, stderr)


def end_group(group):
    try:
        os.killpg(group, signal.SIGKILL)
    except ProcessLookupError:
        pass


def unshare_command():
    """The unshare command line that makes a network namespace here, or None when
    none can be made (no unshare, or namespaces not allowed)."""
    command = ["unshare", "--net"] + ([] if os.geteuid() == 0 else ["--map-root-user"])
    try:
        made = subprocess.run(command + ["true"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0
    except OSError:
        made = False
    return command if made else None


def run_in_own_network(command, stdin, env, cwd, timeout):
    """run_as_group in a new network namespace with loopback up; where none can
    be made, run_as_group while holding the machine-wide lock."""
    unshare = unshare_command()
    if unshare is not None:
        inside = [sys.executable, os.path.abspath(__file__), LOOPBACK_UP, "--"]
        return run_as_group(unshare + ["--"] + inside + command, stdin, env, cwd, timeout)
    with open(NETWORK_LOCK, "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        return run_as_group(command, stdin, env, cwd, timeout)


def bring_loopback_up():
    """Brings up the loopback interface of a new network namespace, which starts
    down (SIOCGIFFLAGS, SIOCSIFFLAGS, IFF_UP)."""
    get_flags, set_flags, up = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sh", b"lo", 0)
        flags = struct.unpack("16sh", fcntl.ioctl(s, get_flags, request)[:18])[1]
        fcntl.ioctl(s, set_flags, struct.pack("16sh", b"lo", flags | up))


def main():
    if sys.argv[1:2] == [LOOPBACK_UP] and sys.argv[2:3] == ["--"]:
        bring_loopback_up()
        os.execvp(sys.argv[3], sys.argv[3:])
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--src", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--platform", required=True, choices=("linux", "solaris"))
    parser.add_argument("--own-network", action="store_true")
    parser.add_argument("case")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="e2e-") as tmp:
        places = {"bin": options.bin, "src": options.src, "build": options.build,
                  "tmp": tmp, "platform": options.platform}
        try:
            return run(options.case, places, options.own_network)
        except CaseError as error:
            print(f"{options.case}: {error}")
            return 2


if __name__ == "__main__":
    sys.exit(main())
