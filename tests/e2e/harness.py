"""Runs dornavik and dornavik-merge in a pseudo-terminal for the end-to-end tests.

Expected texts are written as the program prints them ("\n" line ends); the
terminal turns those into "\r\n", which expect() takes care of.
"""
import os
import shutil
import struct
import sys
import tempfile
import unittest

import pexpect
import pyte

DORNAVIK = os.path.abspath(os.environ.get("DORNAVIK", "build/dornavik"))
DORNAVIK_MERGE = os.path.abspath(os.environ.get("DORNAVIK_MERGE", "build/dornavik-merge"))

BEL = "\x07"
BOLD = "\x1b[1m"
NORMAL = "\x1b[0m"
CLS = "\x1b[H\x1b[2J"
PROMPT = "Enter option A,B,C,D,E,F,G,I,L,N,O,P,Q,R,S,V,W,X: "


def configbytes(maxfiles=1000, maxdisks=100, maxsubdirs=200, expert=False, width=80,
                pagelen=66, bak=True, oneline=True, pause=False, prints=(True,) * 8,
                root="A:\\", wild="A:\\*.*", exceptions=(("COMMAND", "COM"),),
                categories=None, arc=False, prarcname=True):
    """A configuration file, byte for byte, for tests that skip the start-up dialog."""
    yn = lambda b: b"Y" if b else b"N"
    word = lambda n: struct.pack("<H", n)
    line = lambda s: s.encode("latin-1") + b"\n"
    if categories is None:
        categories = [""] * 26
        for letter, text in (("B", "Business"), ("G", "Games"), ("U", "Utilities"),
                             ("W", "Word Processing")):
            categories[ord(letter) - 65] = text
    out = line("QELCONFIG") + word(maxfiles) + word(maxdisks) + word(maxsubdirs)
    out += yn(expert) + word(width) + word(pagelen) + yn(bak) + yn(oneline) + yn(pause)
    out += b"".join(yn(p) for p in prints)
    out += line(root) + line(wild) + word(len(exceptions))
    for name, ext in exceptions:
        out += line(name) + line(ext)
    out += b"".join(line(c) for c in categories)
    return out + yn(arc) + yn(prarcname)


class Session:
    """One run of a program in a 80 x 25 pseudo-terminal."""

    def __init__(self, program, cwd, env, timeout=10):
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.ByteStream(self.screen)
        self.child = pexpect.spawn(program, cwd=cwd, env=env, dimensions=(25, 80),
                                   timeout=timeout)
        self.seen = b""

    def send(self, keys):
        """Types keys; a str is sent as UTF-8 bytes ("\r" is Enter)."""
        self.child.send(keys.encode("utf-8") if isinstance(keys, str) else keys)

    def expect(self, text):
        """Waits for text exactly as printed (its "\n" shown as "\r\n")."""
        want = text.encode("latin-1").replace(b"\n", b"\r\n")
        try:
            self.child.expect_exact(want)
        except (pexpect.TIMEOUT, pexpect.EOF):
            raise AssertionError("never saw %r; last output:\n%r" %
                                 (want, (self.child.before or b"")[-2000:]))
        chunk = self.child.before + self.child.after
        self.seen += chunk
        self.stream.feed(chunk)

    def rows(self):
        """The screen as 25 strings of 80 characters, after what expect() has seen."""
        return self.screen.display

    def wait(self):
        """Waits for the end; returns the exit status and the output not yet expected."""
        rest = self.child.read()
        self.child.close()
        self.stream.feed(rest)
        status = self.child.exitstatus
        return (status if status is not None else -self.child.signalstatus), rest


class Case(unittest.TestCase):
    """A test in its own temporary folder, which is the programs' current directory."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dornavik-e2e-")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.dir,
                    "TERM": "xterm", "LANG": "C.UTF-8", "TZ": "UTC"}
        self.sessions = []

    def tearDown(self):
        for s in self.sessions:
            if s.child.isalive():
                s.child.terminate(force=True)
        shutil.rmtree(self.dir, ignore_errors=True)

    def quit(self, s, warn=False):
        """Q at the menu, answered Yes; warn: the unsaved-data warning comes first."""
        s.send("q")
        if warn:
            s.expect("q\n" + BEL + "Warning: in core data has not been saved to disk\n"
                     "\nReturn to DOS (Y/N)? N\b")
        else:
            s.expect("q\n\nReturn to DOS (Y/N)? Y\b")
        s.send("y")
        status, _ = s.wait()
        self.assertEqual(status, 0)

    def load(self, s):
        """G with the default database at the menu, and the menu again."""
        s.send("g\r")
        s.expect("\n\nLoading...\n")
        s.expect(PROMPT)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def start(self, program=None, env=None, config=True, faketime=None):
        """Starts dornavik (or program). config=True writes a default configuration
        file and sets TAVOCNF, so the run goes straight to the menu."""
        full = dict(self.env)
        if config is True:
            self.write("TEST.CNF", configbytes())
            full["TAVOCNF"] = "TEST.CNF"
        elif config:
            self.write("TEST.CNF", config)
            full["TAVOCNF"] = "TEST.CNF"
        full.update(env or {})
        cmd = program or DORNAVIK
        if faketime:
            full["FAKETIME"] = faketime
            full["LD_PRELOAD"] = find_libfaketime()
            # A sanitized build wants its runtime first; libfaketime comes first here.
            full["ASAN_OPTIONS"] = "verify_asan_link_order=0"
        s = Session(cmd, self.dir, full)
        self.sessions.append(s)
        return s


def find_libfaketime():
    for p in ("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
              "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1"):
        if os.path.exists(p):
            return p
    raise AssertionError("libfaketime is not installed (tools/test installs it)")


def main():
    unittest.main(argv=[sys.argv[0], "-v"])
