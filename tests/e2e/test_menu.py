"""The start-up and the main menu of dornavik, in a pseudo-terminal."""
import re
import subprocess

from harness import BEL, BOLD, CLS, NORMAL, PROMPT, Case, DORNAVIK, main

BANNER = CLS + "DORNAVIK disk indexing program version 3.0 - Sept. 6, 1986\n"
MENU = (
    "Options: A - " + BOLD + "A" + NORMAL + "dd disks to database\n"
    "         B - list files not " + BOLD + "B" + NORMAL + "acked up\n"
    "         C - add or modify " + BOLD + "C" + NORMAL + "omments for files\n"
    "         D - " + BOLD + "D" + NORMAL + "isplay statistics\n"
    "         E - change pr" + BOLD + "E" + NORMAL + "defined categories\n"
    "         F - " + BOLD + "F" + NORMAL + "ind a file in the database\n"
    "         G - " + BOLD + "G" + NORMAL + "et a database from disk\n"
    "         I - change " + BOLD + "I" + NORMAL + "ndexing disk drive\n"
    "         L - " + BOLD + "L" + NORMAL + "abel a disk on drive A\n"
    "         N - re" + BOLD + "N" + NORMAL + "ame a disk in the database\n"
    "         O - change c" + BOLD + "O" + NORMAL + "nfiguration info\n"
    "         P - " + BOLD + "P" + NORMAL + "rint (and sort)\n"
    "         Q - " + BOLD + "Q" + NORMAL + "uit\n"
    "         R - " + BOLD + "R" + NORMAL + "emove disk from database\n"
    "         S - " + BOLD + "S" + NORMAL + "ort without printing (sets order for adding comments)\n"
    "         V - List " + BOLD + "V" + NORMAL + "olumes in database\n"
    "         W - " + BOLD + "W" + NORMAL + "rite database to disk\n"
    "         X - toggle e" + BOLD + "X" + NORMAL + "pert mode (don't print this menu)\n")
WHAT = "\n" + BEL + "What?\n"
DOWN = "\x1b[B"


class Menu(Case):
    def menu(self, **kw):
        s = self.start(**kw)
        s.expect(BANNER)
        s.expect("\n" + MENU + PROMPT)
        return s

    def quit(self, s, warn=False):  # answers the default with Enter
        s.send("q")
        s.expect("q\n\nReturn to DOS (Y/N)? Y\b")
        s.send("\r")
        status, rest = s.wait()
        self.assertEqual(status, 0)
        self.assertEqual(rest, b"\r\r\n")  # Enter is echoed

    def test_menu_is_shown_and_quit_defaults_to_yes(self):
        s = self.menu()
        self.quit(s)

    def test_other_keys_get_what(self):
        s = self.menu()
        for key in "HJKMTU1 -[":
            s.send(key)
            s.expect(key + "\n" + WHAT + "\n" + MENU + PROMPT)
        self.quit(s)

    def test_guards_on_an_empty_catalogue(self):
        s = self.menu()
        for key in "BCFPSWbw":
            s.send(key)
            s.expect(key + "\n" + BEL + "No files in database!\n\n" + MENU + PROMPT)
        for key in "NRVn":
            s.send(key)
            s.expect(key + "\n" + BEL + "No disks in database!\n\n" + MENU + PROMPT)
        self.quit(s)

    def test_extended_key_reads_as_zero_then_its_scan_code(self):
        s = self.menu()
        s.send(DOWN)  # 0 gets What?, then 50h reads as P
        s.expect("\n" + WHAT + "\n" + MENU + PROMPT + "P\n" + BEL + "No files in database!\n")
        s.expect(PROMPT)
        self.quit(s)

    def test_expert_mode_hides_the_menu_until_toggled_back(self):
        s = self.menu()
        s.send("x")
        s.expect("x\n\n" + PROMPT)
        s.send("X")
        s.expect("X\n\n" + MENU + PROMPT)
        self.quit(s)

    def test_quit_answered_no_returns_to_the_menu(self):
        s = self.menu()
        s.send("q")
        s.expect("\nReturn to DOS (Y/N)? Y\b")
        s.send("z")
        s.expect("z\nY or N answer required: Y\b")
        s.send("n")
        s.expect("n\n\n" + MENU + PROMPT)
        self.quit(s)

    def test_ctrl_c_does_not_end_the_program(self):
        s = self.menu()
        s.send("\x03")
        s.expect("^C\n")
        s.send("x")
        s.expect("x\n\n" + PROMPT)
        self.quit(s)

    def test_low_core_warning(self):
        s = self.start(env={"TAVOCORE": "12000"})
        s.expect(MENU)
        s.expect(BOLD + "Warning, only ")
        s.expect(" bytes of core left" + NORMAL + "\n" + PROMPT)
        self.assertRegex(s.seen.decode("latin-1"), r"Warning, only \d{1,4} bytes of core left")
        self.quit(s)

    def test_date_before_1986_asks_to_go_on(self):
        s = self.start(faketime="@1985-12-31 23:00:00")
        s.expect(BANNER)
        s.expect("You have not initialized the date properly.  This will mess up the\n"
                 "date indexed field if you add a new disk to the database, as well\n"
                 "as giving an incorrect creation date for any volume labels written.\n"
                 "\n" + BEL + "Do you want to continue (Y/N)? N\b")
        s.send("\r")
        status, rest = s.wait()
        self.assertEqual(status, 0)
        self.assertEqual(rest, b"\r\r\n")  # Enter is echoed

    def test_date_before_1986_and_going_on(self):
        s = self.start(faketime="@1980-01-01 00:00:00")
        s.expect("Do you want to continue (Y/N)? N\b")
        s.send("y")
        s.expect("y\n\n\nConfiguration initialized from file TEST.CNF\n\n" + MENU + PROMPT)
        self.quit(s)

    def test_1986_passes_the_date_check(self):
        s = self.start(faketime="@1986-01-01 00:00:01")
        s.expect(BANNER)
        s.expect(PROMPT)
        self.assertNotIn(b"initialized the date", s.seen)
        self.quit(s)

    def test_instructions_three_screens_then_a_clear_screen(self):
        s = self.start(config=False)
        s.expect(BANNER)
        s.expect("\nDo you want instructions (Y/N)? Y\b")
        s.send("\r")
        s.expect("\n" + CLS + "                       Instructions for DORNAVIK\n\n")
        s.expect("made.\n\nHit any key to continue...")
        s.send("\r")
        s.expect(CLS + "                       If you have problems\n\n")
        s.expect("550 series with video board).\n\nHit any key to continue...")
        s.send("a")
        s.expect(CLS)
        s.expect("Hit any key to continue...")
        s.send(" ")
        s.expect(CLS)
        self.assertNotIn(b"Hit any key to continue...a", s.seen)  # no echo

    def test_end_of_input_ends_the_program(self):
        with open(self.path("TEST.CNF"), "wb") as f:
            from harness import configbytes
            f.write(configbytes())
        env = dict(self.env, TAVOCNF="TEST.CNF")
        p = subprocess.run([DORNAVIK], input=b"xd", cwd=self.dir, env=env,
                           capture_output=True, timeout=10)
        self.assertEqual(p.returncode, 1)
        self.assertIn(b"\n\n" + PROMPT.encode() + b"d\n\n", p.stdout)
        self.assertIn(b"the keyboard input has ended", p.stderr)


if __name__ == "__main__":
    main()
