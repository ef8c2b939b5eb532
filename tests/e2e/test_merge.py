"""dornavik-merge in a pseudo-terminal, and its output loaded by dornavik."""
import os
import subprocess

import dbbytes as db
from harness import BEL, DORNAVIK_MERGE, Case, main
from test_menu import BANNER, MENU, PROMPT

MERGE_BANNER = "DORNAVIK database merging utility version 2.0 - 8/3/86\n"
FIRST = "Enter name of first input database: "
SECOND = "Enter name of second input database: "
OUTPUT = "Enter name for merged database: "


def first():
    return db.sample()


def second():
    """Two disks (one named as in the first), Root and one subdirectory, four files."""
    return db.database(
        [db.volume("BACKUP", 3, 1), db.volume("GAMES", 1, 0)],
        [db.subdir(0, "Root"), db.subdir(0, "\\SAVE")],
        [db.file("ROOTED", "", 0, 0, "in the root", "R"),
         db.file("DEEP", "DAT", 0, 1),
         db.file("TOOLS", "ARC", 0, 0, None, "Archives"),
         db.file("LIST", "EXE", 0x8000, 2, "a member", None),
         ], version=b"2.2")


def merged():
    """What merging first() and second() gives, renumbered by hand."""
    return db.database(
        [db.volume("WORK", 3, 1), db.volume("GAMES", 2, 1), db.volume("BACKUP", 3, 1),
         db.volume("GAMES", 1, 0)],
        [db.subdir(0, "Root"), db.subdir(0, "\\UTIL"), db.subdir(1, "\\ARCADE"),
         db.subdir(2, "\\SAVE")],
        [db.file("COMMAND", "COM", 0, 0, "the shell", "System"),
         db.file("PKARC", "EXE", 0, 1, "packer"),
         db.file("NOTES", "TXT", 0, 1, None, "Docs"),
         db.file("PACMAN", "ARC", 1, 2, "arcade games", None),
         db.file("PACMAN", "EXE", 0x8001, 3, "inside the archive", "Games"),
         db.file("ROOTED", "", 2, 0, "in the root", "R"),    # Root stays Root
         db.file("DEEP", "DAT", 2, 3),                        # subdirectory 1 becomes 3
         db.file("TOOLS", "ARC", 2, 0, None, "Archives"),
         db.file("LIST", "EXE", 0x8002, 7, "a member", None),  # container 2 becomes 7
         ])


class Merge(Case):
    def merge(self, env=None):
        """Starts dornavik-merge; returns the session after the banner."""
        s = self.start(program=DORNAVIK_MERGE, config=False, env=env)
        s.expect(MERGE_BANNER)
        return s

    def typed(self, s, prompt, name):
        s.expect(prompt)
        s.send(name + "\r")
        s.expect(("\x1b[K" + name if name else "") + "\n")

    def finish(self, s, status, tail):
        got, rest = s.wait()
        self.assertEqual(got, status)
        self.assertTrue(rest.endswith(tail.replace("\n", "\r\n").encode("latin-1")), rest)

    def test_merge_renumbers_and_reports_duplicates(self):
        self.write("ONE.DIR", first())
        self.write("TWO.DIR", second())
        s = self.merge()
        self.typed(s, FIRST, "ONE.DIR")
        s.expect("2 disks, 3 subdirectories, 5 files\n")
        self.typed(s, SECOND, "TWO.DIR")
        s.expect("2 disks, 2 subdirectories, 4 files\n")
        self.typed(s, OUTPUT, "BOTH.DIR")
        self.finish(s, 0, "Error: duplicate volume name GAMES      \n** Done **\n")
        self.assertEqual(self.read("BOTH.DIR"), merged())

    def test_merged_file_loads_with_every_text_where_it_was(self):
        self.write("BOTH.DIR", merged())
        s = self.start()
        s.expect(BANNER)
        s.expect("\n" + MENU + PROMPT)
        s.send("g")
        s.expect("(default DORNAVIK.DIR): ")
        s.send("BOTH\r")
        s.expect("\nLoading...\n\n" + MENU + PROMPT)
        s.send("d")
        s.expect("d\n\n         9  files          (1000 max)\n"
                 "         4  subdirectories (200 max)\n         4  disks          (100 max)\n")
        # Saved again, every record, comment and category is where the merge put it.
        s.send("w")
        s.expect("(default BOTH.DIR): ")
        s.send("NEW\r")
        s.expect("Written to disk\n")
        s.send("q")
        s.expect("(Y/N)? Y\b")
        s.send("\r")
        s.wait()
        self.assertEqual(self.read("NEW.DIR"), merged())

    def test_database_with_itself(self):
        self.write("ONE.DIR", first())
        s = self.merge()
        self.typed(s, FIRST, "ONE.DIR")
        self.typed(s, SECOND, "ONE.DIR")
        self.typed(s, OUTPUT, "TWICE.DIR")
        self.finish(s, 0, "Error: duplicate volume name GAMES      \n"
                          "Error: duplicate volume name WORK       \n** Done **\n")
        out = self.read("TWICE.DIR")
        self.assertEqual(out[13:19], db.word(4) + db.word(5) + db.word(10))

    def test_fatal_stops(self):
        self.write("ONE.DIR", first())
        self.write("JUNK.DIR", b"DORNAVIC\n3.0\n")
        self.write("OLD.DIR", db.database([], [db.subdir(0, "Root")], [], version=b"1.10"))
        # Names that hold something no input can be read from: never written over or through.
        os.symlink("ELSEWHERE.DIR", self.path("LINK.DIR"))
        os.mkdir(self.path("FOLDER.DIR"))
        cases = [
            ([""], "Need a file name!"),
            (["NONE.DIR"], "Can't open file NONE.DIR: No such file or directory"),
            (["FOLDER.DIR"], "Can't open file FOLDER.DIR: Is a directory"),
            (["ONE.DIR", "NODIR/TWO.DIR"], "Can't open file NODIR/TWO.DIR: No such file or directory"),
            (["JUNK.DIR"], "Not a DORNAVIK database!"),
            (["ONE.DIR", ""], "Need a file name!"),
            (["ONE.DIR", "ONE.DIR", ""], "Need a file name!"),
            (["ONE.DIR", "ONE.DIR", "ONE.DIR"], "File already exists"),
            (["ONE.DIR", "ONE.DIR", "NODIR/OUT.DIR"], "Can't open output file"),
            (["ONE.DIR", "ONE.DIR", "LINK.DIR"], "Can't open output file"),
            (["ONE.DIR", "ONE.DIR", "FOLDER.DIR"], "Can't open output file"),
        ]
        for names, message in cases:
            with self.subTest(names=names):
                s = self.merge()
                for prompt, name in zip((FIRST, SECOND, OUTPUT), names):
                    self.typed(s, prompt, name)
                self.finish(s, 255, "\nABORT:- %s\n" % message)
        self.assertEqual(self.read("ONE.DIR"), first())
        self.assertFalse(os.path.lexists(self.path("ELSEWHERE.DIR")))
        self.assertEqual(os.listdir(self.path("FOLDER.DIR")), [])

    def test_release_1_input_is_refused(self):
        self.write("OLD.DIR", db.database([], [db.subdir(0, "Root")], [], version=b"1"))
        s = self.merge()
        self.typed(s, FIRST, "OLD.DIR")
        self.finish(s, 255, "This is a release 1 database.  It must be loaded and resaved by\n"
                            "any DORNAVIK 2.xx or 3.xx version to convert it to a form which "
                            "this\nroutine can handle.\n\nABORT:- Bad version\n")

    def test_damaged_inputs_end_the_run_without_pointing_nowhere(self):
        bad = db.database([db.volume("ONLY")], [db.subdir(0, "Root")],
                          [db.file("OK", "", 0, 0), db.file("LOST", "", 3, 0)])
        cases = [("cut short", first()[:-5]), ("volume past the count", bad)]
        for what, data in cases:
            with self.subTest(what):
                for name in ("OUT.DIR", "IN.DIR"):
                    if os.path.exists(self.path(name)):
                        os.remove(self.path(name))
                self.write("IN.DIR", data)
                self.write("ONE.DIR", first())
                s = self.merge()
                self.typed(s, FIRST, "ONE.DIR")
                self.typed(s, SECOND, "IN.DIR")
                self.typed(s, OUTPUT, "OUT.DIR")
                got, rest = s.wait()
                self.assertTrue(rest.endswith(b"Error reading input file\r\n"), rest)
                self.assertNotIn(b"** Done **", rest)
                # The output is left as far as it got: cut short, so it never loads.
                out = self.read("OUT.DIR")
                self.assertTrue(out.startswith(b"DORNAVIK\n3.0\n"))
                self.assertLess(len(out), len(first()) + len(data))

    def test_cut_header_stops_before_the_output_is_asked_for(self):
        self.write("CUT.DIR", first()[:15])
        s = self.merge()
        self.typed(s, FIRST, "CUT.DIR")
        got, rest = s.wait()
        self.assertTrue(rest.endswith(b"Error reading input file\r\n"), rest)

    def test_full_disk_ends_with_status_1(self):
        # A file-size limit makes the writes fail as on a full disk.
        big = db.database([db.volume("BIG", 400, 0)], [db.subdir(0, "Root")],
                          [db.file("F%d" % i, "DAT", 0, 0, "a comment long enough to take room")
                           for i in range(400)])
        self.write("ONE.DIR", big)
        self.write("TWO.DIR", big)
        s = self.start(program="/bin/sh -c \"ulimit -f 8; exec %s\"" % DORNAVIK_MERGE,
                       config=False)
        s.expect(MERGE_BANNER)
        self.typed(s, FIRST, "ONE.DIR")
        self.typed(s, SECOND, "TWO.DIR")
        self.typed(s, OUTPUT, "OUT.DIR")
        self.finish(s, 1, "Error writing output file\n")

    def test_end_of_input_ends_the_run(self):
        self.write("ONE.DIR", first())
        run = subprocess.run([DORNAVIK_MERGE], input=b"ONE.DIR\rONE", cwd=self.dir, env=self.env,
                             capture_output=True, timeout=20)
        self.assertEqual(run.returncode, 1)
        self.assertTrue(run.stdout.endswith(b"2 disks, 3 subdirectories, 5 files\n"
                                            b"Enter name of second input database: \x1b[KONE"))
        self.assertEqual(run.stderr, b"\ndornavik-merge: the keyboard input has ended, so the "
                                     b"merge cannot go on.\n")


if __name__ == "__main__":
    main()
