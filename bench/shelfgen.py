#!/usr/bin/python3
"""Makes a shelf of made-up disks straight through SQLite with the store's own
layout (shelf/schema.sql), not through add: DISKS disks of FILES files each in a
few directories, one file in ten an archive member, every file hashed, one in
twenty with a comment. The same seed gives the same shelf.

Usage: shelfgen.py SHELF [--disks N] [--files N] [--seed N]
"""
import argparse
import hashlib
import os
import random
import sqlite3
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "..", "shelf", "schema.sql")

STEMS = ["READ", "SETUP", "INSTALL", "GAME", "WP", "CALC", "PKZIP", "ARC", "UTIL", "DRAW",
         "PAINT", "TETRIS", "CHESS", "DOOM", "BASIC", "EDIT", "TOOLS", "COMM", "TERM", "LIST"]
EXTS = ["EXE", "COM", "TXT", "DOC", "BAT", "DAT", "ZIP", "ARC", "BAS", "C", "H", "PAS", ""]
DIRS = ["\\GAMES", "\\UTIL", "\\DOCS", "\\SRC", "\\BIN", "\\DATA", "\\GAMES\\ARCADE"]
WORDS = ["shareware", "registered", "commander", "spreadsheet", "adventure", "compiler",
         "editor", "terminal", "virus scanner", "graphics", "sound blaster", "modem"]


def name(rng):
    stem = rng.choice(STEMS) + str(rng.randrange(1000))
    ext = rng.choice(EXTS)
    return stem[:8] + ("." + ext if ext else "")


def make(path, ndisks, nfiles, seed=1):
    rng = random.Random(seed)
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.executescript(open(SCHEMA).read())
    db.execute("PRAGMA journal_mode = WAL")
    db.execute("PRAGMA synchronous = OFF")
    db.execute("BEGIN")
    fileid = 0
    for d in range(ndisks):
        image = "/floppies/set%03d/disk%05d.img" % (d // 1000, d)
        digest = hashlib.sha1(image.encode()).digest()
        label = "DISK%05d" % d if d % 7 else None
        cur = db.execute(
            "INSERT INTO disk (image, image_sha1, format, label, total, free, added) "
            "VALUES (?, ?, 'fat', ?, 1457664, ?, 1700000000)",
            (image, digest, label, rng.randrange(100000)))
        diskid = cur.lastrowid
        dirs = [db.execute("INSERT INTO dir (disk, path) VALUES (?, '')", (diskid,)).lastrowid]
        for p in rng.sample(DIRS, 2):
            dirs.append(db.execute("INSERT INTO dir (disk, path) VALUES (?, ?)",
                                   (diskid, p)).lastrowid)
        archive = None
        for k in range(nfiles):
            fileid += 1
            copy = k and fileid % 50 == 0
            size = size if copy else rng.randrange(1, 200000)
            # A file in fifty is a copy of the one before, so dups has work.
            seedbytes = struct.pack("<I", fileid - 1 if copy else fileid)
            md5 = hashlib.md5(seedbytes).digest()
            sha1 = hashlib.sha1(seedbytes).digest()
            crc = struct.unpack("<I", md5[:4])[0]
            date = (rng.randrange(1985, 2000) - 1980) << 9 | rng.randrange(1, 13) << 5 | \
                rng.randrange(1, 29)
            stamp = date << 16 | rng.randrange(24) << 11 | rng.randrange(60) << 5 | \
                rng.randrange(30)
            comment = rng.choice(WORDS) if fileid % 20 == 0 else None
            member = k % 10 == 9 and archive is not None
            n = name(rng)
            where = archive[1] if member else rng.choice(dirs)
            db.execute(
                "INSERT INTO file (id, dir, archive, name, member, size, stamp, attr, crc32, md5, "
                "sha1, complete, comment) VALUES (?, ?, ?, ?, ?, ?, ?, 32, ?, ?, ?, 1, ?)",
                (fileid, where, archive[0] if member else None,
                 n, n.lower() if member else None, size, stamp, crc, md5, sha1, comment))
            if n.endswith(".ZIP") and not member:
                archive = (fileid, where)
        if d % 1000 == 999:
            db.execute("COMMIT")
            db.execute("BEGIN")
    db.execute("COMMIT")
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    db.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("shelf")
    ap.add_argument("--disks", type=int, default=20000)
    ap.add_argument("--files", type=int, default=50)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    make(a.shelf, a.disks, a.files, a.seed)


if __name__ == "__main__":
    main()
