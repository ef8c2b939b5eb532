"""The C option: the comment editor on the screen, checked row by row with pyte."""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dbbytes import database, file, subdir, volume  # noqa: E402
from harness import BEL, DORNAVIK, PROMPT, Case, configbytes, main  # noqa: E402

KEYS = {"F1": "\x1bOP", "F2": "\x1bOQ", "F3": "\x1bOR", "F4": "\x1bOS", "F5": "\x1b[15~",
        "F6": "\x1b[17~", "F7": "\x1b[18~", "F8": "\x1b[19~", "F9": "\x1b[20~",
        "F10": "\x1b[21~", "INS": "\x1b[2~", "DEL": "\x1b[3~", "LEFT": "\x1b[D",
        "HOME": "\x1b[H", "CLEFT": "\x1b[1;5D"}
SHOWN = "\x1b[13;14H\x1b[K\x1b[12;14H\x1b[K"  # the end of showing a file
OPTIONS = "Enter list of desired options, 0 for all files, ENTER to abort:\n"
END = "\x1b[0m\x1b[25;45H\x1b[K\n"


def sample():
    return database(
        [volume("WORK", 4, 1)],
        [subdir(0, "Root"), subdir(0, "\\UTIL")],
        [file("READ", "ME", 0, 0),
         file("TOOLS", "ARC", 0, 1, "old comment", "old category"),
         file("GREP", "COM", 0x8000, 1),
         file("NOTES", "TXT", 0, 1)])


# A job-control shell in brief: the program in its own process group in
# the foreground; at a stop it writes "stopped", and continues it once that
# file is gone.
JOBS = """import os, signal, sys, time
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
while True:
    _, st = os.waitpid(pid, os.WUNTRACED)
    if not os.WIFSTOPPED(st):
        sys.exit(os.waitstatus_to_exitcode(st))
    open("stopped", "w").close()
    while os.path.exists("stopped"):
        time.sleep(0.02)
    os.tcsetpgrp(0, pid)
    os.killpg(pid, signal.SIGCONT)
"""


class Editor(Case):
    def loaded(self, db=None, env=None, config=True):
        """dornavik at the menu with db loaded by G."""
        self.write("DORNAVIK.DIR", db or sample())
        s = self.start(env=env, config=config)
        s.expect(PROMPT)
        s.send("g\r")
        s.expect("Loading...")
        s.expect(PROMPT)
        return s

    def editor(self, s, options="0"):
        s.send("c")
        s.expect(OPTIONS)
        s.send(options + "\r")
        s.expect(SHOWN)

    def key(self, s, name, then):
        s.send(KEYS[name])
        s.expect(then)

    def text(self, s, row, col=14, width=64):
        """Row and column counted from 1, as the program prints them."""
        return s.rows()[row - 1][col - 1:col - 1 + width].rstrip()

    def filename(self, s):
        return s.rows()[3][11:24].rstrip()

    @staticmethod
    def expect_utf8(s, text):
        s.child.expect_exact(text.encode("utf-8"))
        chunk = s.child.before + s.child.after
        s.seen += chunk
        s.stream.feed(chunk)

    def cursor(self, s):
        return s.screen.cursor.y + 1, s.screen.cursor.x + 1

    def test_frame_comment_stored_and_shown_again(self):
        s = self.loaded()
        self.editor(s)
        rows = s.rows()
        self.assertEqual(rows[0], " " * 14 + "Add comments menu".ljust(66))
        self.assertEqual(rows[2].rstrip(), "Disk id: " + "WORK".ljust(12) + "Subdirectory: Root")
        self.assertEqual(rows[3].rstrip(), "File name: READ.ME")
        self.assertEqual(rows[5].rstrip(), "Copy buffer:")
        self.assertEqual(rows[8].rstrip(), "Current file:")
        self.assertEqual(rows[11].rstrip(), "New comment:")
        self.assertEqual(rows[12].rstrip(), "   category:")
        self.assertEqual(rows[16].rstrip(), "PF1 - copy comment".ljust(40) + "PF6 - delete comment")
        self.assertEqual(rows[22].rstrip(),
                         "BS - delete character left".ljust(40) + "DEL - delete character at cursor")
        self.assertEqual(rows[24][44:64], " Searching  forward ")
        self.assertEqual(rows[24][67:79], " INSERT OFF ")
        self.assertTrue(s.screen.buffer[24][45].reverse)
        self.assertTrue(s.screen.buffer[2][9].bold)  # the values are bold
        self.assertFalse(s.screen.buffer[2][0].bold)
        self.assertEqual(self.cursor(s), (12, 14))
        s.send("A first comment")
        s.expect("A first comment")
        self.assertEqual(self.text(s, 12), "A first comment")
        self.assertEqual(self.cursor(s), (12, 29))
        self.key(s, "F5", SHOWN)
        self.assertEqual(self.filename(s), "TOOLS.ARC")
        self.assertEqual(self.text(s, 6), "A first comment")  # the copy buffer
        self.assertEqual(self.text(s, 9), "old comment")
        self.assertEqual(self.text(s, 10), "old category")
        self.assertEqual(self.text(s, 3, 36, 44), "\\UTIL")
        self.key(s, "F10", END)
        s.expect(PROMPT)
        s.send("c")
        s.expect(OPTIONS)
        s.send("0\r")
        s.expect(SHOWN)
        self.assertEqual(self.text(s, 9), "A first comment")
        self.assertEqual(self.text(s, 6), "")  # a new call starts with an empty buffer
        self.key(s, "F10", END)
        s.expect(PROMPT)
        self.quit(s, warn=True)

    def test_a_terminal_smaller_than_the_screen_is_told(self):
        s = self.loaded()
        s.child.setwinsize(20, 60)
        s.send("c")
        self.expect_utf8(s, "c\r\nThe editor needs at least 80 \u00d7 25; "
                            "this terminal is 60 \u00d7 20\r\n")
        s.expect(PROMPT)
        self.assertNotIn(b"\x1b[2J", s.seen.split(b"The editor")[-1])
        self.quit(s, warn=False)

    def test_redrawn_after_a_resize_and_after_fg(self):
        s = self.loaded()
        self.editor(s)
        s.send("typed")
        s.expect("typed")
        for again in ("resize", "stop"):
            if again == "resize":
                s.child.setwinsize(30, 100)
            else:
                s.child.kill(signal.SIGSTOP)
                time.sleep(0.2)
                s.child.kill(signal.SIGCONT)
            s.expect("\x1b[H\x1b[2J")  # drawn again from a clear screen
            s.expect("\x1b[12;14Htyped\x1b[K\x1b[12;19H")
            rows = s.rows()
            self.assertEqual(rows[0].strip(), "Add comments menu", again)
            self.assertEqual(rows[3].rstrip(), "File name: READ.ME", again)
            self.assertEqual(rows[11].rstrip(), "New comment: typed", again)
            self.assertEqual(rows[16].rstrip(),
                             "PF1 - copy comment".ljust(40) + "PF6 - delete comment")
            self.assertEqual(self.cursor(s), (12, 19))
        s.send(" more")
        s.expect(" more")
        self.key(s, "F5", SHOWN)
        self.key(s, "F10", END)
        s.expect(PROMPT)
        self.quit(s, warn=True)

    def test_redrawn_after_ctrl_z_and_fg_without_a_key(self):
        # Ctrl-Z stops only a job of a shell with job control: this one is a
        # stand-in that puts the run in its own group, then continues it (fg)
        # once the test takes away the file it writes at the stop.
        self.write("jobs.py", JOBS.encode())
        self.write("DORNAVIK.DIR", sample())
        s = self.start(program="/usr/bin/python3 jobs.py " + DORNAVIK)
        s.expect(PROMPT)
        s.send("g\r")
        s.expect(PROMPT)
        self.editor(s)
        s.send("typed")
        s.expect("typed")
        s.send("\x1a")
        for _ in range(200):
            if os.path.exists(self.path("stopped")):
                break
            time.sleep(0.02)
        else:
            self.fail("Ctrl-Z did not stop the run")
        os.unlink(self.path("stopped"))  # fg
        s.expect("\x1b[H\x1b[2J")  # drawn again before any key
        s.expect("\x1b[12;14Htyped\x1b[K\x1b[12;19H")
        s.send(" more")
        s.expect(" more")
        self.key(s, "F10", END)
        s.expect(PROMPT)
        self.quit(s, warn=True)

    def test_walk_both_directions_and_the_end(self):
        s = self.loaded()
        self.editor(s)
        names = [self.filename(s)]
        for _ in range(2):
            self.key(s, "F4", SHOWN)
            names.append(self.filename(s))
        self.assertEqual(names, ["READ.ME", "TOOLS.ARC", "GREP.COM"])
        self.assertEqual(s.rows()[3][24:35], "[TOOLS.ARC]")  # a member shows its .ARC file
        self.assertEqual(self.text(s, 3, 36, 44), "\\UTIL")
        self.key(s, "F8", " Searching backward \x1b[12;14H\x1b[0;1m")
        self.assertEqual(s.rows()[24][44:64], " Searching backward ")
        self.assertEqual(self.cursor(s), (12, 14))
        self.key(s, "F4", SHOWN)
        self.assertEqual(self.filename(s), "TOOLS.ARC")
        self.key(s, "F4", SHOWN)
        self.assertEqual(self.filename(s), "READ.ME")
        self.key(s, "F4", "\x1b[24;1H\x1b[1mNo more files match specification, returning to "
                          "main menu\n" + END)
        s.expect(PROMPT)
        self.quit(s, warn=True)  # showing files was enough to mark the catalogue changed

    def test_copy_delete_insert_and_categories(self):
        s = self.loaded()
        self.editor(s)
        self.key(s, "F4", SHOWN)
        self.key(s, "F1", "old comment\x1b[K")
        self.assertEqual(self.cursor(s), (12, 25))
        self.key(s, "HOME", "\x1b[12;14H")
        self.key(s, "INS", " INSERT  ON \x1b[0;1m\x1b[12;14H")
        self.assertEqual(s.rows()[24][67:79], " INSERT  ON ")
        s.send("An ")
        s.expect("old comment\x1b[12;17H")
        self.assertEqual(self.text(s, 12), "An old comment")
        self.key(s, "DEL", "ld comment \x1b[12;17H")
        self.assertEqual(self.text(s, 12), "An ld comment")
        self.key(s, "F6", "(deleted)\x1b[K\x1b[1m\x1b[12;17H")
        self.assertEqual(self.text(s, 9), "(deleted)")
        self.assertEqual(self.cursor(s), (12, 17))
        s.send("\x1bg")  # Alt+G
        s.expect("\x1b[13;14HGames\x1b[K")
        self.assertEqual(self.text(s, 13), "Games")
        self.assertEqual(self.cursor(s), (13, 19))
        s.send("\x1b")  # ESC alone beeps
        s.expect(BEL)
        self.key(s, "F5", SHOWN)
        self.assertEqual(self.text(s, 6), "An ld comment")
        self.assertEqual(self.text(s, 7), "Games")
        self.assertEqual(s.rows()[24][67:79], " INSERT  ON ")  # the mode stays
        self.key(s, "F3", "\x1b[12;14HAn ld comment\x1b[K")
        s.send("\r")  # to the category line, at its end
        s.expect("\x1b[13;19H")
        s.send("\x7f\x7f")
        s.expect("\x1b[13;17H \x1b[13;17H")
        self.assertEqual(self.text(s, 13), "Gam")
        self.key(s, "F5", SHOWN)
        self.key(s, "F10", END)
        s.expect(PROMPT)
        s.send("c")
        s.expect(OPTIONS)
        s.send("1\r")
        s.expect("Enter file selection spec: ")
        s.send("*.com\r")
        s.expect(SHOWN)
        self.assertEqual(self.filename(s), "GREP.COM")
        self.assertEqual(self.text(s, 9), "An ld comment")
        self.assertEqual(self.text(s, 10), "Gam")
        self.key(s, "F4", "No more matching files, enter new file spec: \x1b[0m\x1b[K")
        self.assertEqual(s.rows()[14].rstrip(), "No more matching files, enter new file spec:")
        s.send("tools.arc\r")
        s.expect(SHOWN)
        self.assertEqual(self.filename(s), "TOOLS.ARC")
        self.assertEqual(self.text(s, 9), "An ld comment")  # PF6, then PF5 stored anew
        self.assertEqual(self.text(s, 10), "Games")
        self.key(s, "F4", "enter new file spec: \x1b[0m\x1b[K")
        s.send("\r")
        s.expect("No more files match specification, returning to main menu\n" + END)
        s.expect(PROMPT)
        self.quit(s, warn=True)

    def test_a_key_split_across_reads_is_one_key(self):
        s = self.loaded()
        self.editor(s)
        s.send("note")
        s.expect("note")
        for piece in ("\x1b[1", "5", "~"):  # F5, as a slow line may bring it
            s.send(piece)
            time.sleep(0.15)
        s.expect(SHOWN)
        self.assertEqual(self.filename(s), "TOOLS.ARC")
        self.assertEqual(self.text(s, 6), "note")
        self.assertNotIn(BEL.encode(), s.seen)
        self.key(s, "F10", END)
        s.expect(PROMPT)
        self.quit(s, warn=True)

    def test_code_page_437_comment_survives_save_and_load(self):
        s = self.loaded()
        self.editor(s)
        s.send("Café Müller ½")
        self.expect_utf8(s, "Café Müller ½")
        self.key(s, "F5", SHOWN)
        self.key(s, "F10", END)
        s.expect(PROMPT)
        s.send("w\r")
        s.expect("Written to disk\n")
        s.expect(PROMPT)
        self.assertIn(b"CCaf\x82 M\x81ller \xab\n", self.read("DORNAVIK.DIR"))
        s.send("g\r")
        s.expect("Loading...")
        s.expect(PROMPT)
        self.editor(s)
        self.assertEqual(self.text(s, 9), "Café Müller ½")
        self.key(s, "F10", END)
        s.expect(PROMPT)
        self.quit(s, warn=True)

    def test_out_of_memory_in_addcom(self):
        # How much core a run with this database has left, then a budget that
        # leaves too little for the editor's five buffers.
        s = self.loaded()
        s.send("d")
        s.expect("bytes of (contiguous) core remaining.\n")
        text = s.seen.decode("latin-1")
        left = int(text.rsplit("bytes of (contiguous) core remaining", 1)[0].split()[-1])
        s.expect(PROMPT)
        self.quit(s)
        s = self.loaded(env={"TAVOCORE": str(420000 - left + 50)})
        s.send("c")
        s.expect(OPTIONS)
        s.send("0\r")
        s.expect(BEL + "\x1b[24;1HOut of memory in addcom\n" + END)
        s.expect(PROMPT)
        self.assertNotIn(b"READ.ME", s.seen)
        self.quit(s)


if __name__ == "__main__":
    main()
