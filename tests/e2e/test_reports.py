"""S, F, P, B and V on a catalogue read from real floppy images: the listings,
byte for byte, on the screen, in files and on the printer."""
import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dbbytes as db  # noqa: E402
from harness import BEL, BOLD, DORNAVIK, NORMAL, PROMPT, Case, configbytes, main  # noqa: E402
from test_scan import HIT, Scan, run  # noqa: E402

START = "@1987-03-07 14:00:09"
SORTS = ("\nAvailable sorting options (change sign for decreasing order):\n"
         "   1 - filename        6 - date and time\n"
         "   2 - extension       7 - category\n"
         "   3 - disk name       8 - comment\n"
         "   4 - subdirectory    9 - .ARC file name\n"
         "   5 - size           10 - .ARC file extension\n"
         "Enter list of desired options separated by commas, 0 for unsorted:\n")
SELECT = ("\nAvailable selection options (* and ? wildcards allowed in names):\n"
          "   1 - file name and extension   5 - date range\n"
          "   2 - subdirectory name         6 - size range\n"
          "   3 - disk name                 7 - comment\n"
          "   4 - category                  8 - exclude configured exceptions\n"
          "Enter list of desired options, 0 for all files, ENTER to abort:\n")
TARGET = "Output to printer, screen or disk (P/S/D)? "
HITKEY = "Hit any key for main menu..."
READY = "Ready printer, hit any key... "
COLUMNS = "  File name     Size     Last updated     Disk volume Subdirectory\n"


def title(page=1, kind="Directory", form_feed=False):
    """A page's first line, from the header's format."""
    width = 12 if kind == "Directory" else 15
    prefix = ("\f " if form_feed else " ").ljust(8)
    return "%sDORNAVIK %s Listing 14: 0: 9  March 7, %-*dpage %d\n" % (
        prefix, kind, width, 1987, page)


def entry(name, ext, size, date, clock, disk, where):
    """A file's line with every column on; date (m, d, yy) and clock (h, m, s)."""
    return "%-9s%-3s%8d  %2d/%2d/%2d  %2d:%02d:%02d  %-11s %s\n" % (
        (name, ext, size) + date + clock + (disk, where))


def crlf(text):
    return text.replace("\n", "\r\n").encode("latin-1")


class Reports(Scan):
    """WORK: README.TXT, COMMAND.COM, \\DOCS\\LETTER.DOC and \\DOCS\\T.ARC with two
    members; BACKUP: a newer README.TXT and an older LETTER.DOC."""

    def setUp(self):
        super().setUp()
        work = self.path("arcwork")
        os.makedirs(work)
        for n, data, stamp in (("ONE.TXT", b"one\n" * 50, "1985-05-05 05:05:04"),
                               ("TWO.DAT", bytes(range(256)), "1985-06-06 06:06:06")):
            with open(os.path.join(work, n), "wb") as f:
                f.write(data)
            run("touch", "-d", stamp, os.path.join(work, n))
        run("arc", "a", "T.ARC", "ONE.TXT", "TWO.DAT", cwd=work)
        with open(os.path.join(work, "T.ARC"), "rb") as f:
            self.arc = f.read()
        shutil.rmtree(work)
        self.image("1.img", "WORK", dirs=("DOCS",),
                   files=(("README.TXT", b"r" * 1234, "1986-09-03 09:05:58"),
                          ("COMMAND.COM", b"c" * 100, "1986-01-01 00:00:00"),
                          ("DOCS/LETTER.DOC", b"l" * 2000, "1987-01-02 03:04:06"),
                          ("DOCS/T.ARC", self.arc, "1986-02-02 12:00:00")))
        self.image("2.img", "BACKUP",
                   files=(("README.TXT", b"r" * 1234, "1986-09-04 10:00:00"),
                          ("LETTER.DOC", b"l" * 2000, "1986-12-01 00:00:00")))

    def catalogued(self, env=None, program=None, **config):
        """A session whose catalogue holds both disks."""
        full = {"TAVO_A": self.path("*.img")}
        full.update(env or {})
        s = self.start(program=program, env=full, config=configbytes(arc=True, **config),
                       faketime=START)
        s.expect(PROMPT)
        s.send("A")
        s.expect("A\n" + HIT)
        s.send(" ")
        s.expect("Volume name: WORK       \n")
        s.expect(HIT)
        s.send(" ")
        s.expect("Volume name: BACKUP     \nNo subdirectories in A:\\*.*\n" + HIT)
        s.send("x")
        s.expect(PROMPT)
        return s

    def back(self, s, text):
        """Waits for text, then the menu again."""
        s.expect(text)
        s.expect(PROMPT)

    # The lines the listings print for the catalogue above.
    README = entry("README", "TXT", 1234, (9, 3, 86), (9, 5, 58), "WORK", "Root")
    COMMAND = entry("COMMAND", "COM", 100, (1, 1, 86), (0, 0, 0), "WORK", "Root")
    LETTER = entry("LETTER", "DOC", 2000, (1, 2, 87), (3, 4, 6), "WORK", "\\DOCS")
    ONE = entry("ONE", "TXT", 200, (5, 5, 85), (5, 5, 4), "WORK", "\\DOCS[T.ARC]")
    TWO = entry("TWO", "DAT", 256, (6, 6, 85), (6, 6, 6), "WORK", "\\DOCS[T.ARC]")
    BREADME = entry("README", "TXT", 1234, (9, 4, 86), (10, 0, 0), "BACKUP", "Root")
    BLETTER = entry("LETTER", "DOC", 2000, (12, 1, 86), (0, 0, 0), "BACKUP", "Root")

    def tarc(self):
        return entry("T", "ARC", len(self.arc), (2, 2, 86), (12, 0, 0), "WORK", "\\DOCS")

    def listing(self, s, mode, sort, target, select="0", name=None, overwrite=None):
        """Runs P (with sort) or B (with the disk name) up to the listing."""
        s.send(mode)
        if mode == "P":
            s.expect("P\n" + SORTS)
        else:
            s.expect("B\nEnter name (no wildcards) of disk to check for backups: ")
        s.send(sort + "\r")
        s.expect(TARGET)
        s.send(target)
        if target.lower() == "d":
            s.expect("\nEnter disk file name: ")
            s.send(name + "\r")
            if overwrite:
                s.expect("OK to overwrite it (Y/N)?  \b")
                s.send(overwrite)
        s.expect(SELECT)
        s.send(select + "\r")


class Listings(Reports):
    def test_p_sorts_and_lists_into_a_file(self):
        s = self.catalogued()
        self.listing(s, "P", "3,4,1,2", "d", name="list.txt")
        self.back(s, "\x1b[K0\n")
        want = (title() + COLUMNS + self.BLETTER + self.BREADME + self.COMMAND + self.README +
                self.LETTER + self.ONE + self.tarc() + self.TWO)
        self.assertEqual(self.read("LIST.TXT"), crlf(want))
        # S sorts without printing; P with "0" then keeps that order.
        s.send("S")
        s.expect("S\n" + SORTS)
        s.send("-6\r")
        self.back(s, "\x1b[K-6\nSorting...\n")
        self.listing(s, "P", "0", "d", name="list.txt", overwrite="y")
        self.back(s, "\x1b[K0\n")
        want = (title() + COLUMNS + self.LETTER + self.BLETTER + self.BREADME + self.README +
                self.tarc() + self.COMMAND + self.TWO + self.ONE)
        self.assertEqual(self.read("LIST.TXT"), crlf(want))
        self.quit(s)

    def test_f_finds_a_file_on_the_screen(self):
        s = self.catalogued()
        s.send("f")
        s.expect("f\n\n" + SELECT)
        s.send("1\r")
        s.expect("Enter file selection spec: ")
        s.send("readme.*\r")
        s.expect("README.*\n" + title() + COLUMNS + self.README + self.BREADME + HITKEY)
        s.send("x")
        self.back(s, "\r\x1b[K\n")
        self.quit(s)

    def test_b_lists_what_has_no_current_backup(self):
        s = self.catalogued()
        self.listing(s, "B", "work", "D", name="nobackup.lst")
        self.back(s, "\x1b[K0\n")
        want = (title() + "        Files on WORK        without current backups\n" + COLUMNS +
                self.COMMAND + self.LETTER + self.ONE + self.tarc() + self.TWO)
        self.assertEqual(self.read("NOBACKUP.LST"), crlf(want))
        # The backup order stays for a P with "0".
        self.listing(s, "P", "0", "d", name="order.lst")
        self.back(s, "\x1b[K0\n")
        want = (title() + COLUMNS + self.COMMAND + self.LETTER + self.BLETTER + self.ONE +
                self.README + self.BREADME + self.tarc() + self.TWO)
        self.assertEqual(self.read("ORDER.LST"), crlf(want))
        self.quit(s)

    def test_v_lists_the_disks(self):
        s = self.catalogued()
        s.send("V")
        s.expect("V\nEnter " + BOLD + "0" + NORMAL + " to sort by volume name, " + BOLD + "1" +
                 NORMAL + " by free space ")
        s.send("0")
        s.expect("0\nPrinter, screen or disk output (P/S/D)? ")
        s.send("d")
        s.expect("d\n\nEnter disk file name: ")
        s.send("b:vols\r")
        self.back(s, "\x1b[KB:VOLS\n")
        # A 160K floppy: 313 clusters of 512 bytes; the free ones as mtools counts them.
        free = {}
        for img, label in (("1.img", "WORK"), ("2.img", "BACKUP")):
            out = run("mdir", "-i", self.path(img), "::").decode()
            digits = re.search(r"([\d ,.]+) bytes free", out).group(1)
            free[label] = int(re.sub(r"\D", "", digits))
        line = "%11s%11d%13d%9d%9d%6d/%2d/%2d      %c\n"
        want = (title(kind="Volume") +
                "  Volume     bytes free   bytes total   files   subdirs   indexed   bootable\n" +
                line % ("BACKUP     ", free["BACKUP"], 313 * 512, 2, 0, 3, 7, 87, "N") +
                line % ("WORK       ", free["WORK"], 313 * 512, 6, 1, 3, 7, 87, "Y"))
        self.assertEqual(self.read("VOLS"), crlf(want))
        self.quit(s)

    def start(self, env=None, **kw):
        # b: is the test folder, so a listing can be named with a drive.
        return super().start(env=dict(env or {}, TAVO_B=self.dir), **kw)


class Printer(Reports):
    def test_tavoprn_gets_the_pages_one_listing_after_another(self):
        s = self.catalogued(env={"TAVOPRN": self.path("paper")})
        for _ in range(2):
            self.listing(s, "P", "1,2", "p", select="2")
            s.expect("Enter subdirectory name (with leading \\): ")
            s.send("\\docs\r")
            s.expect(READY)
            s.send(" ")
            s.expect(PROMPT)
        page = title() + COLUMNS + self.LETTER + self.ONE + self.tarc() + self.TWO
        self.assertEqual(self.read("paper"), crlf(page + page))
        self.quit(s)

    def test_no_printer_at_all(self):
        # No TAVOPRN and no lp to start: the listing stops before the selection.
        s = self.catalogued(env={"PATH": self.path("empty")})
        s.send("P")
        s.expect(SORTS)
        s.send("0\r")
        s.expect(TARGET)
        s.send("p")
        self.back(s, "p\n" + BEL + "Unable to open PRN: for output\n")
        self.quit(s)

    def test_break_asks_and_stops_the_listing(self):
        s = self.catalogued(env={"TAVOPRN": self.path("paper")})
        self.listing(s, "P", "1,2", "p")
        s.expect(READY)
        s.send(" \x03")
        s.expect("^C\nAbort printing (Y/N)?  \b")
        s.send("\r")
        s.expect("\nY or N answer required:  \b")
        s.send("y")
        self.back(s, "y\n")
        self.assertEqual(self.read("paper"), crlf(title() + COLUMNS))
        self.quit(s)


class Targets(Reports):
    """Listing names that stand for something other than a plain file."""

    def typed(self, s, name):
        s.send("P")
        s.expect("P\n" + SORTS)
        s.send("3,4,1,2\r")
        s.expect(TARGET)
        s.send("d")
        s.expect("\nEnter disk file name: ")
        s.send(name + "\r")

    def test_a_fifo_typed_in_any_case_is_written_to_not_shadowed(self):
        os.mkfifo(self.path("fifo"))
        s = self.catalogued()
        reader = os.open(self.path("fifo"), os.O_RDONLY | os.O_NONBLOCK)
        try:
            self.typed(s, "fifo")
            s.expect(SELECT)
            s.send("0\r")
            self.back(s, "\x1b[K0\n")
            got = os.read(reader, 65536)
        finally:
            os.close(reader)
        want = (title() + COLUMNS + self.BLETTER + self.BREADME + self.COMMAND + self.README +
                self.LETTER + self.ONE + self.tarc() + self.TWO)
        self.assertEqual(got, crlf(want))
        # Nobody reads it now: refused at once, not waited for.
        self.typed(s, "FIFO")
        self.back(s, "\x1b[KFIFO\n\n" + BEL + "Unable to open FIFO for output\n")
        self.assertEqual([n for n in os.listdir(self.dir) if n.lower() == "fifo"], ["fifo"])
        self.quit(s)

    def test_wildcards_in_a_listing_name_are_refused(self):
        s = self.catalogued()
        for name in ("a*.lst", "list?.txt"):
            self.typed(s, name)
            self.back(s, "\n" + BEL + "Unable to open %s for output\n" % name.upper())
        self.assertEqual([n for n in os.listdir(self.dir) if "*" in n or "?" in n], [])
        self.quit(s)


class Stalled(Case):
    """A printer FIFO that holds one page and whose reader stops reading."""

    def setUp(self):
        super().setUp()
        self.write("DORNAVIK.DIR", db.many(900))
        os.mkfifo(self.path("paper"))
        self.reader = os.open(self.path("paper"), os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, self.reader)
        fcntl.fcntl(self.reader, 1031, 4096)  # F_SETPIPE_SZ: the smallest pipe there is

    def loaded(self, env):
        s = self.start(env=env)
        s.expect(PROMPT)
        self.load(s)
        return s

    def toprinter(self, s):
        s.send("P")
        s.expect(SORTS)
        s.send("0\r")
        s.expect(TARGET)
        s.send("p")

    def printing(self, s, select="0", spec=None):
        self.toprinter(s)
        s.expect(SELECT)
        s.send(select + "\r")
        if spec:
            s.expect("Enter file selection spec: ")
            s.send(spec + "\r")
        s.expect(READY)
        s.send(" ")
        time.sleep(0.3)  # into the wait for the printer

    def broken_off(self, s):
        """Ctrl-C and Yes: the rest is dropped and the menu is back, no error."""
        s.send("\x03")
        s.expect("^C\nAbort printing (Y/N)?  \b")
        s.send("y")
        s.expect("y\n")
        s.expect(PROMPT)
        self.assertNotIn(b"Output error", s.seen)
        self.quit(s)

    def drain(self):
        """Reads the FIFO in the background until the returned stop() is called;
        stop() gives what was read."""
        got, done = [], threading.Event()

        def read():
            while True:
                try:
                    chunk = os.read(self.reader, 65536)
                except BlockingIOError:
                    chunk = b""
                got.append(chunk)
                if not chunk:  # empty now; the listing is over once stop() says so
                    if done.is_set():
                        return
                    time.sleep(0.01)

        t = threading.Thread(target=read)
        t.start()

        def stop():
            done.set()
            t.join()
            return b"".join(got)
        return stop

    def test_a_fifo_nobody_reads_is_no_printer(self):
        os.mkfifo(self.path("nobody"))
        s = self.loaded({"TAVOPRN": self.path("nobody")})
        self.toprinter(s)
        s.expect("p\n" + BEL + "Unable to open PRN: for output\n")
        s.expect(PROMPT)
        self.quit(s)

    def test_break_while_the_printer_takes_nothing(self):
        s = self.loaded({"TAVOPRN": self.path("paper")})
        self.printing(s)
        s.send("\x03")
        s.expect("^C\nAbort printing (Y/N)?  \b")
        s.send("n")
        s.expect("n\n")
        # Going on: the reader reads again, and nothing was lost on the way.
        stop = self.drain()
        s.expect(PROMPT)
        paper = stop()
        self.assertEqual(paper.count(b"DAT  "), 900)
        self.assertTrue(paper.endswith(b"F0899    DAT    1234   3/14/85  12:30:14  BIG"
                                       b"         Root\r\n"))
        # Broken off: the rest is dropped and the menu is back.
        self.printing(s)
        self.broken_off(s)

    def fill(self):
        """Fills the pipe before the listing starts: its lines wait at the close."""
        writer = os.open(self.path("paper"), os.O_WRONLY | os.O_NONBLOCK)
        try:
            while True:
                os.write(writer, b"x" * 4096)
        except BlockingIOError:
            pass
        os.close(writer)

    def test_break_while_the_end_of_a_listing_waits(self):
        self.fill()
        s = self.loaded({"TAVOPRN": self.path("paper")})
        self.printing(s, select="1", spec="f0001.dat")
        self.broken_off(s)

    def test_the_volume_listing_takes_enter_for_yes_while_its_end_waits(self):
        self.fill()
        s = self.loaded({"TAVOPRN": self.path("paper")})
        s.send("V")
        s.expect(" by free space ")
        s.send("0")
        s.expect("0\nPrinter, screen or disk output (P/S/D)? ")
        s.send("p")
        s.expect("p\n" + READY)
        s.send(" ")
        time.sleep(0.3)  # into the wait for the printer
        s.send("\x03")
        s.expect("^C\nAbort printing (Y/N)? Y\b")
        s.send("\r")
        s.expect("\r\n")
        s.expect(PROMPT)
        self.assertNotIn(b"answer required", s.seen)
        self.quit(s)


class Ended(Case):
    def test_a_signal_during_a_listing_leaves_the_old_file_and_nothing_beside_it(self):
        self.write("DORNAVIK.DIR", db.many(3))
        self.write("OLD.LST", b"the old listing")
        s = self.start()
        s.expect(PROMPT)
        self.load(s)
        s.send("P")
        s.expect(SORTS)
        s.send("0\r")
        s.expect(TARGET)
        s.send("d")
        s.expect("\nEnter disk file name: ")
        s.send("old.lst\r")
        s.expect("File OLD.LST already exists, OK to overwrite it (Y/N)? ")
        s.send("y")
        s.expect(SELECT)  # the listing's file is open from here on
        s.child.kill(signal.SIGTERM)
        status, rest = s.wait()
        self.assertEqual(status, 1)
        self.assertIn(b"dornavik: SIGTERM has ended the run.", rest)
        self.assertEqual(sorted(os.listdir(self.dir)), ["DORNAVIK.DIR", "OLD.LST", "TEST.CNF"])
        self.assertEqual(self.read("OLD.LST"), b"the old listing")


# A queue whose device is a file. CUPS writes to a file only through a filter,
# so the model is a pass-through: gziptoany hands on the bytes as they come.
PASS_PPD = """*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PASS.PPD"
*Manufacturer: "dornavik tests"
*Product: "(Pass-through)"
*ModelName: "Pass-through"
*ShortNickName: "Pass-through"
*NickName: "Pass-through"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter: "text/plain 0 gziptoany"
*cupsFilter: "application/octet-stream 0 gziptoany"
*cupsFilter: "application/vnd.cups-raw 0 gziptoany"
*OpenUI *PageSize: PickOne
*DefaultPageSize: A4
*PageSize A4: ""
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4: "595 842"
"""
CUPSD_CONF = """LogLevel warn
Listen %(dir)s/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
"""
CUPS_FILES_CONF = """FileDevice Yes
ServerRoot %(dir)s/root
RequestRoot %(dir)s/spool
CacheDir %(dir)s/cache
StateDir %(dir)s/state
TempDir %(dir)s/tmp
Printcap %(dir)s/printcap
ErrorLog %(dir)s/error_log
AccessLog %(dir)s/access_log
PageLog %(dir)s/page_log
"""
SBIN = "/usr/sbin:/usr/bin:/sbin:/bin"


class Interrupt(Reports):
    def test_sigint_asks_before_the_next_entry(self):
        # SIGINT while the printer pause waits: the flag stays, the listing asks.
        s = self.catalogued(env={"TAVOPRN": self.path("paper")})
        self.listing(s, "P", "1,2", "p", select="1")
        s.expect("Enter file selection spec: ")
        s.send("*.txt\r")
        s.expect(READY)
        s.child.kill(signal.SIGINT)
        time.sleep(0.3)
        s.send(" ")
        s.expect("\r\x1b[KAbort printing (Y/N)?  \b")
        s.send("n")
        self.back(s, "n\n")
        self.assertEqual(self.read("paper"),
                         crlf(title() + COLUMNS + self.ONE + self.README + self.BREADME))
        self.quit(s)


class Spooler(Reports):
    """A print spooler of its own: cupsd with its configuration in a folder of the
    test, one queue printing into a file, stopped at the end."""

    def setUp(self):
        super().setUp()
        for tool in ("cupsd", "lpadmin", "lp"):
            self.assertTrue(shutil.which(tool, path=SBIN),
                            tool + " is not installed (tools/test installs cups and cups-bsd)")
        self.cups = tempfile.mkdtemp(prefix="dornavik-cups-")
        os.chmod(self.cups, 0o755)  # the filters run as the lp user
        for d in ("root", "spool", "cache", "state", "tmp"):
            os.mkdir(os.path.join(self.cups, d))
        files = {"root/cupsd.conf": CUPSD_CONF, "root/cups-files.conf": CUPS_FILES_CONF,
                 "pass.ppd": PASS_PPD}
        for name, text in files.items():
            with open(os.path.join(self.cups, name), "w") as f:
                f.write(text % {"dir": self.cups} if "%(dir)s" in text else text)
        self.socket = os.path.join(self.cups, "cups.sock")
        self.cupsd = subprocess.Popen(
            [shutil.which("cupsd", path=SBIN), "-f", "-c", self.cups + "/root/cupsd.conf",
             "-s", self.cups + "/root/cups-files.conf"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stopcupsd)
        for _ in range(100):
            if os.path.exists(self.socket):
                break
            time.sleep(0.1)
        self.paper = os.path.join(self.cups, "paper")
        subprocess.run([shutil.which("lpadmin", path=SBIN), "-p", "Q", "-v", "file:" + self.paper,
                        "-E", "-P", os.path.join(self.cups, "pass.ppd")],
                       env=dict(os.environ, CUPS_SERVER=self.socket), check=True,
                       capture_output=True)

    def stopcupsd(self):
        self.cupsd.terminate()
        try:
            self.cupsd.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.cupsd.kill()
            self.cupsd.wait()
        shutil.rmtree(self.cups, ignore_errors=True)

    def test_lp_prints_the_listing_through_cups(self):
        env = {"CUPS_SERVER": self.socket, "PRINTER": "Q", "PATH": SBIN}
        s = self.catalogued(env=env)
        self.listing(s, "P", "1,2", "p", select="3")
        s.expect("Enter disk name: ")
        s.send("backup\r")
        s.expect(READY)
        s.send(" ")
        self.back(s, "\r\x1b[K")
        want = crlf(title() + COLUMNS + self.BLETTER + self.BREADME)
        for _ in range(100):  # the job goes through the spooler on its own time
            if os.path.exists(self.paper) and os.path.getsize(self.paper) >= len(want):
                break
            time.sleep(0.1)
        with open(self.paper, "rb") as f:
            self.assertEqual(f.read(), want)
        # A selection given up sends no job at all, so the spooler says nothing.
        self.listing(s, "P", "0", "p", select="")
        self.back(s, "\n")
        time.sleep(1)
        self.assertNotIn(b"lp:", s.seen)
        self.quit(s)


class FailingSpooler(Reports):
    def test_lp_that_fails_is_told_with_its_message_and_status(self):
        os.mkdir(self.path("bin"))
        with open(self.path("bin/lp"), "w") as f:
            f.write("#!/bin/sh\necho 'lp: Error - no default destination available.' >&2\n"
                    "exit 1\n")
        os.chmod(self.path("bin/lp"), 0o755)
        s = self.catalogued(env={"PATH": self.path("bin") + ":/usr/bin:/bin"})
        self.listing(s, "P", "1", "p")
        s.expect(READY)
        s.send(" ")
        self.back(s, "\r\x1b[K" + BEL + "Print spooler lp failed (exit status 1): "
                  "lp: Error - no default destination available.\n")
        self.assertNotIn(b"Output error", s.seen)
        self.quit(s)


class FullDisk(Reports):
    def test_a_listing_that_does_not_fit_leaves_nothing(self):
        self.write("OLD.LST", b"the old listing")
        # One block of 512 bytes at most for any file this run writes.
        s = self.catalogued(program="/bin/sh -c 'ulimit -f 1; exec %s'" % DORNAVIK)
        self.listing(s, "P", "1", "d", name="old.lst", overwrite="y")
        self.back(s, "\x1b[K0\n" + BEL + "Output error (full disk?)\n")
        self.listing(s, "P", "1", "d", name="new.lst")
        self.back(s, "\x1b[K0\n" + BEL + "Output error (full disk?)\n")
        self.assertEqual(self.read("OLD.LST"), b"the old listing")
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if "LST" in n), ["OLD.LST"])
        self.quit(s)


if __name__ == "__main__":
    main()
