#include "shell/instructions.h"

namespace shell {

namespace {

constexpr const char* kScreens[3] = {
    "                       Instructions for DORNAVIK\n\n"
    "DORNAVIK requires MS-DOS 2.0 or later.  On Linux the drives A: to Z: are the\n"
    "disk images, floppy devices or folders named by TAVO_A to TAVO_Z (see README).\n"
    "To use the program, just follow the instructions on the screen.\n\n"
    "Disks are known by their volume labels, as written by FORMAT/V or any other\n"
    "utility.  For a disk without a label the program can write one, or use a name\n"
    "you type without writing anything on the disk.  Never let any utility write\n"
    "on an irreplaceable disk, such as a copy-protected program master.\n\n"
    "The menu options create, update, comment and list a database of your disks.\n"
    "DOS 2 subdirectories are fully supported, and sorting is fast even for many\n"
    "files.  Try a few disks first, then add as many as you like\n"
    "(well actually, the limit is set in a configuration file and can't be > 16K,\n"
    "assuming you don't run out of memory sooner.  Recovery from exceeding memory or\n"
    "configuration limits may be flakey.)\n\n"
    "One feature which is not immediately obvious: if you have entered descriptive\n"
    "comments for files on a disk, and then re-enter that disk into the database,\n"
    "the program will retain the comments for matching file and subdirectory names. \n"
    "Thus you should feel free to re-enter a disk after even small changes have been\n"
    "made.\n\n",

    "                       If you have problems\n\n"
    "The run-time library reports rare severe errors with terse messages such as\n"
    "FREE, ALLOC or WRITE.  They should not occur in normal operation, but the\n"
    "program may not survive running out of memory.  Watch for the low core\n"
    "warning when adding disks or comments; when it appears, stop adding disks\n"
    "or comments to the database and do a disk save before continuing.\n\n"
    "If the core left display (Display statistics option) doesn't always seem to\n"
    "make sense, the reason is that it reports only the contiguous free space. \n"
    "Removing a disk from the database usually creates a hole in the memory which is\n"
    "not reflected in this number.  Most if not all of this space is still available\n"
    "and will be reused by the next addition to the database.  Fragments of core too\n"
    "small to be used may also be created; you may find that you have more space if\n"
    "you save the database on disk and then restart the program.\n\n"
    "ANSI escape sequences are used to position the cursor and clear the screen; if\n"
    "funny characters appear on the screen instead, you probably need to include a\n"
    "line reading \"DEVICE=ANSI.SYS\" in your CONFIG.SYS file (ANSI55.SYS for SANYO\n"
    "550 series with video board).\n\n",

    "                       Sharing DORNAVIK\n\n"
    "DORNAVIK catalogues a collection of floppy disks: what is on which disk, with\n"
    "your own comments and categories for every file.  This edition runs on Linux\n"
    "and reads floppy drives, disk images and folders.\n\n"
    "You may use, copy and give away this program freely, as long as it is not\n"
    "changed and no money is asked for it.  Pass it on to anyone with boxes of\n"
    "old disks.\n\n"
    "It comes without any warranty.  Your database file is the only copy of your\n"
    "catalogue: keep the .BAK file that every save leaves, and copy the database\n"
    "to another disk now and then.\n\n",
};

}  // namespace

void instructions(platform::Console& con) {
  for (const char* screen : kScreens) {
    con.print("\e[H\e[2J");
    con.print("%s", screen);
    con.print("Hit any key to continue...");
    con.readnoecho();
  }
  con.print("\e[H\e[2J");
}

}  // namespace shell
