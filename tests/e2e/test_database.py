"""W and G of dornavik: the database file, in a pseudo-terminal."""
import os
import signal
import subprocess

import dbbytes as db
from harness import BEL, DORNAVIK, Case, configbytes, main
from test_menu import BANNER, MENU, PROMPT

LOAD_PROMPT = "\nName of input file (default %s): "
SAVE_PROMPT = "\nName of output file (default %s): "
AGAIN = "\n" + MENU + PROMPT


def big(files=400):
    """One disk with many commented files: a file of some 40 kB."""
    return db.database(
        [db.volume("BIG", files, 0)], [db.subdir(0, "Root")],
        [db.file("F%d" % i, "DAT", 0, 0, "comment number %d, long enough to take room" % i,
                 "Data" if i % 2 else None) for i in range(files)])


class Database(Case):
    def menu(self, **kw):
        s = self.start(**kw)
        s.expect(BANNER)
        s.expect(AGAIN)
        return s

    def load(self, s, typed="", default="DORNAVIK.DIR", freeing=False):
        """G with a name typed (or Enter); stops after "Loading..."."""
        s.send("g")
        s.expect("g\n" + LOAD_PROMPT % default)
        s.send(typed + "\r")
        echo = ("\x1b[K" + typed if typed else "") + "\n"
        notice = ("Freeing previously used space, may take a while for large database..."
                  if freeing else "")
        s.expect(echo + notice + "\n\nLoading...")

    def stats(self, s, files, subdirs, disks):
        s.send("d")
        s.expect("d\n\n%10d  files          (1000 max)\n%10d  subdirectories (200 max)\n"
                 "%10d  disks          (100 max)\n" % (files, subdirs, disks))
        s.expect(AGAIN)

    def save(self, s, typed="", default="DORNAVIK.DIR"):
        s.send("w")
        s.expect("w\n" + SAVE_PROMPT % default)
        s.send(typed + "\r")
        s.expect(("\x1b[K" + typed if typed else "") + "\n")

    def rename(self, s, old, new):
        s.send("n")
        s.expect("n\nEnter old disk name: ")
        s.send(old + "\r")
        s.expect("Enter new disk name: ")
        s.send(new + "\r")
        s.expect("Name changed to %s in database.\n" % new.ljust(11))
        s.expect(AGAIN)

    def leftovers(self):
        """Files in the folder other than the ones the test expects to be there."""
        return sorted(n for n in os.listdir(self.dir) if n.startswith("."))

    def test_load_and_save_keep_every_byte_and_the_old_file_as_bak(self):
        self.write("DORNAVIK.DIR", db.sample())
        s = self.menu()
        self.load(s)
        s.expect("\n" + AGAIN)
        self.stats(s, 5, 3, 2)
        self.save(s)
        s.expect("Old file renamed DORNAVIK.BAK\nWritten to disk\n" + AGAIN)
        self.assertEqual(self.read("DORNAVIK.DIR"), db.sample())
        self.assertEqual(self.read("DORNAVIK.BAK"), db.sample())
        self.save(s)
        s.expect("Erasing old .BAK file\nOld file renamed DORNAVIK.BAK\nWritten to disk\n" + AGAIN)
        self.quit(s)
        self.assertEqual(self.read("DORNAVIK.DIR"), db.sample())
        self.assertEqual(self.leftovers(), [])

    def test_remembered_name_from_tavodir_and_completion(self):
        self.write("MYDISKS.DIR", db.sample())
        s = self.menu(env={"TAVODIR": "MYDISKS.DIR"})
        self.load(s, default="MYDISKS.DIR")
        s.expect("\n" + AGAIN)
        self.save(s, "OTHER", default="MYDISKS.DIR")
        s.expect("Written to disk\n" + AGAIN)
        self.assertEqual(self.read("OTHER.DIR"), db.sample())
        # The name just used is the next default; the .BAK extension is refused.
        self.save(s, "OTHER.BAK", default="OTHER.DIR")
        s.expect(BEL + "You don't really want to use .BAK as the file extension do you?\n"
                 + AGAIN)
        self.assertFalse(os.path.exists(self.path("OTHER.BAK")))
        self.quit(s)

    def test_drive_letter_takes_the_rest_of_the_name(self):
        os.mkdir(self.path("bdrive"))
        self.write("DORNAVIK.DIR", db.sample())
        s = self.menu(env={"TAVO_B": self.path("bdrive")})
        self.load(s)
        s.expect("\n" + AGAIN)
        self.save(s, "B:")
        s.expect("Written to disk\n" + AGAIN)
        self.assertEqual(self.read("bdrive/DORNAVIK.DIR"), db.sample())
        self.save(s, "MYDISKS", default="B:DORNAVIK.DIR")
        s.expect("Written to disk\n" + AGAIN)
        self.assertEqual(self.read("bdrive/MYDISKS.DIR"), db.sample())
        self.quit(s)

    def test_overwrite_question_with_bak_off(self):
        self.write("DORNAVIK.DIR", db.sample())
        s = self.menu(config=configbytes(bak=False))
        self.load(s)
        s.expect("\n" + AGAIN)
        self.save(s)
        s.expect("File DORNAVIK.DIR already exists, OK to overwrite it (Y/N)?  \b")
        s.send("\r")
        s.expect("\r\nY or N answer required:  \b")
        s.send("n")
        s.expect("n\nDatabase not saved\n" + AGAIN)
        self.save(s)
        s.expect("(Y/N)?  \b")
        s.send("y")
        s.expect("y\nWritten to disk\n" + AGAIN)
        self.quit(s)
        self.assertFalse(os.path.exists(self.path("DORNAVIK.BAK")))

    def test_read_error_leaves_an_empty_catalogue(self):
        whole = db.sample()
        # In the comment of file 3 (NOTES.TXT has none, PACMAN.ARC has one).
        cut = whole.index(b"arcade games") + 4
        self.write("CUT.DIR", whole[:cut])
        s = self.menu()
        self.load(s, "CUT")
        s.expect(BEL + "\nError reading database, nv, ns, nf = 1, 2, 3.\n"
                 "Last good, first bad: NOTES.TXT on WORK        and PACMAN.ARC on GAMES      \n"
                 + AGAIN)
        self.stats(s, 0, 1, 0)
        self.quit(s)

    def test_messages_of_a_load_that_cannot_start(self):
        self.write("JUNK.DIR", b"DORNAVIC\n3.0\n")
        self.write("HUGE.DIR", db.database([db.volume("V%d" % i) for i in range(101)],
                                           [db.subdir(0, "Root")], []))
        s = self.menu()
        self.load(s, "JUNK")
        s.expect(BEL + "\nJUNK.DIR is not a DORNAVIK database!\n" + AGAIN)
        self.load(s, "HUGE", default="JUNK.DIR")
        s.expect(BEL + "Database too large, has 0 files, 101 disks, 1 subdirectories.\n"
                 "Configuration info must be changed to read this database.\n" + AGAIN)
        s.send("g")
        s.expect("g\n" + LOAD_PROMPT % "HUGE.DIR")
        s.send("NONE\r")
        s.expect("\x1b[KNONE\n" + BEL + "File NONE.DIR not found\n" + AGAIN)
        self.stats(s, 0, 1, 0)
        self.quit(s)

    def test_unsaved_changes_are_asked_about_before_loading(self):
        self.write("DORNAVIK.DIR", db.sample())
        s = self.menu()
        self.load(s)
        s.expect("\n" + AGAIN)
        self.rename(s, "WORK", "DESK")
        s.send("g")
        s.expect("g\n\n" + BEL + "Database has not been saved, reading will destroy the in-core "
                 "data.\nDo you want to do this (Y/N)? N\b")
        s.send("\r")
        s.expect("\r\n" + AGAIN)
        s.send("g")
        s.expect("(Y/N)? N\b")
        s.send("y")
        s.expect("y\n" + LOAD_PROMPT % "DORNAVIK.DIR")
        s.send("\r")
        s.expect("\nFreeing previously used space, may take a while for large database...\n"
                 "\nLoading...\n" + AGAIN)
        self.quit(s)

    def test_out_of_core_leaves_an_empty_catalogue(self):
        self.write("BIG.DIR", big(400))
        s = self.menu(env={"TAVOCORE": "20000"})
        self.load(s, "BIG")
        s.expect("\n" + BEL + "Out of core in routine getqel, quit and restart recommended\n"
                 + AGAIN)
        self.stats(s, 0, 1, 0)
        self.quit(s)

    def test_disk_full_keeps_the_old_file(self):
        # A small file-size limit makes writes fail as on a full disk (the
        # program ignores the signal that would end it, so write() reports it).
        for bak in (True, False):
            with self.subTest(bak=bak):
                for name in os.listdir(self.dir):
                    os.remove(self.path(name))
                old = big(400)
                self.write("DORNAVIK.DIR", old)
                cmd = "/bin/sh -c \"ulimit -f 8; exec %s\"" % DORNAVIK
                s = self.menu(program=cmd, config=configbytes(bak=bak))
                self.load(s)
                s.expect("\n" + AGAIN)
                self.rename(s, "BIG", "BIGGER")
                self.save(s)
                if bak:
                    s.expect("Old file renamed DORNAVIK.BAK\n")
                else:
                    s.expect("(Y/N)?  \b")
                    s.send("y")
                    s.expect("y\n")
                s.expect(BEL + "Error writing file\n" + AGAIN)
                self.quit(s, warn=True)
                self.assertEqual(self.read("DORNAVIK.BAK" if bak else "DORNAVIK.DIR"), old)
                self.assertEqual(os.path.exists(self.path("DORNAVIK.DIR")), not bak)
                self.assertEqual(self.leftovers(), [])

    def test_end_of_input_writes_a_rescue_file_that_loads(self):
        self.write("TEST.CNF", configbytes())
        self.write("DORNAVIK.DIR", db.sample())
        env = dict(self.env, TAVOCNF="TEST.CNF")
        keys = b"g\r" + b"nWORK\rDESK\r"
        run = subprocess.run([DORNAVIK], input=keys, cwd=self.dir, env=env,
                             capture_output=True, timeout=20)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn(b"dornavik: the unsaved catalogue was written to DORNAVIK.RES\n",
                      run.stderr)
        self.assertEqual(self.read("DORNAVIK.DIR"), db.sample())
        rescued = self.read("DORNAVIK.RES")
        self.assertEqual(rescued, db.sample().replace(b"WORK       ", b"DESK       "))
        # A second end of input never writes over the first rescue.
        subprocess.run([DORNAVIK], input=keys, cwd=self.dir, env=env, capture_output=True,
                       timeout=20)
        self.assertEqual(self.read("DORNAVIK.R01"), rescued)
        s = self.menu()
        self.load(s, "DORNAVIK.RES")
        s.expect("\n" + AGAIN)
        self.stats(s, 5, 3, 2)
        self.quit(s)

    def test_hangup_writes_the_rescue_file_too(self):
        self.write("DORNAVIK.DIR", db.sample())
        s = self.menu()
        self.load(s)
        s.expect("\n" + AGAIN)
        self.rename(s, "GAMES", "PLAY")
        s.child.kill(signal.SIGHUP)
        status, rest = s.wait()
        self.assertEqual(status, 1)
        self.assertIn(b"the unsaved catalogue was written to DORNAVIK.RES", rest)
        self.assertEqual(self.read("DORNAVIK.RES"),
                         db.sample().replace(b"GAMES      ", b"PLAY       "))
        self.assertEqual(self.read("DORNAVIK.DIR"), db.sample())


if __name__ == "__main__":
    main()
