"""dornavik-shelf add on images made with mkfs.fat and mtools, preservation images, folders and
a loop device: every file and member against mdir and the archive tools, every hash against
sha1sum and md5sum of what mcopy extracts; bad input; a run killed with SIGKILL."""
import hashlib
import os
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import time
import unittest
import zlib

SHELF = os.environ.get("DORNAVIK_SHELF_PROGRAM", "dornavik-shelf")
ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", TZ="UTC")
ENV.pop("DORNAVIK_SHELF", None)


def sh(*args, cwd=None, stdin=None):
    return subprocess.run(args, cwd=cwd, env=ENV, check=True, capture_output=True,
                          input=stdin).stdout


def tool(name, path):
    """The hex digest sha1sum or md5sum prints for a file."""
    return sh(name, path).split()[0].decode()


def add(shelf, *args, env=None):
    e = dict(ENV, **(env or {}))
    p = subprocess.run([SHELF, "--shelf", shelf, "add", *args], env=e, capture_output=True,
                       text=True)
    return p.returncode, p.stdout, p.stderr


def rows(shelf, sql, *params):
    with sqlite3.connect(shelf) as c:
        return c.execute(sql, params).fetchall()


FILES = """SELECT d.image, r.path, f.name, f.member, f.size, f.stamp, f.attr, f.crc32,
                  hex(f.md5), hex(f.sha1), f.complete, f.description, f.crc16, f.archive
           FROM file f JOIN dir r ON r.id = f.dir JOIN disk d ON d.id = r.disk"""


# Archives whose members may be packed by a method only their own tools unpack.
PACKED = {"OLD.ARC", "PACK.LZH"}


def crc16(data):
    c = 0
    for b in data:
        c ^= b
        for _ in range(8):
            c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
    return c


def dospath(path, name):
    return path + "\\" + name


def stamp(date, clock):
    y, mo, d = (int(x) for x in date.split("-"))
    h, mi, s = (int(x) for x in clock.split(":"))
    return ((y - 1980) << 9 | mo << 5 | d) << 16 | (h << 11 | mi << 5 | s // 2)


class Work(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="shelf-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write(self, name, data, date="1991-02-03 04:05:06"):
        p = self.path("src", name)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data)
        sh("touch", "-d", date, p)
        return p


class Disks(Work):
    """One image with folders, hidden and read-only files, descriptions and archives."""

    def build(self):
        img = self.path("disk.img")
        sh("mkfs.fat", "-C", "-n", "SHELFTEST", img, "1440")
        sh("mmd", "-i", img, "::UTIL", "::UTIL/DEEP", "::DOCS")
        data = bytes((i * 7 + i // 251) & 0xFF for i in range(40000))
        put = [("README.TXT", b"read me first\r\n" * 20, "1986-03-04 05:06:08", "::README.TXT"),
               ("DATA.BIN", data, "1990-12-31 23:59:58", "::UTIL/DEEP/DATA.BIN"),
               ("SECRET.SYS", b"hidden system file", "1988-01-01 00:00:00", "::SECRET.SYS"),
               ("DESCRIPT.ION", b'README.TXT The first thing to read\r\n"SECRET.SYS" kept away\r\n',
                "1992-01-01 10:00:00", "::DESCRIPT.ION"),
               ("FILE_ID.DIZ", b"SHELF TEST DISK\r\nfor the tests\r\n", "1992-01-01 10:00:00",
                "::FILE_ID.DIZ"),
               ("FILES.BBS", b"DATA.BIN  numbers in a row\r\n          and more of them\r\n"
                             b"| a third line\r\nNOTHERE.TXT not on the disk\r\n",
                "1992-01-01 10:00:00", "::UTIL/DEEP/FILES.BBS")]
        for name, body, date, dest in put:
            host = self.write(name, body, date)
            sh("mcopy", "-m", "-i", img, host, dest)
        # Archives: a ZIP stored and deflated, an ARJ, an ARC.
        pack = self.path("pack")
        os.makedirs(pack)
        for name, body in (("A.TXT", b"alpha " * 500), ("B.DAT", data[:9000]),
                           ("FILE_ID.DIZ", b"the archive's own words\r\n")):
            with open(os.path.join(pack, name), "wb") as f:
                f.write(body)
        sh("zip", "-q", "-X", "../MIX.ZIP", "A.TXT", "FILE_ID.DIZ", cwd=pack)
        sh("zip", "-q", "-X", "-0", "../MIX.ZIP", "B.DAT", cwd=pack)
        sh("arj", "a", "-m0", "../PLAIN.ARJ", "A.TXT", "B.DAT", cwd=pack)
        sh("arc", "a", "../OLD.ARC", "A.TXT", "B.DAT", cwd=pack)
        sh("lha", "a1z", "../ONE.LZH", "A.TXT", cwd=pack)
        sh("lha", "a1", "../PACK.LZH", "A.TXT", "B.DAT", cwd=pack)
        with open(self.path("BAD.ZIP"), "wb") as f:
            f.write(b"no archive at all\r\n" * 10)
        for name in ("MIX.ZIP", "PLAIN.ARJ", "OLD.ARC", "ONE.LZH", "PACK.LZH", "BAD.ZIP"):
            sh("mcopy", "-i", img, self.path(name), "::UTIL/" + name)
        sh("mattrib", "-i", img, "+h", "+s", "::SECRET.SYS")
        sh("mattrib", "-i", img, "+r", "::README.TXT")
        return img

    def mdir(self, img):
        """Every file mdir lists: DOS path -> (size, attributes), from mdir -/ -a -b and mattrib."""
        attrs = {}
        for line in sh("mattrib", "-i", img, "-/", "::").decode().splitlines():
            cut = line.index("::/")
            attrs[line[cut + 2:]] = line[:cut]
        return {p[2:].replace("/", "\\"): attrs[p[2:]]
                for p in sh("mdir", "-/", "-a", "-b", "-i", img, "::").decode().split()
                if not p.endswith("/")}

    def test_every_file_and_member(self):
        img = self.build()
        shelf = self.path("s.db")
        code, out, err = add(shelf, img)
        # What was wrong is kept on the shelf, and the first of it said.
        self.assertEqual((code, err), (0, "dornavik-shelf: %s is damaged: A:\\UTIL\\BAD.ZIP is not a "
                                          "ZIP file\n" % img), out)
        self.assertEqual(rows(shelf, "SELECT damage FROM disk"),
                         [("A:\\UTIL\\BAD.ZIP is not a ZIP file",)])
        self.assertRegex(out, r"^1 disks added \(\d+ files, [0-9.]+ MB\), 0 already on the shelf, "
                              r"0 other files skipped, 0 failed, [0-9.]+ s\n$")
        (disk,) = rows(shelf, "SELECT image, hex(image_sha1), format, label, description, total,"
                              " free FROM disk")
        self.assertEqual(disk[:5], (img, tool("sha1sum", img).upper(), "raw", "SHELFTEST",
                                    "SHELF TEST DISK\nfor the tests"))
        self.assertEqual(disk[5], 1457664)
        got = {dospath(r[1], r[2]): r for r in rows(shelf, FILES) if r[3] is None}
        listed = self.mdir(img)
        self.assertEqual(sorted(got), sorted(listed))
        bits = {"R": 1, "H": 2, "S": 4, "A": 0x20}
        for path, attrs in listed.items():
            r = got[path]
            out = self.path("x", path.replace("\\", "_"))
            os.makedirs(os.path.dirname(out), exist_ok=True)
            sh("mcopy", "-n", "-i", img, "::" + path.replace("\\", "/"), out)
            with open(out, "rb") as f:
                body = f.read()
            want = sum(bits[c] for c in attrs if c in bits)
            self.assertEqual((r[4], r[6], r[7], r[8], r[9], r[10]),
                             (len(body), want, zlib.crc32(body), tool("md5sum", out).upper(),
                              tool("sha1sum", out).upper(), 1), path)
        self.assertEqual(got["\\README.TXT"][5], stamp("1986-03-04", "05:06:08"))
        self.assertEqual(got["\\UTIL\\DEEP\\DATA.BIN"][5], stamp("1990-12-31", "23:59:58"))
        self.assertEqual(got["\\README.TXT"][11], "The first thing to read")
        self.assertEqual(got["\\SECRET.SYS"][11], "kept away")
        self.assertEqual(got["\\UTIL\\DEEP\\DATA.BIN"][11],
                         "numbers in a row\nand more of them\na third line")
        # Members, against each archive tool's own listing and extraction.
        members = {}
        for r in rows(shelf, FILES):
            if r[3] is not None:
                (arc,) = rows(shelf, "SELECT name FROM file WHERE id = ?", r[13])
                members[(arc[0], r[3])] = r
        listing = {
            "MIX.ZIP": sh("zipinfo", "-1", self.path("MIX.ZIP")).decode().split(),
            "PLAIN.ARJ": ["A.TXT", "B.DAT"],
            "OLD.ARC": ["A.TXT", "B.DAT"],
            "ONE.LZH": ["A.TXT"],
            "PACK.LZH": ["A.TXT", "B.DAT"],
        }
        self.assertIn(b"A.TXT", sh("arj", "l", self.path("PLAIN.ARJ")))
        self.assertIn(b"B.DAT", sh("arc", "l", self.path("OLD.ARC")))
        self.assertIn(b"-lh0-", sh("lha", "v", self.path("ONE.LZH")))
        self.assertIn(b"-lh5-", sh("lha", "v", self.path("PACK.LZH")))
        self.assertEqual(sorted(members),
                         sorted((a, m) for a, names in listing.items() for m in names))
        for (arc, name), r in members.items():
            with open(os.path.join(self.path("pack"), name), "rb") as f:
                body = f.read()
            self.assertEqual((r[4], r[10]), (len(body), 1), (arc, name))
            if r[9] or arc not in PACKED:
                # Stored or deflated: hashed from the bytes, which match the CRC.
                self.assertEqual((r[7], r[9]),
                                 (zlib.crc32(body), hashlib.sha1(body).hexdigest().upper()),
                                 (arc, name))
            else:
                # Packed otherwise: the CRC-16 the archive stores, checked here.
                self.assertEqual((r[7], r[9], r[12]), (None, "", crc16(body)), (arc, name))
        (desc,) = rows(shelf, "SELECT description FROM file WHERE name = 'MIX.ZIP'")
        self.assertEqual(desc[0], "the archive's own words")

    def test_same_bytes_skipped_other_bytes_replaced(self):
        img = self.build()
        shelf = self.path("s.db")
        self.assertEqual(add(shelf, img)[0], 0)
        (first,) = rows(shelf, "SELECT id FROM disk")
        code, out, _ = add(shelf, img)
        self.assertEqual(code, 0)
        self.assertIn("0 disks added (0 files, 0.0 MB), 1 already on the shelf", out)
        self.assertEqual(rows(shelf, "SELECT id FROM disk"), [first])
        with sqlite3.connect(shelf) as c:  # as import gives them
            c.execute("UPDATE file SET comment = 'keep me', category = 'Docs' "
                      "WHERE name = 'README.TXT'")
            c.execute("UPDATE file SET comment = 'inside' WHERE member = 'B.DAT'")
        self.write("NEW.TXT", b"new")
        sh("mcopy", "-i", img, self.path("src", "NEW.TXT"), "::NEW.TXT")
        code, out, _ = add(shelf, img)
        self.assertEqual(code, 0)
        self.assertIn("1 disks added", out)
        self.assertEqual(len(rows(shelf, "SELECT id FROM disk")), 1)
        self.assertEqual(len(rows(shelf, "SELECT id FROM file WHERE name = 'NEW.TXT'")), 1)
        self.assertEqual(rows(shelf, "PRAGMA integrity_check"), [("ok",)])
        self.assertEqual(rows(shelf, "SELECT f.name, a.name, f.comment, f.category FROM file f "
                                     "LEFT JOIN file a ON a.id = f.archive "
                                     "WHERE f.comment IS NOT NULL ORDER BY 2, 1"),
                         [("README.TXT", None, "keep me", "Docs"),
                          ("B.DAT", "MIX.ZIP", "inside", None),
                          ("B.DAT", "OLD.ARC", "inside", None),
                          ("B.DAT", "PACK.LZH", "inside", None),
                          ("B.DAT", "PLAIN.ARJ", "inside", None)])


class Media(Work):
    def image(self, name="a.img", label="MEDIA", body=b"x" * 3000):
        img = self.path(name)
        sh("mkfs.fat", "-C", "-n", label, img, "720")
        self.write("ONE.TXT", body)
        sh("mcopy", "-m", "-i", img, self.path("src", "ONE.TXT"), "::ONE.TXT")
        return img

    def test_preservation_images(self):
        img = self.image()
        shelf = self.path("s.db")
        made = []
        for otype, name, fmt in (("imd", "d.imd", "ImageDisk"), ("tele", "d.td0", "TeleDisk"),
                                 ("copyqm", "d.cqm", "CopyQM"), ("cfi", "d.cfi", "CFI")):
            sh("dsktrans", "-otype", otype, img, self.path(name))
            made.append((self.path(name), fmt))
        code, out, err = add(shelf, *[m for m, _ in made])
        self.assertEqual((code, err), (0, ""))
        body_sha1 = hashlib.sha1(b"x" * 3000).hexdigest().upper()
        for path, fmt in made:
            got = rows(shelf, "SELECT d.format, d.label, f.name, hex(f.sha1) FROM disk d "
                              "JOIN dir r ON r.disk = d.id JOIN file f ON f.dir = r.id "
                              "WHERE d.image = ?", path)
            self.assertEqual(got, [(fmt, "MEDIA", "ONE.TXT", body_sha1)], path)

    def test_folder_of_mixed_files(self):
        os.makedirs(self.path("shelf", "deeper"))
        a = self.image("shelf/a.img", "FIRST")
        b = self.image("shelf/deeper/b.ima", "SECOND")
        with open(self.path("shelf", "notes.txt"), "w") as f:
            f.write("not a disk\n")
        with open(self.path("shelf", "deeper", "broken.img"), "wb") as f:
            f.write(b"\0" * 5000)
        shelf = self.path("s.db")
        code, out, err = add(shelf, "-j", "3", self.path("shelf"))
        self.assertEqual(code, 1)
        self.assertIn("2 disks added", out)
        self.assertIn("1 other files skipped, 1 failed", out)
        self.assertEqual(err.count("\n"), 1)
        self.assertIn(self.path("shelf", "deeper", "broken.img"), err)
        self.assertEqual(sorted(rows(shelf, "SELECT image, label FROM disk")),
                         [(a, "FIRST"), (b, "SECOND")])

    def test_folder_as_disk(self):
        self.write("TOP.TXT", b"top")
        self.write("SUB/LOW.TXT", b"low")
        shelf = self.path("s.db")
        code, out, err = add(shelf, "--as-disk", self.path("src"))
        self.assertEqual((code, err), (0, ""))
        got = rows(shelf, "SELECT d.format, d.image_sha1, r.path, f.name, hex(f.sha1) FROM disk d "
                          "JOIN dir r ON r.disk = d.id JOIN file f ON f.dir = r.id ORDER BY f.name")
        self.assertEqual(got, [("folder", None, "\\SUB", "LOW.TXT",
                                hashlib.sha1(b"low").hexdigest().upper()),
                               ("folder", None, "", "TOP.TXT",
                                hashlib.sha1(b"top").hexdigest().upper())])

    def test_loop_device(self):
        img = self.image()
        try:
            dev = sh("losetup", "--find", "--show", "--read-only", img).decode().strip()
        except (subprocess.CalledProcessError, FileNotFoundError):
            self.skipTest("no loop device on this machine")
        self.addCleanup(subprocess.run, ["losetup", "-d", dev])
        shelf = self.path("s.db")
        code, out, err = add(shelf, dev)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(rows(shelf, "SELECT format, label, hex(image_sha1) FROM disk"),
                         [("device", "MEDIA", tool("sha1sum", img).upper())])

    def test_bad_input(self):
        good = self.image()
        text = self.path("text.img")
        with open(text, "w") as f:
            f.write("hello\n")
        cut = self.path("cut.img")
        with open(good, "rb") as f, open(cut, "wb") as g:
            g.write(f.read(300))
        cases = [
            ([text], 2, text + " "),
            ([self.path("missing.img")], 2, self.path("missing.img") + " does not exist"),
            ([cut], 0, cut + " is damaged: the image is cut short"),
            ([good, text], 1, text + " "),
            (["-j", "0", good], 2, "-j needs a number"),
            ([], 2, "usage: dornavik-shelf add"),
        ]
        for args, status, message in cases:
            shelf = self.path("case.db")
            if os.path.exists(shelf):
                os.remove(shelf)
            code, out, err = add(shelf, *args)
            self.assertEqual(code, status, (args, err))
            self.assertIn("dornavik-shelf: " + message, err, args)
            self.assertEqual(err.count("\n"), 1, (args, err))

    def test_file_cut_short_hashed_as_far_as_it_reads(self):
        body = bytes(range(256)) * 800
        img = self.image(body=body)
        with open(img, "rb") as f:
            whole = f.read()
        with open(img, "wb") as f:
            f.write(whole[:len(whole) // 4])  # the file's data end early
        shelf = self.path("s.db")
        code, out, err = add(shelf, img)
        self.assertEqual(code, 0, err)
        self.assertIn(img + " is damaged: ", err)
        ((size, crc, sha1, complete),) = rows(shelf, "SELECT size, crc32, hex(sha1), complete "
                                                     "FROM file")
        self.assertEqual((size, complete), (len(body), 0))
        read = [k for k in range(0, len(body), 512) if zlib.crc32(body[:k]) == crc]
        self.assertEqual(len(read), 1, "no prefix of the file has that CRC")
        self.assertEqual(sha1, hashlib.sha1(body[:read[0]]).hexdigest().upper())
        (damage,) = rows(shelf, "SELECT damage FROM disk")
        self.assertIn("A:\\ONE.TXT is cut short: %d of %d bytes read" % (read[0], len(body)),
                      damage[0])

    def test_unreadable_image(self):
        if os.geteuid() == 0:
            self.skipTest("root reads a file whatever its mode")
        img = self.image()
        os.chmod(img, 0)
        code, out, err = add(self.path("s.db"), img)
        self.assertEqual(code, 2)
        self.assertIn("dornavik-shelf: " + img + " cannot be opened", err)

    def test_shelf_that_cannot_be_used(self):
        img = self.image()
        notdb = self.path("notdb")
        with open(notdb, "w") as f:
            f.write("plain text, not SQLite\n")
        other = self.path("other.db")
        with sqlite3.connect(other) as c:
            c.execute("CREATE TABLE t (a)")
        ro = self.path("ro.db")
        self.assertEqual(add(ro, img)[0], 0)
        os.chmod(ro, 0o444)
        for shelf, why in ((notdb, "is not an SQLite file"),
                           (other, "is an SQLite file but not a shelf"),
                           (ro, "is read-only")):
            with open(shelf, "rb") as f:
                before = f.read()
            code, out, err = add(shelf, img)
            self.assertEqual((code, out), (2, ""), shelf)
            self.assertEqual(err, "dornavik-shelf: shelf %s %s\n" % (shelf, why))
            with open(shelf, "rb") as f:
                self.assertEqual(f.read(), before, shelf)

    def test_shelf_path_rule(self):
        img = self.image()
        cases = [({"DORNAVIK_SHELF": self.path("env.db")}, self.path("env.db")),
                 ({"XDG_DATA_HOME": self.path("xdg")}, self.path("xdg", "dornavik", "shelf.db")),
                 ({"HOME": self.path("home"), "XDG_DATA_HOME": ""},
                  self.path("home", ".local", "share", "dornavik", "shelf.db"))]
        for env, where in cases:
            e = dict(ENV, **env)
            p = subprocess.run([SHELF, "add", img], env=e, capture_output=True, text=True)
            self.assertEqual(p.returncode, 0, (env, p.stderr))
            self.assertEqual(rows(where, "SELECT count(*) FROM disk"), [(1,)], env)


class Terminal(Work):
    def test_progress_only_on_a_terminal(self):
        import pexpect
        imgs = []
        for i in range(3):
            imgs.append(self.path("p%d.img" % i))
            sh("mkfs.fat", "-C", "-n", "P%d" % i, imgs[-1], "360")
        shelf = self.path("s.db")
        child = pexpect.spawn(SHELF, ["--shelf", shelf, "add", "-j", "1", *imgs], env=ENV,
                              encoding="utf-8", timeout=30)
        child.expect(pexpect.EOF)
        child.close()
        self.assertEqual(child.exitstatus, 0)
        self.assertRegex(child.before, r"\r\x1b\[K\d of 3\+? disks, 0 files, [0-9.]+ MB/s, "
                                       r"([0-9]+:[0-9]{2}|--:--) left")
        # The line is wiped before the summary.
        self.assertRegex(child.before.split("\r\x1b[K")[-1],
                         r"^3 disks added \(0 files, 0.0 MB\), 0 already on the shelf, 0 other "
                         r"files skipped, 0 failed, [0-9.]+ s\r\n$")
        os.remove(shelf)
        code, out, err = add(shelf, *imgs)
        self.assertEqual((code, err), (0, ""))


class Killed(Work):
    def test_kill_during_add_then_add_again(self):
        first = self.path("t.img")
        sh("mkfs.fat", "-C", "-n", "KILLED", first, "1440")
        for i in range(6):
            self.write("F%d.BIN" % i, os.urandom(200000))
            sh("mcopy", "-i", first, self.path("src", "F%d.BIN" % i), "::F%d.BIN" % i)
        os.makedirs(self.path("many"))
        count = 150
        with open(first, "rb") as f:
            body = bytearray(f.read())
        for i in range(count):
            body[0x4400] = i & 0xFF  # a byte of the first file: every image different
            with open(self.path("many", "d%03d.img" % i), "wb") as f:
                f.write(body)
        shelf = self.path("s.db")
        env = dict(ENV)
        p = subprocess.Popen([SHELF, "--shelf", shelf, "add", "-j", "2", self.path("many")],
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 60
        while time.time() < deadline:
            time.sleep(0.05)
            try:
                if rows(shelf, "SELECT count(*) FROM disk")[0][0] >= 3:
                    break
            except sqlite3.Error:
                pass
        p.send_signal(signal.SIGKILL)
        p.wait()
        self.assertEqual(rows(shelf, "PRAGMA integrity_check"), [("ok",)])
        partial = rows(shelf, "SELECT count(*) FROM disk")[0][0]
        self.assertLess(partial, count, "the run ended before it was killed")
        # Whole disks only: each has its six files.
        self.assertEqual(rows(shelf, "SELECT count(*) FROM disk d WHERE (SELECT count(*) FROM "
                                     "dir r JOIN file f ON f.dir = r.id WHERE r.disk = d.id) "
                                     "!= 6"), [(0,)])
        code, out, err = add(shelf, self.path("many"))
        self.assertEqual((code, err), (0, ""))
        self.assertIn("%d disks added" % (count - partial), out)
        self.assertIn("%d already on the shelf" % partial, out)
        self.assertEqual(rows(shelf, "SELECT count(*) FROM disk"), [(count,)])
        self.assertEqual(rows(shelf, "SELECT count(*) FROM file WHERE complete = 1"),
                         [(count * 6,)])
        with sqlite3.connect(shelf) as c:
            c.execute("INSERT INTO file_text(file_text) VALUES ('integrity-check')")


if __name__ == "__main__":
    unittest.main()
