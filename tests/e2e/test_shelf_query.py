"""dornavik-shelf's query side: find, export, import, remove, info and dups on a
small shelf written row by row through the store's own layout, the outputs read
back with Python's csv and json modules, and an exported database loaded by
dornavik."""
import csv
import io
import json
import os
import sqlite3
import stat
import subprocess

import dbbytes as db
from harness import Case, configbytes, main
from test_menu import BANNER, MENU, PROMPT

SHELF = os.path.abspath(os.environ.get("DORNAVIK_SHELF_PROGRAM", "build/dornavik-shelf"))
SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shelf",
                      "schema.sql")
AGAIN = "\n" + MENU + PROMPT
COLUMNS = ["image", "image_sha1", "label", "path", "member", "name", "size", "date", "time",
           "attributes", "crc32", "md5", "sha1", "complete", "comment", "category",
           "description"]


def stamp(y, mo, d, h=0, mi=0, s=0):
    return ((y - 1980) << 9 | mo << 5 | d) << 16 | h << 11 | mi << 5 | s // 2


# Two disks: UTILS with a root file, a subdirectory and a ZIP with a member;
# an unlabelled one holding a copy of PKZIP.EXE and texts that need quoting.
DISKS = [("/floppies/utils.img", bytes(range(20)), "UTILS",
          [("", [("PKZIP.EXE", 42166, stamp(1993, 2, 1, 14, 3, 58), 0x21, 0x1234ABCD,
                  b"\x01" * 16, b"\x02" * 20, None, "the packer"),
                 ("READ.ME", 100, stamp(1989, 12, 31), 0x20, 7, b"\x03" * 16, b"\x04" * 20,
                  'say "hi", then\nleave', None)]),
           ("\\DOCS", [("MANUAL.ZIP", 5000, stamp(1994, 6, 1), 0x20, 9, b"\x05" * 16,
                        b"\x06" * 20, None, "caf\u00e9 manual")])],
          ("\\DOCS", "MANUAL.ZIP", "docs/Intro.txt", "INTRO.TXT", 800, stamp(1994, 5, 30),
           0x55667788)),
         ("/floppies/other.img", None, None,
          [("", [("PKZIP.EXE", 42166, stamp(1993, 2, 1, 14, 3, 58), 0x21, 0x1234ABCD,
                  b"\x01" * 16, b"\x02" * 20, None, None)])], None)]


def makeshelf(path):
    con = sqlite3.connect(path)
    with open(SCHEMA) as f:
        con.executescript(f.read())
    for image, sha, label, dirs, member in DISKS:
        disk = con.execute("INSERT INTO disk (image, image_sha1, format, label, total, free, "
                           "added) VALUES (?, ?, 'fat', ?, 1457664, 1000, 1700000000)",
                           (image, sha, label)).lastrowid
        ids = {}
        for dpath, files in dirs:
            dirid = con.execute("INSERT INTO dir (disk, path) VALUES (?, ?)",
                                (disk, dpath)).lastrowid
            for name, size, st, attr, crc, md5, sha1, comment, desc in files:
                ids[(dpath, name)] = (con.execute(
                    "INSERT INTO file (dir, name, size, stamp, attr, crc32, md5, sha1, complete, "
                    "comment, description) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)",
                    (dirid, name, size, st, attr, crc, md5, sha1, comment, desc)).lastrowid,
                    dirid)
        if member:
            dpath, arc, stored, name, size, st, crc = member
            arcid, dirid = ids[(dpath, arc)]
            con.execute("INSERT INTO file (dir, archive, name, member, size, stamp, attr, crc32, "
                        "complete) VALUES (?, ?, ?, ?, ?, ?, 0, ?, 1)",
                        (dirid, arcid, name, stored, size, st, crc))
    con.commit()
    con.close()


class ShelfQuery(Case):
    def setUp(self):
        super().setUp()
        self.shelf = self.path("shelf.db")
        makeshelf(self.shelf)

    def run_shelf(self, *args, shelf=None):
        env = dict(self.env, DORNAVIK_SHELF=shelf or self.shelf)
        p = subprocess.run([SHELF, *args], cwd=self.dir, env=env, capture_output=True,
                           timeout=60)
        return p.returncode, p.stdout.decode("utf-8"), p.stderr.decode("utf-8")

    def loadcount(self, name, files, subdirs, disks):
        """Loads the database name with dornavik's G and checks D's counts."""
        s = self.start()
        s.expect(BANNER)
        s.expect(AGAIN)
        s.send("g")
        s.expect("Name of input file (default DORNAVIK.DIR): ")
        s.send(name + "\r")
        s.expect("\n\nLoading...\n" + AGAIN)
        s.send("d")
        s.expect("d\n\n%10d  files          (1000 max)\n%10d  subdirectories (200 max)\n"
                 "%10d  disks          (100 max)\n" % (files, subdirs, disks))
        s.expect(AGAIN)
        self.quit(s)

    def test_find_lines_and_statuses(self):
        status, out, err = self.run_shelf("find", "*.EXE")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out,
                         "/floppies/utils.img  \\PKZIP.EXE  42166  1993-02-01  UTILS\n"
                         "/floppies/other.img  \\PKZIP.EXE  42166  1993-02-01  (no label)\n")
        cases = [
            (["read.me"], ["\\READ.ME"]),
            (["*"], []),  # as in dornavik: no "." is no extension
            (["*.*", "--size", "800-5000"], ["\\DOCS\\MANUAL.ZIP", "\\DOCS\\MANUAL.ZIP"]),
            (["--after", "1994-05-30", "--before", "1994-05-30"], ["\\DOCS\\MANUAL.ZIP"]),
            (["--after", "1994-06-01"], ["\\DOCS\\MANUAL.ZIP"]),
            (["--before", "1989-12-31"], ["\\READ.ME"]),
            (["--disk", "other.img"], ["\\PKZIP.EXE"]),
            (["--disk", "util?"], ["\\PKZIP.EXE", "\\READ.ME", "\\DOCS\\MANUAL.ZIP",
                                   "\\DOCS\\MANUAL.ZIP"]),
            (["--hash", "1234abcd"], ["\\PKZIP.EXE", "\\PKZIP.EXE"]),
            (["--hash", "0202020202"], ["\\PKZIP.EXE", "\\PKZIP.EXE"]),
            (["--hash", "010101010"], ["\\PKZIP.EXE", "\\PKZIP.EXE"]),
            (["--text", "PACK"], ["\\PKZIP.EXE"]),
            (["--text", "intro"], ["\\DOCS\\MANUAL.ZIP"]),
            (["--text", "docs"], ["\\DOCS\\MANUAL.ZIP", "\\DOCS\\MANUAL.ZIP"]),
            (["--text", "CAF\u00c9 manual"], ["\\DOCS\\MANUAL.ZIP"]),
            (["--text", "ME"], ["\\READ.ME"]),
            (["--text", "100%"], []),
            (["--text", "pac_er"], []),
            (["--text", "the%pack"], []),
            (["--text", "read.%"], []),
            (["--text", "say", "--text", "leave"], ["\\READ.ME"]),
        ]
        for args, paths in cases:
            status, out, err = self.run_shelf("find", "--json", *args)
            got = [json.loads(line)["path"] for line in out.splitlines()]
            self.assertEqual(got, paths, args)
            self.assertEqual(status, 0 if paths else 1, args)

    def test_find_names_beyond_ascii_and_sizes_past_int64(self):
        con = sqlite3.connect(self.shelf)
        dirid = con.execute("SELECT id FROM dir WHERE path = '' AND disk = 1").fetchone()[0]
        for name in ("CAF\u00c9.TXT", "\u0416.TXT"):
            con.execute("INSERT INTO file (dir, name, size, stamp, attr, complete) "
                        "VALUES (?, ?, 7, 0, 0, 1)", (dirid, name))
        con.commit()
        con.close()
        cases = [
            (["CAF?.TXT"], ["\\CAF\u00c9.TXT"]),  # "?" is one letter, not one byte
            (["caf\u00e9.txt"], ["\\CAF\u00c9.TXT"]),  # case-blind beyond ASCII
            (["CA?.TXT"], []),
            (["????.TXT"], ["\\CAF\u00c9.TXT", "\\\u0416.TXT"]),
            (["\u0416.TXT"], ["\\\u0416.TXT"]),  # one code page 437 lacks, as typed
            (["--size", "9999999999999999999"], []),
            (["--size", "7-9999999999999999999"], ["\\CAF\u00c9.TXT", "\\\u0416.TXT"]),
        ]
        for args, paths in cases:
            status, out, err = self.run_shelf("find", "--json", *args)
            got = [json.loads(line)["path"] for line in out.splitlines() if
                   json.loads(line)["size"] == 7 or "--size" not in args]
            self.assertEqual((status, got), (0 if paths else 1, paths), args)

    def test_csv_and_json_read_back(self):
        status, out, err = self.run_shelf("export", "--format", "csv", "--out", "all.csv")
        self.assertEqual((status, out), (0, ""))
        with open(self.path("all.csv"), newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[0], COLUMNS)
        # Written over as a save is: the file's own permission bits kept, no
        # temporary file left beside it.
        os.chmod(self.path("all.csv"), 0o600)
        status, out, err = self.run_shelf("export", "--format", "csv", "--out", "all.csv")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(stat.S_IMODE(os.stat(self.path("all.csv")).st_mode), 0o600)
        self.assertEqual([n for n in os.listdir(self.dir) if "all.csv" in n], ["all.csv"])
        status, out, err = self.run_shelf("export", "--format", "json")
        objects = [json.loads(line) for line in out.splitlines()]
        self.assertEqual(len(rows) - 1, len(objects))
        self.assertEqual(len(objects), 5)
        for row, obj in zip(rows[1:], objects):
            self.assertEqual(list(obj), COLUMNS)
            for col, text in zip(COLUMNS, row):
                v = obj[col]
                want = "" if v is None else str(v).lower() if isinstance(v, bool) else str(v)
                self.assertEqual(text, want, col)
        readme = objects[1]
        self.assertEqual(readme["comment"], 'say "hi", then\nleave')
        self.assertEqual(readme["date"], "1989-12-31")
        first = objects[0]
        self.assertEqual(first, {
            "image": "/floppies/utils.img", "image_sha1": bytes(range(20)).hex(),
            "label": "UTILS", "path": "\\PKZIP.EXE", "member": None, "name": "PKZIP.EXE",
            "size": 42166, "date": "1993-02-01", "time": "14:03:58", "attributes": "RA",
            "crc32": "1234abcd", "md5": "01" * 16, "sha1": "02" * 20, "complete": True,
            "comment": None, "category": None, "description": "the packer"})
        member = objects[3]
        self.assertEqual((member["path"], member["member"], member["name"], member["md5"],
                          member["crc32"]),
                         ("\\DOCS\\MANUAL.ZIP", "docs/Intro.txt", "INTRO.TXT", None, "55667788"))
        self.assertEqual(objects[2]["description"], "caf\u00e9 manual")
        self.assertEqual(objects[4]["label"], "")

    def test_export_dir_loads_in_dornavik(self):
        status, out, err = self.run_shelf("export", "--format", "dir", "--out", "SHELF.DIR")
        self.assertEqual(status, 0, err)
        self.assertIn("2 disks, 2 subdirectories (Root included), 5 files", err)
        data = self.read("SHELF.DIR")
        want = db.database(
            [db.volume("UTILS", 4, 1, total=1457664, free=1000, date=db_date()),
             db.volume("OTHER", 1, 0, total=1457664, free=1000, date=db_date())],
            [db.subdir(0, "Root"), db.subdir(0, "\\DOCS")],
            [fileof("PKZIP", "EXE", 0, 0, 42166, stamp(1993, 2, 1, 14, 3, 58), "the packer"),
             fileof("READ", "ME", 0, 0, 100, stamp(1989, 12, 31), "say \"hi\", then.leave"),
             fileof("MANUAL", "ZIP", 0, 1, 5000, stamp(1994, 6, 1), b"caf\x82 manual"),
             fileof("INTRO", "TXT", 0x8000, 2, 800, stamp(1994, 5, 30), None),
             fileof("PKZIP", "EXE", 1, 0, 42166, stamp(1993, 2, 1, 14, 3, 58), None)])
        self.assertEqual(data, want)
        self.loadcount("SHELF.DIR", 5, 2, 2)

    def test_export_dir_cuts_texts_to_64(self):
        con = sqlite3.connect(self.shelf)
        con.execute("UPDATE file SET comment = ?, category = ? WHERE name = 'PKZIP.EXE'",
                    ("c" * 70, "k" * 65))
        con.execute("UPDATE file SET description = ? WHERE name = 'MANUAL.ZIP'",
                    ("first line\n" + "d" * 80,))
        con.commit()
        con.close()
        status, out, err = self.run_shelf("export", "--format", "dir", "--out", "CUT.DIR",
                                          "--disk", "UTILS", "*.*")
        self.assertEqual(status, 0, err)
        data = self.read("CUT.DIR")
        self.assertIn(db.marked("c" * 64) + db.marked("k" * 64), data)
        self.assertIn(db.marked(("first line " + "d" * 80)[:64]) + db.marked(None), data)
        self.loadcount("CUT.DIR", 4, 2, 1)

    def test_a_real_disk_added_exported_and_loaded(self):
        """An mtools image through add, export --format dir and dornavik's G and D;
        its files as mdir lists them."""
        env = dict(self.env, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1")
        img = self.path("work.img")
        run = lambda *a: subprocess.run(a, cwd=self.dir, env=env, check=True,
                                        capture_output=True)
        run("mkfs.fat", "-C", "-n", "WORK", img, "1440")
        for name, text in (("readme.txt", "read me first\n"), ("notes.doc", "notes\n"),
                           ("descript.ion", "readme.txt the first file\n")):
            self.write(name, text.encode())
            run("touch", "-d", "1994-03-05 10:20:30", self.path(name))
        run("zip", "-q", "-X", "pack.zip", "readme.txt", "notes.doc")
        run("mcopy", "-m", "-i", img, "readme.txt", "descript.ion", "::/")
        run("mmd", "-i", img, "::/DOCS")
        run("mcopy", "-m", "-i", img, "notes.doc", "pack.zip", "::/DOCS")
        shelf = self.path("real.db")
        status, out, err = self.run_shelf("add", img, shelf=shelf)
        self.assertEqual(status, 0, err)
        listed = run("mdir", "-/", "-b", "-i", img, "::/").stdout.decode().split()
        status, out, err = self.run_shelf("find", "--json", "*.*", shelf=shelf)
        found = [json.loads(line) for line in out.splitlines()]
        files = ["::" + o["path"].replace("\\", "/") for o in found if o["member"] is None]
        self.assertEqual(sorted(files), sorted(p.upper() for p in listed if p[-1] != "/"))
        self.assertEqual(sorted(o["member"] for o in found if o["member"]),
                         ["notes.doc", "readme.txt"])
        readme = next(o for o in found if o["path"] == "\\README.TXT")
        self.assertEqual((readme["description"], readme["date"], readme["time"]),
                         ("the first file", "1994-03-05", "10:20:30"))
        status, out, err = self.run_shelf("export", "--format", "dir", "--out", "WORK.DIR",
                                          shelf=shelf)
        self.assertEqual(status, 0, err)
        self.assertIn("1 disks, 2 subdirectories (Root included), 6 files", err)
        self.loadcount("WORK.DIR", 6, 2, 1)

    def test_export_dir_past_the_limits_refuses(self):
        con = sqlite3.connect(self.shelf)
        dirid = con.execute("SELECT id FROM dir WHERE path = ''").fetchone()[0]
        con.executemany("INSERT INTO file (dir, name, size, stamp, attr, complete) "
                        "VALUES (?, ?, 1, 0, 0, 1)",
                        [(dirid, "F%05d" % i) for i in range(16379)])
        con.commit()
        con.close()
        status, out, err = self.run_shelf("export", "--format", "dir", "--out", "BIG.DIR")
        self.assertEqual(status, 2)
        self.assertIn("2 disks, 2 subdirectories (Root included), 16384 files", err)
        self.assertIn("the first 0 of the 2 selected disks would fit", err)
        self.assertFalse(os.path.exists(self.path("BIG.DIR")))
        status, out, err = self.run_shelf("export", "--format", "dir", "--out", "SOME.DIR",
                                          "--disk", "other.img")
        self.assertEqual(status, 0, err)

    def test_import_then_find_a_comment_word(self):
        self.write("DORNAVIK.DIR", db.sample())
        status, out, err = self.run_shelf("import", "DORNAVIK.DIR")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "DORNAVIK.DIR: 2 disks added, 0 already on the shelf, "
                              "0 comments and categories attached\n")
        status, out, err = self.run_shelf("find", "--text", "shell")
        self.assertEqual(status, 0)
        self.assertEqual(out, "%s#1  \\COMMAND.COM  1234  1985-03-14  WORK\n"
                         % self.path("DORNAVIK.DIR"))
        status, out, err = self.run_shelf("find", "--json", "--text", "inside")
        member = json.loads(out)
        self.assertEqual((member["path"], member["member"], member["category"]),
                         ("\\ARCADE\\PACMAN.ARC", "PACMAN.EXE", "Games"))
        # Again: the disks are there now, so the texts attach to them.
        status, out, err = self.run_shelf("import", "DORNAVIK.DIR")
        self.assertEqual(out, "DORNAVIK.DIR: 0 disks added, 2 already on the shelf, "
                              "5 comments and categories attached\n")
        status, out, err = self.run_shelf("info", "--json")
        self.assertEqual(json.loads(out)["disks"], 4)

    def test_import_attaches_to_disks_on_the_shelf(self):
        data = db.database(
            [db.volume("UTILS", 2, 1)], [db.subdir(0, "Root"), db.subdir(0, "\\DOCS")],
            [db.file("PKZIP", "EXE", 0, 0, "zip it", "Archivers"),
             db.file("MANUAL", "ZIP", 0, 1),
             db.file("INTRO", "TXT", 0x8000, 1, "the introduction")])
        self.write("U.DIR", data)
        release1 = db.database([db.volume("NEW", 1, 0)], [db.subdir(0, "Root")],
                               [db.file("OLD", "TXT", 0, 0, "from release one", release1=True)],
                               version=b"1.0")
        self.write("R1.DIR", release1)
        status, out, err = self.run_shelf("import", "U.DIR", "R1.DIR")
        self.assertEqual((status, err), (0, ""))
        self.assertIn("U.DIR: 0 disks added, 1 already on the shelf, 2 comments", out)
        status, out, err = self.run_shelf("find", "--json", "--text", "archivers")
        got = [(o["image"], o["category"]) for o in map(json.loads, out.splitlines())]
        self.assertEqual(got, [("/floppies/utils.img", "Archivers")])
        status, out, err = self.run_shelf("find", "--json", "--text", "introduction")
        self.assertEqual(json.loads(out)["member"], "docs/Intro.txt")
        status, out, err = self.run_shelf("find", "--text", "release one")
        self.assertIn("OLD.TXT", out)

    def test_import_two_disks_of_one_label(self):
        self.write("TWO.DIR", db.database(
            [db.volume("BACKUP", 1, 0), db.volume("BACKUP", 1, 0)], [db.subdir(0, "Root")],
            [db.file("ONE", "TXT", 0, 0, "first"), db.file("TWO", "TXT", 1, 0, "second")]))
        status, out, err = self.run_shelf("import", "TWO.DIR")
        self.assertEqual((status, out), (0, "TWO.DIR: 2 disks added, 0 already on the shelf, "
                                            "0 comments and categories attached\n"))
        status, out, err = self.run_shelf("find", "--json", "--disk", "backup")
        got = [(o["image"][-6:], o["name"], o["comment"]) for o in map(json.loads,
                                                                       out.splitlines())]
        self.assertEqual(got, [(".DIR#1", "ONE.TXT", "first"), (".DIR#2", "TWO.TXT", "second")])
        status, out, err = self.run_shelf("import", "TWO.DIR")
        self.assertEqual(out, "TWO.DIR: 0 disks added, 2 already on the shelf, "
                              "2 comments and categories attached\n")
        self.assertEqual(self.run_shelf("find", "--disk", "backup")[1].count("\n"), 2)

    def test_remove_and_info(self):
        status, out, err = self.run_shelf("info")
        self.assertEqual(status, 0)
        self.assertIn("disks:    2\nfiles:    4\nmembers:  1\nbytes:    89432\n", out)
        status, out, err = self.run_shelf("remove", "/floppies/other.img", "/nowhere.img")
        self.assertEqual(status, 1)
        self.assertEqual(out, "removed /floppies/other.img\n")
        self.assertEqual(err, "dornavik-shelf: /nowhere.img is not on the shelf\n")
        open(self.path("here.img"), "wb").close()
        con = sqlite3.connect(self.shelf)
        con.execute("UPDATE disk SET image = ?", (self.path("here.img"),))
        con.commit()
        con.close()
        self.assertEqual(self.run_shelf("remove", "--missing")[:2], (0, "0 disks removed\n"))
        os.remove(self.path("here.img"))
        status, out, err = self.run_shelf("remove", "--missing")
        self.assertEqual(out, "removed %s\n1 disks removed\n" % self.path("here.img"))
        status, out, err = self.run_shelf("info", "--json")
        info = json.loads(out)
        self.assertEqual((info["disks"], info["files"], info["members"]), (0, 0, 0))
        self.assertEqual(self.run_shelf("find")[0], 1)

    def test_dups(self):
        status, out, err = self.run_shelf("dups")
        self.assertEqual(status, 0)
        self.assertEqual(out, "2 copies of 42166 bytes, 42166 wasted, sha1 %s\n"
                              "  /floppies/utils.img  \\PKZIP.EXE\n"
                              "  /floppies/other.img  \\PKZIP.EXE\n" % ("02" * 20))
        status, out, err = self.run_shelf("dups", "--json", "--min-size", "50000")
        self.assertEqual(out, "")
        status, out, err = self.run_shelf("dups", "--min-size", "99999999999999999999"[:19])
        self.assertEqual((status, out), (0, ""))
        # A copy cut short by damage: its SHA-1 is of the part read, no copy.
        con = sqlite3.connect(self.shelf)
        con.execute("INSERT INTO file (dir, name, size, stamp, attr, crc32, md5, sha1, "
                    "complete) SELECT dir, 'CUT.EXE', size, stamp, attr, crc32, md5, sha1, 0 "
                    "FROM file WHERE name = 'PKZIP.EXE' LIMIT 1")
        con.execute("INSERT INTO file (dir, archive, name, member, size, stamp, attr, crc32, "
                    "complete) SELECT dir, archive, 'BAD.TXT', 'bad.txt', size, stamp, 0, crc32, "
                    "0 FROM file WHERE archive IS NOT NULL")
        con.commit()
        con.close()
        self.assertEqual(self.run_shelf("dups")[1].count("\n"), 3)
        # A disk holding what other.img holds, from other bytes.
        con = sqlite3.connect(self.shelf)
        con.execute("PRAGMA foreign_keys = ON")
        disk = con.execute("INSERT INTO disk (image, image_sha1, format, added) VALUES "
                           "('/floppies/copy.img', x'07', 'fat', 0)").lastrowid
        dirid = con.execute("INSERT INTO dir (disk, path) VALUES (?, '')", (disk,)).lastrowid
        con.execute("INSERT INTO file (dir, name, size, stamp, attr, crc32, md5, sha1, complete) "
                    "SELECT ?, name, size, stamp, attr, crc32, md5, sha1, 1 FROM file "
                    "WHERE dir = (SELECT id FROM dir WHERE disk = 2)", (dirid,))
        con.commit()
        status, out, err = self.run_shelf("dups", "--disks")
        self.assertEqual(out, "2 disks with the same 1 files\n"
                              "  /floppies/other.img\n  /floppies/copy.img\n")
        con.execute("DELETE FROM disk WHERE id = ?", (disk,))
        con.execute("UPDATE disk SET image_sha1 = ?", (b"\x09" * 20,))
        con.commit()
        con.close()
        status, out, err = self.run_shelf("dups", "--disks", "--json")
        self.assertEqual(json.loads(out.splitlines()[0]),
                         {"image_sha1": "09" * 20,
                          "disks": ["/floppies/utils.img", "/floppies/other.img"]})

    def test_bad_input(self):
        original = self.read("shelf.db")
        self.write("notashelf.db", b"just some text, not SQLite at all" * 100)
        cases = [
            (["find", "--size", "big"], "--size wants MIN or MIN-MAX in bytes"),
            (["find", "--after", "1990-13-01"], "--after wants a date YYYY-MM-DD"),
            (["find", "--hash", "abc"], "--hash wants 8 to 40 hexadecimal digits"),
            (["find", "--colour"], "unknown option --colour"),
            (["export", "--format", "xml"], "unknown export format xml"),
            (["export"], "export needs --format"),
            (["frobnicate"], "unknown command frobnicate"),
            (["help", "frobnicate"], "no command frobnicate"),
            (["dups", "--min-size", "-1"], "--min-size wants a number"),
            (["remove"], "remove takes image paths or --missing"),
            (["import"], "import needs database files"),
        ]
        for args, message in cases:
            status, out, err = self.run_shelf(*args)
            self.assertEqual(status, 2, args)
            self.assertIn(message, err, args)
        for args in (["find"], ["import", "X.DIR"], ["remove", "--missing"], ["info"]):
            status, out, err = self.run_shelf(*args, shelf=self.path("notashelf.db"))
            self.assertEqual(status, 2, args)
            self.assertIn("is not an SQLite file", err)
        os.chmod(self.shelf, stat.S_IRUSR | stat.S_IRGRP)
        self.write("DORNAVIK.DIR", db.sample())
        for args in (["import", "DORNAVIK.DIR"], ["remove", "/floppies/utils.img"]):
            status, out, err = self.run_shelf(*args)
            self.assertEqual(status, 2, args)
            self.assertIn("is read-only", err)
        self.assertEqual(self.run_shelf("find", "*.EXE")[0], 0)  # reading still works
        os.chmod(self.shelf, stat.S_IRUSR | stat.S_IWUSR)
        self.assertEqual(self.read("shelf.db"), original)
        self.write("BAD.DIR", db.sample()[:-5])
        status, out, err = self.run_shelf("import", "BAD.DIR", "DORNAVIK.DIR", "NONE.DIR")
        self.assertEqual(status, 1)
        self.assertIn("BAD.DIR is cut short or damaged (in file 5)", err)
        self.assertIn("cannot read NONE.DIR", err)
        self.assertIn("DORNAVIK.DIR: 2 disks added", out)

    def test_help_and_version(self):
        status, out, err = self.run_shelf("--version")
        self.assertEqual((status, out), (0, "dornavik-shelf (dornavik) 3.0\n"))
        for cmd in ("find", "dups", "export", "import", "remove", "info"):
            status, out, err = self.run_shelf("help", cmd)
            self.assertEqual(status, 0)
            self.assertTrue(out.startswith("usage: dornavik-shelf " + cmd), cmd)
            self.assertEqual(self.run_shelf(cmd, "--help"), (0, out, ""), cmd)
        status, out, err = self.run_shelf("--help")
        self.assertEqual(status, 0)
        self.assertIn("find [--json] [FILTERS] [PATTERN...]", out)


def db_date():
    """The packed date of 1700000000 (2023-11-14) as the test's TZ=UTC gives it."""
    return (2023 - 1980) << 9 | 11 << 5 | 14


def fileof(name, ext, vol, sub, size, st, comment):
    return (db.fixed(name, ext, vol, sub, size, st >> 16, st & 0xFFFF) + db.marked(comment) +
            db.marked(None))


if __name__ == "__main__":
    main()
