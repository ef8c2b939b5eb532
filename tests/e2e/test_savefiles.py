"""W over files the user protected: read-only files, permission bits, links."""
import os
import stat

import dbbytes as db
import test_database as tdb
from harness import BEL, PROMPT, Case, configbytes, main


class SaveFiles(Case):
    menu = tdb.Database.menu
    load = tdb.Database.load
    save = tdb.Database.save
    rename = tdb.Database.rename

    def mode(self, name):
        return stat.S_IMODE(os.lstat(self.path(name)).st_mode)

    def loaded(self, **kw):
        s = self.menu(**kw)
        self.load(s)
        s.expect("\n" + tdb.AGAIN)
        self.rename(s, "GAMES", "PLAY")
        return s

    def test_read_only_database_is_not_overwritten(self):
        self.write("DORNAVIK.DIR", db.sample())
        os.chmod(self.path("DORNAVIK.DIR"), 0o444)
        s = self.loaded(config=configbytes(bak=False))
        self.save(s)
        s.expect("File DORNAVIK.DIR already exists, OK to overwrite it (Y/N)?  \b")
        s.send("y")
        s.expect("y\n" + BEL + "Unable to open file DORNAVIK.DIR for output\n" + tdb.AGAIN)
        self.quit(s, warn=True)
        self.assertEqual(self.read("DORNAVIK.DIR"), db.sample())
        self.assertEqual(self.mode("DORNAVIK.DIR"), 0o444)

    def test_read_only_bak_is_not_erased(self):
        self.write("DORNAVIK.DIR", db.sample())
        self.write("DORNAVIK.BAK", b"older")
        os.chmod(self.path("DORNAVIK.BAK"), 0o444)
        s = self.loaded()
        self.save(s)
        s.expect(BEL + "Unable to erase old .BAK file, new file not saved\n" + tdb.AGAIN)
        self.quit(s, warn=True)
        self.assertEqual(self.read("DORNAVIK.DIR"), db.sample())
        self.assertEqual(self.read("DORNAVIK.BAK"), b"older")
        self.assertEqual(self.mode("DORNAVIK.BAK"), 0o444)

    def test_saved_database_keeps_its_permissions_and_its_link(self):
        os.mkdir(self.path("store"))
        self.write("store/disks.dir", db.sample())
        os.chmod(self.path("store/disks.dir"), 0o600)
        os.symlink("store/disks.dir", self.path("DORNAVIK.DIR"))
        s = self.loaded()
        self.save(s)
        s.expect("Old file renamed DORNAVIK.BAK\nWritten to disk\n" + tdb.AGAIN)
        self.quit(s)
        renamed = db.sample().replace(b"GAMES      ", b"PLAY       ")
        self.assertTrue(os.path.islink(self.path("DORNAVIK.DIR")))
        self.assertEqual(self.read("store/disks.dir"), renamed)
        self.assertEqual(self.mode("store/disks.dir"), 0o600)
        self.assertEqual(self.read("DORNAVIK.BAK"), db.sample())
        self.assertEqual(self.mode("DORNAVIK.BAK"), 0o600)
        self.assertEqual(os.listdir(self.path("store")), ["disks.dir"])

    def test_read_only_configuration_is_not_overwritten(self):
        s = self.start()
        os.chmod(self.path("TEST.CNF"), 0o444)
        s.expect(PROMPT)
        s.send("o")
        s.expect("\nDo you want to make any changes or read in a configuration file? N\b")
        s.send("ny")
        s.expect("Enter configuration file name\n     (default is TEST.CNF): ")
        s.send("\r")
        s.expect(BEL + "Unable to open TEST.CNF, configuration info not saved\n")
        s.expect(PROMPT)
        self.quit(s)
        self.assertEqual(self.read("TEST.CNF"), configbytes())
        self.assertEqual(self.mode("TEST.CNF"), 0o444)
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".")], [])


if __name__ == "__main__":
    main()
