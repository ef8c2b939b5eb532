"""The lines that say how to map a drive when it is mapped as nobody meant."""
import os
import stat

from harness import BEL, PROMPT, Case, main

HIT = "\nHit SPACE bar to read next disk, any other key if done: "


class Hints(Case):
    def test_unmapped_indexing_drive_says_how_to_map_it(self):
        try:
            fd0 = stat.S_ISBLK(os.stat("/dev/fd0").st_mode)
        except FileNotFoundError:
            fd0 = False
        self.assertFalse(fd0, "this machine has a /dev/fd0, which drive A: would read")
        s = self.start()
        s.expect(PROMPT)
        s.send("a")
        s.expect(HIT)
        s.send(" ")
        s.expect("Drive A: is not mapped: set TAVO_A, for example TAVO_A='/floppies/*.img'\n"
                 "\n" + BEL + "Invalid indexing drive mode letter A:\n\n")
        s.expect(PROMPT)
        self.quit(s)

    def test_folder_of_images_says_how_to_map_a_changer(self):
        os.mkdir(self.path("floppies"))
        for name in ("one.img", "two.img"):
            self.write("floppies/" + name, b"\0" * 512)
        s = self.start(env={"TAVO_A": self.path("floppies")})
        s.expect(PROMPT)
        s.send("a")
        s.expect(HIT)
        s.send(" ")
        folder = self.path("floppies")
        s.expect("Drive A: %s holds only disk images, read here as plain files; to read them "
                 "as disks one after another: TAVO_A='%s/*.img'\n" % (folder, folder))
        s.expect("Enter option L,E,ENTER: ")
        s.send("\r")  # skip the disk
        s.expect(PROMPT)
        self.quit(s)


if __name__ == "__main__":
    main()
