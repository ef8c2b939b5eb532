"""PF9 in the comment editor: the file viewer on a real mtools image and on a folder."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dbbytes import database, file, subdir, volume  # noqa: E402
from harness import PROMPT, Case, main  # noqa: E402

F9, F10 = "\x1b[20~", "\x1b[21~"
SHOWN = "\x1b[13;14H\x1b[K\x1b[12;14H\x1b[K"
OPTIONS = "Enter list of desired options, 0 for all files, ENTER to abort:\n"
PAGING = "\x1b[24;21H\x1b[1mPF10 to return, any other to continue\x1b[0m\x1b[K"
ATEND = "\x1b[24;21H\x1b[1mPF10 to return\x1b[0m\x1b[K"
HELP_AGAIN = "\x1b[25;68H\x1b[0;7m INSERT OFF \x1b[0;1m\x1b[12;14H"
TEXT = b"".join(b"line %d of the readme\r\n" % i for i in range(1, 13)) + b"\tend\x01\n"


def run(*args):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", TZ="UTC")
    subprocess.run(args, env=env, check=True, capture_output=True)


def catalogued(label):
    return database([volume(label, 2, 1)], [subdir(0, "Root"), subdir(0, "\\DOCS")],
                    [file("README", "TXT", 0, 1), file("GONE", "TXT", 0, 0)])


class Viewer(Case):
    def setUp(self):
        super().setUp()
        for t in ("mformat", "mcopy", "mmd"):
            self.assertTrue(shutil.which(t), t + " is not installed (tools/test installs it)")

    def image(self, label):
        path = self.path("disk.img")
        run("mformat", "-C", "-f", "360", "-v", label, "-i", path, "::")
        run("mmd", "-i", path, "::DOCS")
        self.write("readme.tmp", TEXT)
        run("mcopy", "-i", path, self.path("readme.tmp"), "::DOCS/README.TXT")
        return path

    def editing(self, drive, label="FLOPPY"):
        self.write("DORNAVIK.DIR", catalogued(label))
        s = self.start(env={"TAVO_A": drive})
        s.expect(PROMPT)
        s.send("g\r")
        s.expect("Loading...")
        s.expect(PROMPT)
        s.send("c")
        s.expect(OPTIONS)
        s.send("0\r")
        s.expect(SHOWN)
        return s

    def window(self, s):
        return [r.rstrip() for r in s.rows()[14:23]]

    def pages(self, s):
        """F9 on README.TXT, every page checked, then F10 back in the editor."""
        s.send(F9)
        s.expect(PAGING)
        s.expect("line 9 of the readme")
        self.assertEqual(self.window(s), ["line %d of the readme" % i for i in range(1, 10)])
        self.assertEqual(s.rows()[23].rstrip(),
                         " " * 20 + "PF10 to return, any other to continue")
        s.send(" ")
        s.expect(ATEND)
        self.assertEqual(self.window(s), ["line %d of the readme" % i for i in range(5, 13)] +
                         [" end."])
        s.send(" ")  # at the end only F10 returns
        s.send(F10)
        s.expect(HELP_AGAIN)
        rows = s.rows()
        self.assertEqual(rows[16].rstrip(), "PF1 - copy comment".ljust(40) + "PF6 - delete comment")
        self.assertEqual(rows[23].strip(), "")
        self.assertEqual(s.screen.cursor.y, 11)
        s.send(F10)
        s.expect(PROMPT)
        self.quit(s, warn=True)

    def test_pages_a_file_from_an_image(self):
        s = self.editing(self.image("FLOPPY"))
        self.pages(s)

    def test_pages_a_file_from_a_folder(self):
        os.makedirs(self.path("disk/docs"))
        self.write("disk/docs/readme.txt", TEXT)
        s = self.editing(self.path("disk"))  # a folder without a label: no check
        self.pages(s)

    def test_reaches_any_disk_of_a_changer(self):
        os.rename(self.image("OTHER"), self.path("1.img"))
        os.rename(self.image("FLOPPY"), self.path("2.img"))
        s = self.editing(self.path("*.img"))  # OTHER is in the drive
        self.pages(s)

    def test_one_refusal_asks_once(self):
        s = self.editing(self.path("missing.img"))
        s.send(F9)
        s.expect("Drive A: %s does not exist\nRetry (Y/N)? " % self.path("missing.img"))
        s.send("n")
        s.expect("\x1b[24;1H\x1b[1mFile A:\\DOCS\\README.TXT not found, hit any key..\x1b[K")
        self.assertEqual(s.seen.count(b"Retry"), 1)
        s.send(F10)  # the key that leaves the refusal, not an answer
        s.expect(HELP_AGAIN)
        s.send(F10)
        s.expect(PROMPT)
        self.assertNotIn(b"answer required", s.seen)
        self.quit(s, warn=True)

    def test_refusals(self):
        s = self.editing(self.image("OTHER"))
        s.send(F9)
        s.expect("\x1b[24;1H\x1b[1mWrong disk, label is OTHER         Hit any key..\x1b[K")
        self.assertEqual(s.rows()[23].rstrip(), "Wrong disk, label is OTHER         Hit any key..")
        s.send("x")
        s.expect(HELP_AGAIN)
        self.assertEqual(s.rows()[23].strip(), "")
        s.send(F10)
        s.expect(PROMPT)
        self.quit(s, warn=True)
        os.remove(self.path("disk.img"))
        s = self.editing(self.image("FLOPPY"))
        s.send("\x1bOS")  # F4: on to GONE.TXT, which is not on the disk
        s.expect(SHOWN)
        s.send(F9)
        s.expect("\x1b[24;1H\x1b[1mFile A:\\GONE.TXT not found, hit any key..\x1b[K")
        s.send("\x1b[A")  # a cursor key is one key here too
        s.expect(HELP_AGAIN)
        s.send(F10)
        s.expect(PROMPT)
        self.quit(s, warn=True)

    def test_a_damaged_image_is_read_as_far_as_it_is_sound(self):
        path = self.image("FLOPPY")
        with open(path, "rb") as f:
            cut = f.read().index(b"line 5 of")
        with open(path, "r+b") as f:  # the image ends inside the file's data
            f.truncate(cut)
        s = self.editing(path)
        s.send(F9)
        s.expect(PAGING)
        s.expect(ATEND)
        self.assertIn("line 4 of the readme", self.window(s))
        self.assertNotIn("line 5 of the readme", self.window(s))
        s.send(F10)
        s.expect(HELP_AGAIN)
        s.send(F10)
        s.expect(PROMPT)
        self.quit(s, warn=True)

    def test_a_damaged_image_says_why_the_file_is_not_found(self):
        path = self.image("FLOPPY")
        with open(path, "rb") as f:
            cut = f.read().index(b"README  TXT")
        with open(path, "r+b") as f:  # the image ends inside the directory DOCS
            f.truncate(cut - cut % 512)
        s = self.editing(path)
        s.send(F9)
        s.expect("\x1b[24;1H\x1b[1mFile A:\\DOCS\\README.TXT not found, hit any key..\x1b[K")
        window = " ".join(r for r in self.window(s) if r)
        self.assertIn("Drive A: " + path, window)
        self.assertIn("cut short", window)
        s.send("x")
        s.expect(HELP_AGAIN)
        s.send(F10)
        s.expect(PROMPT)
        self.quit(s, warn=True)


if __name__ == "__main__":
    main()
