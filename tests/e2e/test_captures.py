"""Flux and bitstream captures (SCP, KryoFlux streams, HFE, 86F) in drive A:
catalogued like the raw disk they were made from by the tests' own writer."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import BEL, PROMPT, Case, configbytes, main  # noqa: E402
import test_images  # noqa: E402

FLUXMAKE = os.path.abspath(os.environ.get("FLUXMAKE", "build/tests/fluxmake"))
DD = ("sectors=9", "rate=250", "gap3=80")
# Each capture: its name, format and what goes wrong in it. A damaged or weak
# revolution always has a sound one beside it; the index falls inside a sector.
CAPTURES = (
    ("DISK.SCP", "scp", ("revs=2", "index=30000", "garble=0,1,8,0", "weak=10,0,5,1")),
    ("DISK.HFE", "hfe3", ()),
    ("DISK.86F", "86f", ()),
    ("MIXED.SCP", "scp", ("gap3=40", "fmsector=0,0,1", "fmsector=5,1,4")),
    ("KF", "kryoflux", ("revs=3", "index=5000", "seed=3", "garble=2,0,7,1")),
)


class Captures(Case):
    setUp = test_images.Images.setUp
    catalogue = test_images.Images.catalogue

    def capture(self, fmt, raw, out, *options):
        subprocess.run([FLUXMAKE, fmt, self.path(raw), self.path(out), *DD, *options],
                       check=True)
        return self.path(out)

    def test_every_capture_catalogues_to_the_same_database(self):
        want, shown = self.catalogue(self.path("raw.img"), "RAW.DIR")
        for name, fmt, options in CAPTURES:
            path = self.capture(fmt, "raw.img", name, *options)
            got, seen = self.catalogue(path, name.replace(".", "") + ".DIR")
            self.assertEqual(seen, shown, name)
            self.assertEqual(got, want, name)
        # The streams by a glob are one disk too.
        got, seen = self.catalogue(os.path.join(self.path("KF"), "track*.raw"), "GLOB.DIR")
        self.assertEqual(seen, shown.replace(self.path("raw.img"), self.path("KF")))
        self.assertEqual(got, want)

    def test_a_360k_disk_read_at_300_kbits_in_a_12m_drive(self):
        img = self.path("360.img")
        test_images.run("mformat", "-C", "-f", "360", "-v", "WIDE", "-i", img, "::")
        test_images.run("mcopy", "-m", "-i", img, self.path("work/PACK.ARC"), "::")
        want, shown = self.catalogue(img, "RAW.DIR")
        path = self.capture("scp", "360.img", "WIDE.SCP", "cyls=40", "rate=300", "rpm=360",
                            "doubled")
        got, seen = self.catalogue(path, "WIDE.DIR")
        self.assertEqual((got, seen), (want, shown))

    def test_a_folder_sector_lost_in_every_copy_ends_that_folder(self):
        raw = self.read("raw.img")
        games = next(n for n in range(1, len(raw) // 512)
                     if raw[n * 512:n * 512 + 12] == b".          \x10")
        track, sector = divmod(games, 9)
        lost = "%d,%d,%d" % (track // 2, track % 2, sector + 1)
        path = self.capture("scp", "raw.img", "HOLE.SCP", "garble=%s,0,1" % lost)
        s = self.start(env={"TAVO_A": path}, config=configbytes(arc=True))
        s.expect(PROMPT)
        s.send("A")
        s.expect(test_images.HIT)
        s.send(" ")
        s.expect("Drive A: %s: the SCP image: sector %d is missing and read as bad\n"
                 % (path, games))
        s.expect("Drive A: %s: the image is cut short inside \\GAMES\n" % path)
        s.expect("A:\\DOCS\\*.*")  # the next folder is still read
        s.expect(test_images.HIT)
        s.send("\r")
        s.expect(PROMPT)
        self.quit(s, warn=True)

    def test_l_shows_the_label_and_writes_nothing(self):
        for name, fmt, options in (CAPTURES[0], CAPTURES[4]):
            path = self.capture(fmt, "raw.img", name, *options)
            s = self.start(env={"TAVO_A": path}, config=configbytes(arc=True))
            s.expect(PROMPT)
            s.send("L")
            s.expect("L\n\nVolume name: ARCHIVE86  \nEnter desired volume name: ")
            s.send("new\r")
            s.expect("NEW\nDrive A: " + path + " is read-only\n" + BEL +
                     "Unable to change volume name\n")
            s.expect(PROMPT)
            self.quit(s)


if __name__ == "__main__":
    main()
