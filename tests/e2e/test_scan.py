"""A, L and R on real floppy images made with mtools and archives made with arc."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import BEL, BOLD, DORNAVIK, NORMAL, PROMPT, Case, configbytes, main  # noqa: E402


ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HIT = "\nHit SPACE bar to read next disk, any other key if done: "
NOLABEL = ("No volume name found, enter\n"
           "    " + BOLD + "L" + NORMAL + " - to write a label on the disk\n"
           "    " + BOLD + "E" + NORMAL + " - to enter a name to use without writing on disk\n"
           "    " + BOLD + "ENTER" + NORMAL + " - to skip\n"
           "Enter option L,E,ENTER: ")
REMOVE = ("\nHit " + BOLD + "SPACE" + NORMAL + " to read volume name from disk, " + BOLD + "E" +
          NORMAL + " to enter by\nhand, or " + BOLD + "ENTER" + NORMAL +
          " to return to main menu: ")
TOOLS = ("mformat", "mcopy", "mmd", "mlabel", "fsck.fat", "arc")


def run(*args, cwd=None):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", TZ="UTC")
    return subprocess.run(args, cwd=cwd, env=env, check=True, capture_output=True).stdout


class Scan(Case):
    def setUp(self):
        super().setUp()
        for t in TOOLS:
            self.assertTrue(shutil.which(t), t + " is not installed (tools/test installs it)")

    def image(self, name, label=None, size=160, files=(), dirs=()):
        """A floppy image; files are (dos path, bytes, date) in that order."""
        path = self.path(name)
        args = ["mformat", "-C", "-f", str(size), "-i", path]
        if label:
            args[1:1] = ["-v", label]
        run(*args, "::")
        for d in dirs:
            run("mmd", "-i", path, "::" + d)
        for dospath, data, date in files:
            host = self.path("file.tmp")
            with open(host, "wb") as f:
                f.write(data)
            run("touch", "-d", date, host)
            run("mcopy", "-m", "-i", path, host, "::" + dospath)
            os.remove(host)
        return path

    def archive(self, name, members):
        """An .ARC file made by arc from (name, bytes) members; its bytes."""
        work = self.path("arcwork")
        os.makedirs(work, exist_ok=True)
        for n, data in members:
            with open(os.path.join(work, n), "wb") as f:
                f.write(data)
        run("arc", "a", name, *[n for n, _ in members], cwd=work)
        with open(os.path.join(work, name), "rb") as f:
            data = f.read()
        shutil.rmtree(work)
        return data

    def session(self, tavo_a, **kw):
        env = dict(kw.pop("env", {}), TAVO_A=tavo_a)
        s = self.start(env=env, config=configbytes(arc=True, **kw))
        s.expect(PROMPT)
        return s

    def adding(self, s):
        """Presses A and the first SPACE."""
        s.send("A")
        s.expect("A\n" + HIT)
        s.send(" ")
        i = s.child.expect_exact([b"\r\nVolume name: ", b"Invalid indexing drive mode letter",
                                  b"No volume name found"])
        self.assertNotEqual(i, 1, "drive A could not be read")
        s.seen += s.child.before + s.child.after
        s.stream.feed(s.child.before + s.child.after)
        return i

    def statistics(self, s):
        s.send("D")
        s.expect("bytes of (contiguous) core remaining.\n")
        s.expect(PROMPT)
        return s.seen.decode("latin-1").replace("\r\n", "\n").rsplit("D\n", 1)[1]

    def quit(self, s):
        s.send("Q")
        s.expect("Return to DOS (Y/N)? ")
        s.send("Y")
        status, _ = s.wait()
        self.assertEqual(status, 0)


class Changer(Scan):
    def test_every_space_reads_the_next_disk(self):
        arc = self.archive("T.ARC", [("ONE.TXT", b"one\n" * 50), ("TWO.DAT", bytes(range(256)))])
        self.image("1.img", "WORK", dirs=("DOCS", "EMPTY"),
                   files=(("A.TXT", b"a", "1990-01-02 03:04:06"),
                          ("T.ARC", arc, "1991-05-06 07:08:10"),
                          ("DOCS/B.TXT", b"bb", "1992-02-03 04:05:06")))
        self.image("2.img", None, files=(("C.TXT", b"c", "1993-01-01 00:00:00"),))
        self.image("3.img", "GAMES")
        s = self.session(self.path("*.img"))
        self.assertEqual(self.adding(s), 0)
        s.expect("WORK       \nNo files found in A:\\EMPTY\\*.*\n" + HIT)
        s.send(" ")
        s.expect("\n" + NOLABEL)
        s.send("e")
        s.expect("e\nEnter name for this disk: ")
        s.send("spare\r")
        s.expect("SPARE\nVolume name: SPARE      \nNo subdirectories in A:\\*.*\n"
                 "Name used but not written to disk\n" + HIT)
        s.send(" ")
        s.expect("\nVolume name: GAMES      \n"
                 "No files found in A:\\*.*\nNo subdirectories in A:\\*.*\n" + HIT)
        s.send(" ")  # the changer is empty now: one line, no question
        s.expect("\nDrive A: every disk of %s has been read\n" % self.path("*.img"))
        s.expect(PROMPT)
        self.assertNotIn(b"Retry", s.seen)
        self.assertNotIn(b"Invalid indexing", s.seen)
        stats = self.statistics(s)
        self.assertIn("         6  files          (1000 max)\n", stats)
        self.assertIn("         3  subdirectories", stats)
        self.assertIn("         3  disks", stats)
        self.quit(s)

    def test_a_file_that_is_no_disk_is_passed_over(self):
        self.image("1.img", "ONE")
        with open(self.path("2.img"), "w") as f:
            f.write("not a disk\n" * 100)
        self.image("3.img", "THREE")
        s = self.session(self.path("*.img"))
        self.assertEqual(self.adding(s), 0)
        s.expect("ONE        \n")
        s.expect(HIT)
        s.send(" ")
        s.expect("\nDrive A: %s is not a FAT disk" % self.path("2.img"))
        s.expect("\n" + HIT)
        s.send(" ")
        s.expect("\nVolume name: THREE      \n")
        s.expect(HIT)
        s.send(" ")
        s.expect("\nDrive A: every disk of %s has been read\n" % self.path("*.img"))
        s.expect(PROMPT)
        self.assertNotIn(b"Retry", s.seen)
        self.assertIn("         2  disks", self.statistics(s))
        self.quit(s)

    def test_the_sample_disks(self):
        # As tools/try runs them: copies of the images, the bundled configuration.
        for name in os.listdir(os.path.join(ROOT, "samples")):
            if name.endswith(".img"):
                shutil.copy(os.path.join(ROOT, "samples", name), self.path(name))
        with open(os.path.join(ROOT, "samples", "DORNAVIK.CNF"), "rb") as f:
            config = f.read()
        s = self.start(env={"TAVO_A": self.path("*.img")}, config=config)
        s.expect(PROMPT)
        self.assertEqual(self.adding(s), 0)
        s.expect("UTILITIES  \n" + HIT)
        s.send(" ")
        s.expect("\nVolume name: GAMES      \n" + HIT)
        s.send(" ")
        s.expect("\n" + NOLABEL)
        s.send("e")
        s.expect("e\nEnter name for this disk: ")
        s.send("letters\r")
        s.expect("LETTERS\nVolume name: LETTERS    \nNo subdirectories in A:\\*.*\n"
                 "Name used but not written to disk\n" + HIT)
        s.send("x")
        s.expect(PROMPT)
        stats = self.statistics(s)
        self.assertIn("        15  files", stats)  # the three members of TOOLS.ARC included
        self.assertIn("         6  subdirectories", stats)
        self.assertIn("         3  disks", stats)
        self.quit(s)


class Labels(Scan):
    def test_a_writes_a_label_the_image_keeps(self):
        img = self.image("blank.img", None, files=(("F.TXT", b"f", "1990-01-01 00:00:00"),))
        s = self.session(img)
        self.assertEqual(self.adding(s), 2)
        s.expect(", enter\n")
        s.send("L")
        s.expect("L\nEnter desired volume name: ")
        s.send("my disk\r")
        s.expect("MY DISK\nNew volume label written\nVolume name: MY DISK    \n"
                 "No subdirectories in A:\\*.*\n" + HIT)
        s.send("x")
        s.expect(PROMPT)
        self.quit(s)
        self.assertEqual(run("mlabel", "-s", "-i", img, "::").decode(),
                         " Volume label is MY DISK    \n")
        run("fsck.fat", "-n", img)

    def test_l_renames_the_label(self):
        img = self.image("old.img", "OLD")
        s = self.session(img)
        s.send("L")
        s.expect("L\n\nVolume name: OLD        \nEnter desired volume name: ")
        s.send("new\r")
        s.expect("NEW\nVolume label changed\n")
        s.expect(PROMPT)
        self.quit(s)
        self.assertEqual(run("mlabel", "-s", "-i", img, "::").decode(),
                         " Volume label is NEW        \n")
        run("fsck.fat", "-n", img)

    def test_read_only_image_is_refused(self):
        img = self.image("ro.img", "OLD")
        before = self.read("ro.img")
        os.chmod(img, 0o444)
        os.chmod(self.dir, 0o755)
        program = os.path.abspath(DORNAVIK)
        if os.geteuid() == 0:  # root may write anything: run as nobody instead
            if not shutil.which("setpriv"):
                self.skipTest("running as root without setpriv")
            program = "setpriv --reuid=65534 --regid=65534 --clear-groups " + program
        s = self.start(program=program, env={"TAVO_A": img}, config=configbytes(arc=True))
        s.expect(PROMPT)
        s.send("L")
        s.expect("L\n\nVolume name: OLD        \nEnter desired volume name: ")
        s.send("new\r")
        s.expect(BEL + "Unable to change volume name\n")
        s.expect(PROMPT)
        self.quit(s)
        self.assertEqual(self.read("ro.img"), before)


class Replace(Scan):
    def test_same_disk_again_replaces_then_r_removes_it(self):
        img = self.image("w.img", "WORK", files=(("A.TXT", b"a", "1990-01-01 00:00:00"),))
        s = self.session(img)
        self.assertEqual(self.adding(s), 0)
        s.expect("WORK       \nNo subdirectories in A:\\*.*\n" + HIT)
        s.send(" ")
        s.expect("\nVolume name: WORK       \n"
                 "This volume is already in the database, replace it (Y/N)? ")
        s.send("\r")
        s.expect("\nNo subdirectories in A:\\*.*\nVolume WORK        replaced\n" + HIT)
        s.send("x")
        s.expect(PROMPT)
        s.send("R")
        s.expect("R\n" + REMOVE)
        s.send("e")
        s.expect("e\nEnter name of volume to remove: ")
        s.send("nope\r")
        s.expect("NOPE\nVolume NOPE        not found in database\n" + REMOVE)
        s.send(" ")
        s.expect(" \nVolume WORK        deleted\n" + REMOVE)
        s.send("\r")
        s.expect(PROMPT)
        self.assertIn("         0  disks", self.statistics(s))
        self.quit(s)


class LowCore(Scan):
    def test_floor_stops_each_directory(self):
        files = [("F%03d.TXT" % i, b"x", "1990-01-01 00:00:00") for i in range(100)]
        files += [("SUB/S%03d.TXT" % i, b"x", "1990-01-01 00:00:00") for i in range(20)]
        img = self.image("many.img", "MANY", size=360, dirs=("SUB",), files=files)
        s = self.session(img, env={"TAVOCORE": "7500"}, maxfiles=300, maxdisks=5,
                         maxsubdirs=10)
        self.assertEqual(self.adding(s), 0)
        almost = BEL + "Almost out of memory, directory partially processed\n"
        s.expect("MANY       \n" + almost + almost)
        s.expect(HIT)
        s.send("x")
        s.expect(PROMPT)


class BadNames(Scan):
    def test_names_no_dos_disk_holds_are_skipped(self):
        img = self.image("bad.img", "DAMAGED", files=(
            ("A.TXT", b"a", "1990-01-01 00:00:00"),
            ("B.TXT", b"b", "1990-01-01 00:00:00"),
            ("C.TXT", b"c", "1990-01-01 00:00:00"),
            ("\x80\x9aT\xc9.TXT".encode("latin-1").decode("cp437"), b"d", "1990-01-01 00:00:00")))
        data = bytearray(self.read("bad.img"))
        for old, new in ((b"B       TXT", b"B*X     TXT"), (b"C       TXT", b"C\x1b[2J   TXT")):
            at = data.find(old)
            self.assertGreater(at, 0)
            data[at:at + 11] = new
        self.write("bad.img", bytes(data))
        s = self.session(img)
        self.assertEqual(self.adding(s), 0)
        skip = BEL + "Skipped a damaged name in A:\\*.*: "
        s.expect("DAMAGED    \n" + skip + "B*X.TXT\n" + skip + "C.[2J.TXT\n"
                 "No subdirectories in A:\\*.*\n" + HIT)
        s.send("x")
        s.expect(PROMPT)
        self.assertIn("         2  files", self.statistics(s))
        self.quit(s)


if __name__ == "__main__":
    main()
