#include "scan/diskadd.h"

#include "scan/testing.h"

namespace scan {
namespace {

using catalogue::cat;
using platform::memdir;
using platform::memfile;
using V = std::vector<std::string>;

const std::string kHit = "\nHit SPACE bar to read next disk, any other key if done: ";
const std::string kNoLabel =
    std::string("No volume name found, enter\n") +
    "    \x1b[1mL\x1b[0m - to write a label on the disk\n" +
    "    \x1b[1mE\x1b[0m - to enter a name to use without writing on disk\n" +
    "    \x1b[1mENTER\x1b[0m - to skip\n" + "Enter option L,E,ENTER: ";
const std::string kReplace = "This volume is already in the database, replace it (Y/N)? ";
const std::string kEmptyWalk = "No files found in A:\\*.*\nNo subdirectories in A:\\*.*\n";

class Add : public ScanTest {
 protected:
  std::string run(const std::string& keys) {
    con.type(keys);
    diskadd(dos);
    EXPECT_TRUE(con.drained()) << "keys left over";
    return con.take();
  }
  static std::string volumes() {
    std::string s;
    for (uint16_t v = 0; v < cat.nvolumes; v++)
      s += "[" + std::string(cat.volumes[v]->name.str()) + "]";
    return s;
  }
};

TEST_F(Add, EachSpaceReadsTheNextDiskOfTheChanger) {
  insert({disk("WORK", {memfile("A.TXT", "1"), memdir("SUB", {memfile("B.TXT", "22")})}),
          disk("GAMES", {memfile("COMMAND.COM", "x")}), disk("THIRD", {})});
  std::string out = run("   x");
  EXPECT_EQ(out, kHit + "\nVolume name: WORK       \n" + kHit + "\nVolume name: GAMES      \n" +
                     "No subdirectories in A:\\*.*\n" + kHit + "\nVolume name: THIRD      \n" +
                     kEmptyWalk + kHit);
  ASSERT_EQ(cat.nvolumes, 3);
  const catalogue::VolumeRecord& w = *cat.volumes[0];
  EXPECT_EQ(w.total, 354u * 2 * 512);
  EXPECT_EQ(w.free, 300u * 2 * 512);
  EXPECT_EQ(w.files, 2);
  EXPECT_EQ(w.subdirs, 1);
  EXPECT_EQ(w.indexed, (2026 - 1980) * 512 + 12 * 32 + 20);
  EXPECT_EQ(w.bootable, 'N');
  EXPECT_EQ(cat.volumes[1]->bootable, 'Y');
  EXPECT_EQ(cat.volumes[1]->files, 1);
  EXPECT_EQ(cat.volumes[2]->files, 0);
  EXPECT_EQ(cat.files[2]->vol(), 1);
  EXPECT_EQ(cat.unsaved, 1);
  EXPECT_EQ(drives.taken('A'), 3u);
}

TEST_F(Add, NoDriveOrAnEmptyChangerEndsTheOption) {
  insert({disk("ONLY", {memfile("F", "")})});
  std::string invalid = std::string("\n") + BEL + "Invalid indexing drive mode letter A:\n\n";
  EXPECT_EQ(run("  "), kHit + "\nVolume name: ONLY       \n" + "No subdirectories in A:\\*.*\n" +
                           kHit + invalid);
  EXPECT_EQ(cat.nvolumes, 1);
  config::cfg.root = "Q:\\";
  config::cfg.wild = "Q:\\*.*";
  EXPECT_EQ(run(" "), kHit + "\n" + BEL + "Invalid indexing drive mode letter Q:\n\n");
  EXPECT_EQ(cat.nvolumes, 1);
}

// A changer's disk that cannot be read is told and passed over; after the last
// disk the option ends with one line. Each such line starts below the prompt.
TEST_F(Add, ChangerPassesOverAFileThatIsNoDiskAndEndsAfterTheLast) {
  insert({disk("ONE", {}), disk("TWO", {}), disk("THREE", {})});
  drives.disks['A'][1].unreadable = true;
  drives.warn = [this](const std::string& w) { con.print("%s\n", w.c_str()); };
  EXPECT_EQ(run("    "), kHit + "\nVolume name: ONE        \n" + kEmptyWalk + kHit +
                             "\nDrive A: a disk in memory cannot be read\n" + kHit +
                             "\nVolume name: THREE      \n" + kEmptyWalk + kHit +
                             "\nDrive A: every disk has been read\n");
  EXPECT_EQ(volumes(), "[ONE        ][THREE      ]");
}

TEST_F(Add, UnreadableDiskIsAnInvalidDrive) {
  insert({disk("X", {})});
  drives.current('A')->unreadable = true;
  EXPECT_EQ(run(" "), kHit + "\n" + BEL + "Invalid indexing drive mode letter A:\n\n");
  EXPECT_EQ(cat.nvolumes, 0);
}

TEST_F(Add, DiskWithoutLabel) {
  static const struct {
    const char* keys;
    std::string said;  // after the dialog's prompt
    std::string stored;
    std::optional<std::string> label;  // on the disk afterwards
  } cases[] = {
      {"lwork\nx",
       "l\nEnter desired volume name: \x1b[KWORK\nNew volume label written\n"
       "Volume name: WORK       \n" +
           kEmptyWalk + kHit,
       "[WORK       ]", "WORK       "},
      {"l\n", "l\nEnter desired volume name: \n", "", std::nullopt},
      {"emine\nx",
       "e\nEnter name for this disk: \x1b[KMINE\nVolume name: MINE       \n" + kEmptyWalk +
           "Name used but not written to disk\n" + kHit,
       "[MINE       ]", std::nullopt},
      {"E\nx", "E\nEnter name for this disk: \n" + kHit, "", std::nullopt},
      {"\r", "\r\n", "", std::nullopt},
      {"q", "q\n", "", std::nullopt},
  };
  for (const auto& c : cases) {
    start(100, 10, 10);
    insert({disk("", {})});
    EXPECT_EQ(run(std::string(" ") + c.keys), kHit + "\n" + kNoLabel + c.said) << c.keys;
    EXPECT_EQ(volumes(), c.stored) << c.keys;
    EXPECT_EQ(drives.disks['A'][0].label, c.label) << c.keys;
  }
}

TEST_F(Add, DamagedLabelCountsAsNone) {
  insert({disk("", {})});
  drives.current('A')->label = std::string("A\x1b[2JB     ", 11);
  EXPECT_EQ(run(" \r"), kHit + "\n" + BEL + "Volume label A.[2JB      is damaged, not used\n" +
                            kNoLabel + "\r\n");
  EXPECT_EQ(cat.nvolumes, 0);
}

TEST_F(Add, SameNameAsksToReplace) {
  auto work = [](std::string contents) { return disk("WORK", {memfile("F.TXT", contents)}); };
  insert({work("1"), disk("OTHER", {}), work("22"), work("333"), disk("work", {})});
  run("  x");
  ASSERT_EQ(volumes(), "[WORK       ][OTHER      ]");
  EXPECT_EQ(run(" n"), kHit + "\nVolume name: WORK       \n" + kReplace + "Y\bn\n");
  EXPECT_EQ(volumes(), "[WORK       ][OTHER      ]");
  EXPECT_EQ(run(" \rx"), kHit + "\nVolume name: WORK       \n" + kReplace + "Y\b\r\n" +
                             "No subdirectories in A:\\*.*\n" + "Volume WORK        replaced\n" +
                             kHit);
  EXPECT_EQ(volumes(), "[OTHER      ][WORK       ]");
  EXPECT_EQ(cat.nfiles, 1);
  EXPECT_EQ(cat.files[0]->size, 3u);
  EXPECT_EQ(cat.files[0]->vol(), 1);
  run(" x");  // "work    " differs in case: a new volume
  EXPECT_EQ(volumes(), "[OTHER      ][WORK       ][work       ]");
}

TEST_F(Add, LimitOfDisks) {
  start(100, 2, 10);
  insert({disk("ONE", {}), disk("TWO", {}), disk("THREE", {})});
  std::string out = run("  ");
  EXPECT_TRUE(out.ends_with(kHit + "\nVolume name: TWO        \n" + kEmptyWalk +
                            "Reached limit of 2 disks\n"))
      << out;
  EXPECT_EQ(cat.nvolumes, 2);
  EXPECT_EQ(run(""), "Reached limit of 2 disks\n");
}

TEST_F(Add, BootableWhenCommandComIsAnywhere) {
  static const struct {
    std::vector<platform::MemEntry> root;
    char bootable;
  } cases[] = {
      {{memfile("COMMAND.COM", "")}, 'Y'},
      {{memfile("command.com", "")}, 'Y'},
      {{memfile("T.ARC", arcmember("COMMAND.COM", "", 0) + kArcEnd)}, 'Y'},
      {{memdir("DOS", {memfile("COMMAND.COM", "")})}, 'Y'},
      {{memfile("COMMAND.CO", ""), memfile("COMMAND", ""), memfile("COMMAN.COM", "")}, 'N'},
      {{}, 'N'},
  };
  int n = 0;
  for (const auto& c : cases) {
    start(100, 10, 10);
    insert({disk("D" + std::to_string(n), c.root)});
    run(" x");
    ASSERT_EQ(cat.nvolumes, 1);
    EXPECT_EQ(cat.volumes[0]->bootable, c.bootable) << n++;
  }
}

TEST_F(Add, CommentsFollowTheSameFilesToTheNewReading) {
  uint16_t d1 = 0x2821, d2 = 0x2A21;
  insert({disk("WORK",
               {
                   memfile("STAY.TXT", "old", d1),
                   memfile("INTO.TXT", "12345", d1),
                   memfile("NOTSAME.TXT", "12345", d1),
                   memfile("OLD.ARC", arcmember("OUT.DAT", "zz", 7, d2) +
                                          arcmember("KEEP.DAT", "", 3) + kArcEnd),
                   memdir("SUB", {memfile("DEEP.TXT", "x")}),
                   memfile("UNCOMM.TXT", ""),
               }),
          disk("WORK", {
                           memfile("STAY.TXT", "changed size", d2),
                           memfile("NEW.ARC", arcmember("INTO.TXT", "", 5, d1) +
                                                  arcmember("NOTSAME.TXT", "", 6, d1) + kArcEnd),
                           memfile("OUT.DAT", "1234567", d2),
                           memfile("OLD.ARC", arcmember("KEEP.DAT", "", 99) + kArcEnd),
                           memfile("DEEP.TXT", "x"),
                           memdir("SUB", {memfile("DEEP.TXT", "x")}),
                           memfile("UNCOMM.TXT", ""),
                       })});
  run(" x");
  ASSERT_EQ(filenames(), (V{"STAY.TXT", "INTO.TXT", "NOTSAME.TXT", "OLD.ARC", "  OUT.DAT",
                            "  KEEP.DAT", "UNCOMM.TXT", "DEEP.TXT"}));
  auto note = [](uint16_t i, const char* comment, const char* category) {
    if (comment) cat.files[i]->comment = platform::CoreText::make(comment);
    if (category) cat.files[i]->category = platform::CoreText::make(category);
  };
  note(0, "stays", "Games");
  note(1, "went into an archive", nullptr);
  note(2, "archive size differs", nullptr);
  note(4, "came out of one", nullptr);
  note(5, nullptr, "Utilities");
  note(7, "in SUB only", nullptr);
  cat.unsaved = 0;
  EXPECT_EQ(run(" yx"), kHit + "\nVolume name: WORK       \n" + kReplace + "Y\by\n" +
                            "Volume WORK        replaced\n" + kHit);
  ASSERT_EQ(filenames(), (V{"STAY.TXT", "NEW.ARC", "  INTO.TXT", "  NOTSAME.TXT", "OUT.DAT",
                            "OLD.ARC", "  KEEP.DAT", "DEEP.TXT", "UNCOMM.TXT", "DEEP.TXT"}));
  auto text = [](const platform::MaybeText& t) { return t ? t->str() : "-"; };
  const std::string want[][2] = {
      {"stays", "Games"},
      {"-", "-"},
      {"went into an archive", "-"},
      {"-", "-"},
      {"came out of one", "-"},
      {"-", "-"},
      {"-", "Utilities"},
      {"-", "-"},
      {"-", "-"},
      {"in SUB only", "-"},
  };
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    EXPECT_EQ(text(cat.files[i]->comment), want[i][0]) << i;
    EXPECT_EQ(text(cat.files[i]->category), want[i][1]) << i;
  }
  EXPECT_EQ(cat.unsaved, 1);
}

TEST_F(Add, EveryMatchOfAnOldFileGetsItsNote) {
  const uint16_t d1 = 0x2821, d2 = 0x2A21, t1 = 0x6000, t2 = 0x7000;
  insert({disk("WORK", {memfile("X.TXT", "12345", d1, t1),
                        memfile("OLD.ARC", arcmember("Y.DAT", "", 3, d1, t1) + kArcEnd),
                        memfile("Z.TXT", "1234", d1)}),
          disk("WORK",
               {memfile("X.TXT", "changed", d2),
                memfile("A.ARC", arcmember("X.TXT", "", 5, d1, t2) + arcmember("Z.TXT", "", 4, d1) +
                                     kArcEnd),
                memfile("B.ARC", arcmember("X.TXT", "", 5, d2, t1) + arcmember("Z.TXT", "", 5, d1) +
                                     kArcEnd),
                memfile("OTHER.ARC", arcmember("Y.DAT", "", 3, d1, t1) + kArcEnd),
                memfile("Y.DAT", "123", d1, t2), memdir("SUB", {memfile("X.TXT", "12345", d1)})})});
  run(" x");
  ASSERT_EQ(filenames(), (V{"X.TXT", "OLD.ARC", "  Y.DAT", "Z.TXT"}));
  cat.files[0]->comment = platform::CoreText::make("x");
  cat.files[2]->category = platform::CoreText::make("y");
  cat.files[3]->comment = platform::CoreText::make("z");
  run(" yx");
  static const struct {
    const char* file;
    const char* comment;
    const char* category;
  } want[] = {
      {"X.TXT", "x", "-"},      // both plain: size and date do not count
      {"A.ARC", "-", "-"},      //
      {"  X.TXT", "x", "-"},    // into an archive, same size and date, other time
      {"  Z.TXT", "z", "-"},    // one old file, two new matches: both served
      {"B.ARC", "-", "-"},      //
      {"  X.TXT", "-", "-"},    // same size, other date
      {"  Z.TXT", "-", "-"},    // same date, other size
      {"OTHER.ARC", "-", "-"},  //
      {"  Y.DAT", "-", "-"},    // both members of archives of other names
      {"Y.DAT", "-", "y"},      // out of an archive, same size and date
      {"X.TXT", "-", "-"},      // another directory
  };
  auto text = [](const platform::MaybeText& t) { return t ? t->str() : "-"; };
  ASSERT_EQ(cat.nfiles, std::size(want));
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    EXPECT_EQ(filenames()[i], want[i].file) << i;
    EXPECT_EQ(text(cat.files[i]->comment), want[i].comment) << i << " " << want[i].file;
    EXPECT_EQ(text(cat.files[i]->category), want[i].category) << i << " " << want[i].file;
  }
}

TEST_F(Add, NoCoreForTheCommentCopiesKeepsBothVolumes) {
  std::string big(3000, 'c');
  insert({disk("WORK", {memfile("A.TXT", "")}), disk("WORK", {memfile("A.TXT", "")})});
  run(" x");
  cat.files[0]->comment = platform::CoreText::make(big);
  cat.unsaved = 0;
  // Enough for the volume and the walk, not for a second copy of the comment.
  auto eaten = platform::CoreBlock::make(platform::coreleft() - 2900);
  ASSERT_TRUE(eaten);
  std::string out = run(" y");
  EXPECT_TRUE(
      out.ends_with(std::string("\n") + BEL +
                    "Out of core in routine diskadd, in core data for this disk garbaged\n"))
      << out;
  EXPECT_EQ(volumes(), "[WORK       ][WORK       ]");
  EXPECT_EQ(cat.unsaved, 0);
}

TEST_F(Add, NoCoreForTheVolume) {
  insert({disk("WORK", {memfile("A.TXT", "")})});
  auto eaten = platform::CoreBlock::make(platform::coreleft() - 20);
  ASSERT_TRUE(eaten);
  EXPECT_EQ(run(" "), kHit + "\nVolume name: WORK       \n\n" + BEL +
                          "Out of core in routine diskadd, in core data for this disk garbaged\n");
  EXPECT_EQ(cat.nvolumes, 0);
  EXPECT_EQ(cat.nfiles, 0);
}

TEST_F(Add, WarnsWhenCoreIsLow) {
  insert({disk("WORK", {memfile("A.TXT", "")})});
  auto eaten = platform::CoreBlock::make(platform::coreleft() - 4000);
  ASSERT_TRUE(eaten);
  std::string out = run(" x");
  char warning[100];
  std::snprintf(warning, sizeof warning, "\x1b[1mWarning, only %lu bytes of core left\x1b[0m\n",
                static_cast<unsigned long>(platform::coreleft()));
  EXPECT_NE(out.find(warning), std::string::npos) << out;
}

TEST_F(Add, IndexedDateStaysInsideWhatDosCanHold) {
  static const struct {
    platform::DateTime started;
    uint16_t packed;
  } cases[] = {
      {{1986, 9, 6, 0, 0, 0}, 6 * 512 + 9 * 32 + 6},
      {{1980, 1, 1, 0, 0, 0}, 33},
      {{1970, 1, 1, 0, 0, 0}, 33},
      {{2107, 12, 31, 0, 0, 0}, 127 * 512 + 12 * 32 + 31},
      {{2200, 6, 1, 0, 0, 0}, 127 * 512 + 12 * 32 + 31},
  };
  for (const auto& c : cases) {
    start(100, 10, 10);
    platform::started = c.started;
    insert({disk("D", {})});
    run(" x");
    ASSERT_EQ(cat.nvolumes, 1);
    EXPECT_EQ(cat.volumes[0]->indexed, c.packed) << c.started.year;
  }
}

}  // namespace
}  // namespace scan
