"""The configuration start-up, the O dialog and the I option, in a pseudo-terminal."""
import struct

from harness import BEL, PROMPT, Case, configbytes, main

DEFAULTS_SHOWN = (
    "\nCurrent configuration info:\n"
    "  Disks to be indexed will be read from drive A:\n"
    "  Limit of  3000 files\n"
    "             300 disks\n"
    "             600 subdirectories\n"
    "  Information will not be extracted from .ARC files\n"
    "  .BAK files will be created if necessary\n"
    "  Printer is 80 columns wide with 66 lines per page\n"
    "  All information will be printed on one line if possible\n"
    "  Information printed for each file:\n"
    "    Name, size, date, time (with secs), volume, subdirectory\n"
    "    .ARC file name, comment, category\n"
    "  Printing will not pause at page breaks\n"
    "  Menu display on (non-expert mode)\n"
    "  Exceptions list: COMMAND.COM \n")
CHANGES = "\nDo you want to make any changes or read in a configuration file? N\b"
SAVE = "\nDo you want to save configuration info? N\b"
NAME = "Enter configuration file name\n     (default is %s): "


class Config(Case):
    def test_first_run_without_a_file_runs_the_dialog_and_saves(self):
        s = self.start(config=False)
        s.expect("Do you want instructions (Y/N)? Y\b")
        s.send("n")
        s.expect("n\n\n\nConfiguration file DORNAVIK.CNF not found, configuration unchanged\n" +
                 DEFAULTS_SHOWN + CHANGES)
        s.send("n")
        s.expect("n\n" + SAVE)
        s.send("y")
        s.expect("y\n" + NAME % "DORNAVIK.CNF")
        s.send("\r")
        s.expect("\n")
        s.expect(PROMPT)
        self.quit(s)
        self.assertEqual(self.read("DORNAVIK.CNF"),
                         configbytes(maxfiles=3000, maxdisks=300, maxsubdirs=600))

    def test_small_core_gives_the_small_maxima(self):
        s = self.start(config=False, env={"TAVOCORE": "100000"})
        s.send("n")
        s.expect("  Limit of  1000 files\n             100 disks\n             200 subdirectories\n")
        s.send("n")
        s.expect(SAVE)
        s.send("n")
        s.expect(PROMPT)
        self.quit(s)

    def test_tavocnf_names_the_only_file_tried(self):
        self.write("DORNAVIK.CNF", configbytes(width=132))
        s = self.start(config=False, env={"TAVOCNF": "MISSING.CNF"})
        s.expect("\n\nConfiguration file MISSING.CNF not found, configuration unchanged\n" +
                 DEFAULTS_SHOWN)
        s.send("nn")
        s.expect(SAVE + "n\n")
        s.expect(PROMPT)
        self.quit(s)

    def test_damaged_file_at_start_up(self):
        bad = configbytes()
        at = bad.index(b"A:\\*.*\n") + 7
        bad = bad[:at] + struct.pack("<H", 11) + bad[at + 2:]  # an exception count above 10
        s = self.start(config=bad)
        s.expect("\n\n" + BEL + "Error reading configuration file\n\nCurrent configuration info:\n")
        s.expect("  Limit of  1000 files\n")  # read before the damage
        s.expect("  Exceptions list: COMMAND.COM \n" + CHANGES)
        s.send("nn")
        s.expect(PROMPT)
        self.quit(s)

    def test_not_a_configuration_file(self):
        s = self.start(config=b"QELCONFXG\n" + configbytes()[10:])
        s.expect(BEL + "TEST.CNF is not a DORNAVIK configuration file!\n" + BEL +
                 "Error reading configuration file\n" + DEFAULTS_SHOWN)
        s.send("nn")
        s.expect(PROMPT)
        self.quit(s)

    def test_o_changes_everything_and_saves_under_a_new_name(self):
        s = self.start()
        s.expect("Configuration initialized from file TEST.CNF\n")
        s.expect(PROMPT)
        s.send("o")
        s.expect("o\n")
        s.expect("  Limit of  1000 files\n")
        s.expect(CHANGES)
        s.send("yn")
        s.expect("Which disk drive will be used for diskettes to be indexed? ")
        s.send("1")
        s.expect("1\nMust be a letter\nWhich disk drive will be used for diskettes to be indexed? ")
        s.send("b")
        s.expect("b\n\nNote: this does not change the logged drive\n"
                 "(the drive used for Get/Write if not explicitly specified).\n"
                 "Enter max number of files: 1000    \x1b[8D")
        s.send("20000\r")
        s.expect("20000\nLimited to 16379\nEnter max number of disks: 100     \x1b[8D")
        s.send("20000\r")
        s.expect("20000\nEnter max number of subdirectories: 200     \x1b[8D")
        s.send("0\r")
        s.expect("0\nLimited to 1\nDo you want to extract info from .ARC files? N\b")
        s.send("yn")
        s.expect("Enter printer width (columns): 80      \x1b[8D")
        s.send("132\r")
        s.expect("Enter lines per page on printer: 66      \x1b[8D")
        s.send("\r")
        s.send("nyn")
        s.expect("Print file update dates? Y\b")
        s.send("n")
        s.expect("n\nPrint volume name? Y\b")  # no time or seconds question
        s.send("yynyyy")
        s.expect("Do you want to change the exception list? N\b")
        s.send("y")
        s.expect("y\nEnter new exception list (one per line)\n")
        s.send("*.bak\rtemp\r\r")
        s.expect("\nCurrent configuration info:\n"
                 "  Disks to be indexed will be read from drive B:\n"
                 "  Limit of 16379 files\n           16379 disks\n               1 subdirectories\n"
                 "  Information will be extracted from .ARC files\n"
                 "  .BAK files will not be created\n"
                 "  Printer is 132 columns wide with 66 lines per page\n"
                 "  Comments and categories, if printed, will be on separate lines\n"
                 "  Information printed for each file:\n"
                 "    Name, volume, subdirectory, comment, category\n"
                 "  Printing will pause at page breaks\n"
                 "  Menu display off (expert mode)\n"
                 "  Exceptions list: *.BAK TEMP. \n" + CHANGES)
        s.send("n")
        s.expect(SAVE)
        s.send("y")
        s.expect(NAME % "TEST.CNF")
        s.send("new\r")
        s.expect("NEW\n\n" + PROMPT)  # expert mode: no menu
        self.quit(s)
        want = configbytes(maxfiles=16379, maxdisks=16379, maxsubdirs=1, expert=True, width=132,
                           oneline=False, pause=True,
                           prints=(False, False, False, False, True, True, True, True),
                           root="B:\\", wild="B:\\*.*", exceptions=(("*", "BAK"), ("TEMP", "")),
                           arc=True, bak=False, prarcname=False)
        self.assertEqual(self.read("NEW.CNF"), want)
        self.assertEqual(self.read("TEST.CNF"), configbytes())

    def test_o_reads_a_file_and_saves_back_to_it(self):
        self.write("OTHER.CNF", configbytes(width=100))
        s = self.start()
        s.expect(PROMPT)
        s.send("o")
        s.expect(CHANGES)
        s.send("yy")
        s.expect("\nRead a configuration file? N\by\n" + NAME % "TEST.CNF")
        s.send("other\r")
        s.expect("OTHER\nConfiguration initialized from file OTHER.CNF\n\nCurrent configuration")
        s.expect("  Printer is 100 columns wide with 66 lines per page\n")
        s.expect(CHANGES)
        s.send("ny")
        s.expect(NAME % "OTHER.CNF")
        s.send("\r")
        s.expect(PROMPT)
        self.quit(s)
        self.assertEqual(self.read("OTHER.CNF"), configbytes(width=100))

    def test_file_that_cannot_be_created(self):
        s = self.start()
        s.expect(PROMPT)
        s.send("o")
        s.expect(CHANGES)
        s.send("ny")
        s.expect(NAME % "TEST.CNF")
        s.send("nodir/x.cnf\r")
        s.expect(BEL + "Unable to open NODIR/X.CNF, configuration info not saved\n")
        s.expect(PROMPT)
        self.quit(s)
        self.assertEqual(self.read("TEST.CNF"), configbytes())

    def test_i_sets_the_indexing_drive(self):
        s = self.start()
        s.expect(PROMPT)
        s.send("i")
        s.expect("i\nWhich disk drive will be used for diskettes to be indexed? ")
        s.send("d")
        s.expect("d\n\nNote: this does not change the logged drive\n"
                 "(the drive used for Get/Write if not explicitly specified).\n")
        s.expect("L - \x1b[1mL\x1b[0mabel a disk on drive D\n")
        s.expect(PROMPT)
        s.send("o")
        s.expect("  Disks to be indexed will be read from drive D:\n")
        s.send("nn")
        s.expect(PROMPT)
        self.quit(s)


if __name__ == "__main__":
    main()
