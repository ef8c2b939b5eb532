"""Members of ZIP, LZH, ARJ and PAK archives on mtools images and in folder drives."""
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PROMPT, Case, configbytes, main  # noqa: E402

HIT = "\nHit SPACE bar to read next disk, any other key if done: "
TOOLS = ("mformat", "mcopy", "mmd", "zip", "arj", "lha", "arc")


def run(*args, cwd=None):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", TZ="UTC")
    return subprocess.run(args, cwd=cwd, env=env, check=True, capture_output=True).stdout


def records(db):
    """(name, ext, volume word, subdir word) of every file in a database file."""
    lines = db.split(b"\n", 2)
    nv, ns, nf = struct.unpack_from("<HHH", lines[2])
    at = len(lines[0]) + len(lines[1]) + 2 + 6 + 26 * nv
    for _ in range(ns):
        at = db.index(b"\n", at + 2) + 1
    out = []
    for _ in range(nf):
        name = db[at:at + 9].split(b"\0")[0].decode("latin-1")
        ext = db[at + 9:at + 13].split(b"\0")[0].decode("latin-1")
        vol, sub = struct.unpack_from("<HH", db, at + 21)
        at += 25
        for _ in range(2):  # comment, category
            at = db.index(b"\n", at) + 1 if db[at:at + 1] == b"C" else at + 1
        out.append((name, ext, vol, sub))
    return out


class Archives(Case):
    def setUp(self):
        super().setUp()
        for t in TOOLS:
            self.assertTrue(shutil.which(t), t + " is not installed (tools/test installs it)")
        src = self.path("src")
        os.makedirs(os.path.join(src, "docs"))
        for name, data in (("readme.txt", b"read me\n"), ("COMMAND.COM", b"MZ"),
                           ("A long name.txt", b"long"), ("docs/guide.doc", b"guide")):
            with open(os.path.join(src, name), "wb") as f:
                f.write(data)
        run("zip", "-q", "-r", "../TOOLS.ZIP", ".", cwd=src)
        run("arj", "a", "../OLD.ARJ", "readme.txt", "COMMAND.COM", cwd=src)
        run("lha", "a", "../DOCS.LZH", "docs/guide.doc", "readme.txt", cwd=src)
        run("arc", "a", "../OLD.PAK", "COMMAND.COM", cwd=src)
        self.write("BAD.ZIP", b"this is no archive")
        self.write("AFTER.TXT", b"")
        self.files = ["TOOLS.ZIP", "BAD.ZIP", "OLD.ARJ", "DOCS.LZH", "OLD.PAK", "AFTER.TXT"]

    def catalogue(self, tavo_a):
        s = self.start(env={"TAVO_A": tavo_a}, config=configbytes(arc=True))
        s.expect(PROMPT)
        s.send("A")
        s.expect("A\n" + HIT)
        s.send(" ")
        s.expect("\nVolume name: ZIPDISK    \n")
        s.expect(HIT)
        said = s.seen.decode("latin-1").replace("\r\n", "\n").rsplit("ZIPDISK    \n", 1)[1]
        s.send("x")
        s.expect(PROMPT)
        s.send("w")
        s.expect("Name of output file (default DORNAVIK.DIR): ")
        s.send("OUT.DIR\r")
        s.expect(PROMPT)
        s.send("Q")
        s.expect("Return to DOS (Y/N)? ")
        s.send("Y")
        s.wait()
        return said[:-len(HIT)], records(self.read("OUT.DIR"))

    def check(self, said, files, order):
        self.assertEqual(said, "No files found in A:\\*.*\n"
                         "A:\\UTIL\\BAD.ZIP is not a ZIP file\n")
        members = {"TOOLS.ZIP": ["README.TXT", "COMMAND.COM", "ALONGN~1.TXT", "GUIDE.DOC"],
                   "OLD.ARJ": ["README.TXT", "COMMAND.COM"], "DOCS.LZH": ["GUIDE.DOC", "README.TXT"],
                   "OLD.PAK": ["COMMAND.COM"], "BAD.ZIP": [], "AFTER.TXT": []}
        want = []
        for name in order:
            base, ext = name.split(".")
            container = len(want)
            want.append((base, ext, 0, 1))
            for m in sorted(members[name]) if name == "TOOLS.ZIP" else members[name]:
                mb, me = m.split(".")
                want.append((mb, me, 0x8000, container))
        got = [(n, e, v, s) for n, e, v, s in files]
        # The zip tool lists in the folder's order: compare its members as a set.
        zipat = got.index(("TOOLS", "ZIP", 0, 1))
        zipped = sorted(got[zipat + 1:zipat + 5])
        got[zipat + 1:zipat + 5] = zipped
        self.assertEqual(got, want)

    def test_on_an_mtools_image(self):
        img = self.path("disk.img")
        run("mformat", "-C", "-f", "1440", "-v", "ZIPDISK", "-i", img, "::")
        run("mmd", "-i", img, "::UTIL")
        for name in self.files:
            run("mcopy", "-m", "-i", img, self.path(name), "::UTIL/" + name)
        said, files = self.catalogue(img)
        self.check(said, files, self.files)

    def test_in_a_folder_drive(self):
        top = self.path("folder")
        os.makedirs(os.path.join(top, "util"))
        for name in self.files:
            shutil.copy(self.path(name), os.path.join(top, "util", name.lower()))
        with open(os.path.join(top, ".dornavik-label"), "w") as f:
            f.write("ZIPDISK\n")
        said, files = self.catalogue(top)
        self.check(said, files, sorted(self.files))


if __name__ == "__main__":
    main()
