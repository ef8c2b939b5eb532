"""ImageDisk, TeleDisk, CopyQM, CFI, DMK, MSA and D88 images, and an Atari .ST, in drive A:
catalogued like the raw disk."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import BEL, PROMPT, Case, configbytes, main  # noqa: E402

HIT = "\nHit SPACE bar to read next disk, any other key if done: "
TOOLS = ("mformat", "mcopy", "mmd", "mattrib", "arc", "dsktrans", "dsk2dmk", "hmsa")
# dsktrans's output types and the names the images get.
FORMATS = (("imd", "DISK.IMD"), ("tele", "DISK.TD0"), ("copyqm", "DISK.CQM"),
           ("cfi", "DISK.CFI"))
# Read-only images made by other tools (dsk2dmk, hmsa) or written here (D88).
CONTAINERS = ("DISK.DMK", "DISK.MSA", "DISK.D88")


def d88(raw, heads=2, per_track=9):
    """A 2DD D88 image of a raw disk of 512-byte sectors, as its public description has it."""
    track = per_track * 512
    body = b""
    offsets = []
    for t in range(len(raw) // track):
        offsets.append(0x2B0 + len(body))
        for s in range(per_track):
            data = raw[t * track + s * 512:t * track + (s + 1) * 512]
            body += bytes([t // heads, t % heads, s + 1, 2]) + per_track.to_bytes(2, "little")
            body += bytes(8) + len(data).to_bytes(2, "little") + data
    head = b"DORNAVIK".ljust(0x1B, b"\0") + b"\x10" + (0x2B0 + len(body)).to_bytes(4, "little")
    table = b"".join(o.to_bytes(4, "little") for o in offsets)
    return (head + table).ljust(0x2B0, b"\0") + body


def atari(raw):
    """The raw disk with an Atari boot sector: no jump, no 55AAh, 0 reserved sectors, media 0."""
    img = bytearray(raw)
    img[0:3] = bytes(3)
    img[510:512] = bytes(2)
    img[14:16] = bytes(2)
    img[21] = 0
    per_fat = int.from_bytes(img[22:24], "little")
    for f in range(img[16]):
        img[512 + f * per_fat * 512] = 0
    return bytes(img)


def run(*args, cwd=None):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", TZ="UTC")
    return subprocess.run(args, cwd=cwd, env=env, check=True, capture_output=True).stdout


def shown(text):
    """text as the terminal receives it."""
    return text.encode("latin-1").replace(b"\n", b"\r\n")


class Images(Case):
    def setUp(self):
        Case.setUp(self)  # also the setUp of test_captures.Captures
        for t in TOOLS:
            self.assertTrue(shutil.which(t), t + " is not installed (tools/test installs it)")
        work = self.path("work")
        os.makedirs(work)
        with open(os.path.join(work, "ONE.TXT"), "wb") as f:
            f.write(b"one line\r\n" * 200)
        with open(os.path.join(work, "TWO.DAT"), "wb") as f:
            f.write(bytes(range(256)) * 8)
        run("arc", "a", "PACK.ARC", "ONE.TXT", "TWO.DAT", cwd=work)
        img = self.path("raw.img")
        run("mformat", "-C", "-f", "720", "-v", "ARCHIVE86", "-i", img, "::")
        run("mmd", "-i", img, "::GAMES", "::GAMES/OLD", "::DOCS")
        for name, date, dest in (("ONE.TXT", "1986-03-04 05:06:08", "::ONE.TXT"),
                                 ("PACK.ARC", "1987-11-12 13:14:16", "::GAMES/PACK.ARC"),
                                 ("TWO.DAT", "1990-12-31 23:59:58", "::GAMES/OLD/TWO.DAT"),
                                 ("ONE.TXT", "1989-06-07 08:09:10", "::DOCS/README.DOC")):
            host = os.path.join(work, name)
            run("touch", "-d", date, host)
            run("mcopy", "-m", "-i", img, host, dest)
        run("mattrib", "-i", img, "+h", "+s", "::DOCS/README.DOC")
        run("mattrib", "-i", img, "+r", "::ONE.TXT")
        for otype, name in FORMATS:
            run("dsktrans", "-otype", otype, img, self.path(name))
        run("dsk2dmk", img, self.path("DISK.DMK"))
        shutil.copy(img, self.path("disk.st"))
        subprocess.run(("hmsa", "disk.st"), cwd=self.path(""), capture_output=True)  # exits 1
        os.rename(self.path("disk.msa"), self.path("DISK.MSA"))
        with open(img, "rb") as f:
            raw = f.read()
        self.write("DISK.D88", d88(raw))
        self.write("ATARI.ST", atari(raw))

    def catalogue(self, image, db):
        """A, SPACE and W with the image in drive A; the database bytes and what A printed."""
        s = self.start(env={"TAVO_A": image}, config=configbytes(arc=True),
                       faketime="2026-06-01 12:00:00")
        s.expect(PROMPT)
        s.send("A")
        s.expect("A\n" + HIT)
        s.send(" ")
        s.expect(HIT)
        shown = s.child.before
        s.send("\r")
        s.expect(PROMPT)
        s.send("w")
        s.expect("Name of output file (default DORNAVIK.DIR): ")
        s.send(db + "\r")
        s.expect(PROMPT)
        s.send("q")
        s.expect("Return to DOS (Y/N)? ")
        s.send("y")
        status, _ = s.wait()
        self.assertEqual(status, 0)
        return self.read(db), shown.decode("latin-1")

    def test_every_format_catalogues_to_the_same_database(self):
        want, shown = self.catalogue(self.path("raw.img"), "RAW.DIR")
        self.assertIn("Volume name: ARCHIVE86  ", shown)
        self.assertEqual(want.count(b"TWO\x00\x00\x00\x00\x00\x00DAT"), 2)  # one an .ARC member
        for name in [n for _, n in FORMATS] + list(CONTAINERS) + ["ATARI.ST"]:
            got, seen = self.catalogue(self.path(name), name.replace(".", "") + ".DIR")
            self.assertEqual(seen, shown, name)
            self.assertEqual(got, want, name)

    def test_l_shows_the_label_and_writes_nothing(self):
        for name in [n for _, n in FORMATS] + list(CONTAINERS):
            before = self.read(name)
            s = self.start(env={"TAVO_A": self.path(name)}, config=configbytes(arc=True))
            s.expect(PROMPT)
            s.send("L")
            s.expect("L\n\nVolume name: ARCHIVE86  \nEnter desired volume name: ")
            s.send("new\r")
            s.expect("NEW\nDrive A: " + self.path(name) + " is read-only\n" + BEL +
                     "Unable to change volume name\n")
            s.expect(PROMPT)
            self.quit(s)
            self.assertEqual(self.read(name), before, name)

    def adding(self, name, image):
        """dornavik with image as drive A, after A and the first SPACE."""
        self.write(name, image)
        s = self.start(env={"TAVO_A": self.path(name)}, config=configbytes(arc=True))
        s.expect(PROMPT)
        s.send("A")
        s.expect(HIT)
        s.send(" ")
        return s

    def test_a_missing_sector_is_named_once_and_the_walk_goes_on(self):
        raw = self.read("raw.img")
        # The first folder made (GAMES) starts at the first sector holding a "." entry.
        games = next(n for n in range(1, len(raw) // 512)
                     if raw[n * 512:n * 512 + 12] == b".          \x10")
        imd = b"IMD 1.18: hand-made\r\n\x1a"
        for track in range(len(raw) // (9 * 512)):
            imd += bytes([5, track // 2, track % 2, 9, 2]) + bytes(range(1, 10))
            for s in range(9):
                n = track * 9 + s
                data = raw[n * 512:(n + 1) * 512]
                imd += b"\x00" if n == games else b"\x01" + data
        s = self.adding("HOLE.IMD", imd)
        note = ("Drive A: %s: the ImageDisk image: sector %d is missing and read as bad\n"
                % (self.path("HOLE.IMD"), games))
        s.expect(note)
        self.assertIn(shown(HIT + "\n" + note), s.seen)  # on a line of its own
        s.expect("Drive A: %s: the image is cut short inside \\GAMES\n" % self.path("HOLE.IMD"))
        s.expect("A:\\DOCS\\*.*")  # the next folder is still read
        s.expect(HIT)
        s.send("\r")
        s.expect(PROMPT)
        self.quit(s, warn=True)

    def test_a_sector_failing_its_crc_in_a_dmk_is_a_bad_sector(self):
        raw = self.read("raw.img")
        games = next(n for n in range(1, len(raw) // 512)
                     if raw[n * 512:n * 512 + 12] == b".          \x10")
        dmk = bytearray(self.read("DISK.DMK"))
        at = dmk.find(b"\xfb" + raw[games * 512:(games + 1) * 512])
        self.assertGreater(at, 0)
        dmk[at + 100] ^= 0xFF  # the data no longer agree with their CRC
        s = self.adding("CRC.DMK", bytes(dmk))
        path = self.path("CRC.DMK")
        note = "Drive A: %s: the DMK image holds 1 sector whose data fail their CRC\n" % path
        s.expect(note)
        self.assertIn(shown(HIT + "\n" + note), s.seen)  # on a line of its own
        s.expect("Drive A: %s: the DMK image: sector %d is missing and read as bad\n"
                 % (path, games))
        s.expect("Drive A: %s: the image is cut short inside \\GAMES\n" % path)
        s.expect("A:\\DOCS\\*.*")  # the next folder is still read
        s.expect(HIT)
        s.send("\r")
        s.expect(PROMPT)
        self.quit(s, warn=True)

    def test_an_imagedisk_file_past_any_floppy_says_so_once(self):
        imd = b"IMD 1.18: hand-made\r\n\x1a"
        for track in range(40):  # 255 packed sectors of 8 KB a track: 80 MB
            imd += bytes([5, track // 2, track % 2, 255, 6]) + bytes(range(1, 256))
            imd += b"\x02\x00" * 255
        s = self.adding("BIG.IMD", imd)
        note = ("Drive A: %s: the ImageDisk image describes a disk larger than any floppy; "
                "the rest is not read\n" % self.path("BIG.IMD"))
        s.expect(note)
        s.expect("Retry (Y/N)? ")
        self.assertIn(shown(HIT + "\n" + note), s.seen)
        self.assertEqual(s.seen.count(shown(note)), 1)
        s.send("n")
        s.expect(PROMPT)
        self.quit(s)


if __name__ == "__main__":
    main()
