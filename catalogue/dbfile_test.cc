#include "catalogue/dbfile.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "catalogue/dbtest.h"

namespace catalogue {
namespace {

const std::string kBel = "\a";
constexpr char kLoadPrompt[] = "\nName of input file (default DORNAVIK.DIR): ";
// The prompt answered with Enter, freecat's line end, the loading notice.
const std::string kStart = std::string(kLoadPrompt) + "\n\n\nLoading...";

// Two volumes, Root and three subdirectories, five files, no texts.
void fillsmall() {
  addvolume("WORK", 3, 2);
  addvolume("GAMES", 2, 1);
  addsubdir("\\UTIL", 0);
  addsubdir("\\UTIL\\ARC", 0);
  addsubdir("\\ARCADE", 1);
  addfile("COMMAND", "COM", 0, 0);
  addfile("PKARC", "EXE", 0, 1);
  addfile("README", "", 0, 2);
  addfile("PACMAN", "ARC", 1, 3);
  addfile("PACMAN", "EXE", 1 | kMemberFlag, 3);
}

std::string saved(platform::MemFiles& mem) {
  return mem.files.count("DORNAVIK.DIR") ? mem.files["DORNAVIK.DIR"] : "<no file>";
}

TEST_F(DbTest, SizeOfTwoVolumesFourSubdirectoriesFiveFiles) {
  fillsmall();
  EXPECT_EQ(save(), "\nName of output file (default DORNAVIK.DIR): \nWritten to disk\n");
  size_t names = 4 + 5 + 9 + 7;  // Root, \UTIL, \UTIL\ARC, \ARCADE
  EXPECT_EQ(saved(mem).size(), 9 + 4 + 6 + 2 * 26 + (4 * 2 + names + 4) + 5 * 27);
}

TEST_F(DbTest, BytesAreThoseOfTheLayout) {
  fillsmall();
  cat.files[1]->comment = platform::CoreText::make("packer");
  cat.files[2]->comment = platform::CoreText::make("read me first");
  cat.files[2]->category = platform::CoreText::make("Docs");
  cat.files[3]->category = platform::CoreText::make("Games");
  save();
  DbBytes want;
  want.header(2, 4, 5)
      .volume("WORK", 3, 2)
      .volume("GAMES", 2, 1)
      .subdir(0, "Root")
      .subdir(0, "\\UTIL")
      .subdir(0, "\\UTIL\\ARC")
      .subdir(1, "\\ARCADE");
  want.fixed("COMMAND", "COM", 0, 0, 1234).marked(nullptr).marked(nullptr);
  // A comment without a category: its 25 bytes, "C", the comment, 0Ah and a blank.
  want.fixed("PKARC", "EXE", 0, 1, 1235).marked("packer").marked(nullptr);
  want.fixed("README", "", 0, 2, 1236).marked("read me first").marked("Docs");
  want.fixed("PACMAN", "ARC", 1, 3, 1237).marked(nullptr).marked("Games");
  want.fixed("PACMAN", "EXE", 0x8001, 3, 1238).marked(nullptr).marked(nullptr);
  EXPECT_EQ(saved(mem), want.b);
  EXPECT_EQ(want.b.substr(0, 13), std::string("DORNAVIK\n3.0\n"));
}

TEST_F(DbTest, SavedCatalogueLoadsBackAsItWas) {
  fillsmall();
  const std::string odd = std::string("G\xE9MES\x01", 6) + "     ";  // kept byte for byte
  cat.volumes[1]->name.assign(odd);
  cat.volumes[1]->bootable = 'Y';
  cat.files[4]->comment = platform::CoreText::make("");
  cat.files[4]->category = platform::CoreText::make("Arcade");
  cat.unsaved = 1;
  save();
  EXPECT_EQ(cat.unsaved, 0);
  std::string before = mem.files["DORNAVIK.DIR"];
  resetcat(100, 10, 20);
  std::string out = load();
  EXPECT_EQ(out, kStart + "\n");
  ASSERT_EQ(cat.nvolumes, 2);
  ASSERT_EQ(cat.nsubdirs, 4);
  ASSERT_EQ(cat.nfiles, 5);
  EXPECT_TRUE(validcat());
  EXPECT_EQ(cat.volumes[1]->name.str(), odd);
  EXPECT_EQ(cat.volumes[1]->bootable, 'Y');
  EXPECT_EQ(cat.volumes[0]->files, 3);
  EXPECT_EQ(cat.subdirnames[2]->str(), "\\UTIL\\ARC");
  EXPECT_EQ(cat.subdirvolumes[3], 1);
  EXPECT_EQ(std::string(cat.files[4]->name), "PACMAN");
  EXPECT_EQ(cat.files[4]->volume, 0x8001);
  EXPECT_EQ(cat.files[4]->subdir, 3);
  ASSERT_TRUE(cat.files[4]->comment);
  EXPECT_EQ(cat.files[4]->comment->str(), "");
  EXPECT_EQ(cat.files[4]->category->str(), "Arcade");
  EXPECT_FALSE(cat.files[0]->comment);
  for (uint16_t i = 0; i < 5; i++) EXPECT_EQ(cat.order[i], i);
  save();  // the same bytes again (the first file went to .BAK)
  EXPECT_EQ(mem.files["DORNAVIK.DIR"], before);
}

TEST_F(DbTest, VersionLines) {
  static const struct {
    const char* version;
    bool release1;
  } cases[] = {{"3.0", false}, {"2.2", false}, {"", false}, {"2.9999", false},
               {"1", true},    {"1.10", true}, {"1x", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    resetcat(100, 10, 20);
    DbBytes db;
    db.header(1, 1, 2, c.version).volume("OLD").subdir(0, "Root");
    db.file("A", "TXT", 0, 0, "first", c.release1 ? nullptr : "Cat", c.release1);
    db.file("B", "", 0, 0, nullptr, nullptr, c.release1);
    mem.files["DORNAVIK.DIR"] = db.b;
    std::string out = load();
    EXPECT_EQ(out.substr(out.size() - 11), "Loading...\n");
    ASSERT_EQ(cat.nfiles, 2);
    EXPECT_EQ(cat.files[0]->comment->str(), "first");
    EXPECT_EQ(bool(cat.files[0]->category), !c.release1);
    EXPECT_FALSE(cat.files[1]->category);
    EXPECT_FALSE(cat.files[1]->comment);
  }
}

TEST_F(DbTest, CountsAtTheMaximaLoadOneMoreDoesNot) {
  static const struct {
    uint16_t files, disks, subdirs;
    bool loads;
  } cases[] = {
      {6, 3, 4, true},  {7, 3, 4, false}, {6, 4, 4, false},
      {6, 3, 5, false}, {0, 0, 1, true},  {0, 0, 0, false},  // no Root: a read error
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.files << " " << c.disks << " " << c.subdirs);
    resetcat(6, 3, 4);
    DbBytes db;
    db.header(c.disks, c.subdirs, c.files);
    for (int i = 0; i < c.disks; i++) db.volume("V" + std::to_string(i));
    for (int i = 0; i < c.subdirs; i++) db.subdir(0, i == 0 ? "Root" : "\\D" + std::to_string(i));
    for (int i = 0; i < c.files; i++) db.file("F" + std::to_string(i), "", 0, 0);
    mem.files["DORNAVIK.DIR"] = db.b;
    std::string out = load();
    EXPECT_TRUE(validcat());
    if (c.loads) {
      EXPECT_EQ(out, kStart + "\n");
      EXPECT_EQ(cat.nfiles, c.files);
      EXPECT_EQ(cat.nvolumes, c.disks);
      EXPECT_EQ(cat.nsubdirs, c.subdirs);
      continue;
    }
    if (c.subdirs == 0) {
      EXPECT_NE(out.find("Error reading database, nv, ns, nf = -1, -1, -1.\n"), std::string::npos);
    } else {
      EXPECT_EQ(out, kStart + kBel + "Database too large, has " + std::to_string(c.files) +
                         " files, " + std::to_string(c.disks) + " disks, " +
                         std::to_string(c.subdirs) +
                         " subdirectories.\nConfiguration info must be changed to read this "
                         "database.\n");
    }
    EXPECT_EQ(cat.nfiles, 0);
    EXPECT_EQ(cat.nvolumes, 0);
    EXPECT_EQ(cat.nsubdirs, 1);
    EXPECT_EQ(cat.subdirnames[0]->str(), "Root");
  }
}

// A good file of 2 volumes, 3 subdirectories and 7 files with texts, with the
// offset at which each record starts.
struct Layout {
  std::string bytes;
  std::vector<size_t> vol, sub, file;
  size_t end;
};

Layout goodfile() {
  Layout l;
  DbBytes db;
  db.header(2, 3, 7);
  auto mark = [&](std::vector<size_t>& v) { v.push_back(db.b.size()); };
  mark(l.vol), db.volume("FIRST");
  mark(l.vol), db.volume("SECOND");
  mark(l.sub), db.subdir(0, "Root");
  mark(l.sub), db.subdir(0, "\\DOS");
  mark(l.sub), db.subdir(1, "\\GAMES");
  mark(l.file), db.file("COMMAND", "COM", 0, 0, "the shell", "System");
  mark(l.file), db.file("FORMAT", "COM", 0, 1);
  mark(l.file), db.file("NOTES", "TXT", 0, 1, "notes");
  mark(l.file), db.file("GAMES", "ARC", 1, 2, nullptr, "Games");
  mark(l.file), db.file("ROGUE", "EXE", 0x8001, 3, "dungeon", "Games");
  mark(l.file), db.file("TETRIS", "EXE", 1, 2);
  mark(l.file), db.file("LAST", "", 1, 0, "x", "y");
  l.bytes = db.b;
  l.end = db.b.size();
  return l;
}

// Which record a cut at offset n falls in: the index of the last mark at or
// below n, or -1.
int within(const std::vector<size_t>& marks, size_t n) {
  int r = -1;
  for (size_t i = 0; i < marks.size(); i++)
    if (marks[i] <= n) r = int(i);
  return r;
}

TEST_F(DbTest, TruncatedAtEveryByte) {
  Layout l = goodfile();
  static const char* names[] = {"COMMAND.COM on FIRST      ", "FORMAT.COM on FIRST      ",
                                "NOTES.TXT on FIRST      ",   "GAMES.ARC on SECOND     ",
                                "ROGUE.EXE on SECOND     ",   "TETRIS.EXE on SECOND     ",
                                "LAST. on SECOND     "};
  for (size_t cut = 0; cut < l.end; cut++) {
    SCOPED_TRACE(testing::Message() << "cut at " << cut);
    resetcat(100, 10, 20);
    cat.unsaved = 1;  // kept as it was by a failed load
    mem.files["DORNAVIK.DIR"] = l.bytes.substr(0, cut);
    std::string out = load();
    int nv = -1, ns = -1, nf = -1;
    if (cut >= l.vol[0]) nv = within(l.vol, cut);
    // A subdirectory counts once its name line is read whole.
    if (cut >= l.sub[0]) ns = within(l.sub, cut) - 1;
    if (cut >= l.file[0]) {
      ns = 2;
      nf = within(l.file, cut);
    }
    std::string want = kStart + kBel +
                       "\nError reading database, nv, ns, nf = " + std::to_string(nv) + ", " +
                       std::to_string(ns) + ", " + std::to_string(nf) + ".\n";
    if (nf >= 1) {
      bool fixed = cut >= l.file[nf] + 25;
      std::string good = names[nf - 1], bad = fixed ? names[nf] : "?.? on ?";
      // "%s.%s on %s" with the volume name as stored: 11 characters.
      want += "Last good, first bad: " + good + " and " + bad + "\n";
    }
    EXPECT_EQ(out, want);
    EXPECT_EQ(cat.nvolumes, 0);
    EXPECT_EQ(cat.nfiles, 0);
    EXPECT_EQ(cat.nsubdirs, 1);
    EXPECT_EQ(cat.unsaved, 1);
    EXPECT_TRUE(validcat());
  }
  resetcat(100, 10, 20);
  mem.files["DORNAVIK.DIR"] = l.bytes;
  EXPECT_EQ(load(), kStart + "\n");
  EXPECT_EQ(cat.nfiles, 7);
}

TEST_F(DbTest, IndicesOutOfRangeAreReadErrors) {
  static const struct {
    const char* what;
    uint16_t subvol, filevol, filesub;
    bool loads;
    const char* marks;
  } cases[] = {
      {"all in range", 1, 1, 1, true, ""},
      {"subdirectory on volume past the count", 2, 1, 1, false, "1, 1, -1"},
      {"file on volume past the count", 1, 2, 1, false, "1, 1, 1"},
      {"member on volume past the count", 1, 0x8002, 0, false, "1, 1, 1"},
      {"file in subdirectory past the count", 1, 1, 2, false, "1, 1, 1"},
      {"member of a file past the count", 1, 0x8001, 3, false, "1, 1, 1"},
      {"member of the last file", 1, 0x8001, 2, true, ""},
      {"member of itself", 1, 0x8001, 1, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetcat(100, 10, 20);
    DbBytes db;
    db.header(2, 2, 3).volume("ONE").volume("TWO").subdir(0, "Root").subdir(c.subvol, "\\SUB");
    db.file("A", "", 0, 0).file("B", "", c.filevol, c.filesub).file("C", "", 1, 0);
    mem.files["DORNAVIK.DIR"] = db.b;
    std::string out = load();
    EXPECT_TRUE(validcat());
    if (c.loads) {
      EXPECT_EQ(cat.nfiles, 3) << out;
      continue;
    }
    EXPECT_NE(out.find(std::string("Error reading database, nv, ns, nf = ") + c.marks + ".\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(cat.nfiles, 0);
  }
}

TEST_F(DbTest, RootMayNameAnyVolumeThatExists) {
  static const struct {
    uint16_t volumes, rootvol;
    bool loads;
  } cases[] = {{0, 0, true}, {2, 1, true}, {2, 2, false}, {0, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volumes << " " << c.rootvol);
    resetcat(100, 10, 20);
    DbBytes db;
    db.header(c.volumes, 1, 0);
    for (int i = 0; i < c.volumes; i++) db.volume("V" + std::to_string(i));
    db.subdir(c.rootvol, "Root");
    mem.files["DORNAVIK.DIR"] = db.b;
    load();
    EXPECT_EQ(cat.nvolumes, c.loads ? c.volumes : 0);
    EXPECT_TRUE(validcat());
  }
}

TEST_F(DbTest, CountsThatLie) {
  Layout l = goodfile();
  static const struct {
    const char* what;
    uint16_t v, s, f;
    const char* expect;  // the tail of the output
  } cases[] = {
      {"more files than there are", 2, 3, 9, "nv, ns, nf = 1, 2, 7.\n"},
      {"fewer files: the rest is ignored", 2, 3, 4, "Loading...\n"},
      {"no files at all", 2, 3, 0, "Loading...\n"},
      // The records after the lie are read from the wrong bytes: whatever the
      // outcome, nothing may point nowhere.
      {"more volumes: Root read as a volume", 3, 3, 7, nullptr},
      {"fewer subdirectories: a file read as one", 2, 2, 7, nullptr},
      {"more subdirectories: a file read as one", 2, 4, 7, nullptr},
      {"more of everything", 9, 9, 9, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetcat(100, 10, 20);
    std::string bytes = l.bytes;
    DbBytes counts;
    counts.word(c.v).word(c.s).word(c.f);
    bytes.replace(13, 6, counts.b);
    mem.files["DORNAVIK.DIR"] = bytes;
    std::string out = load();
    if (c.expect) {
      EXPECT_NE(out.find(c.expect), std::string::npos) << out;
      ;
    }
    EXPECT_TRUE(validcat());
    if (out.find("Error reading database") != std::string::npos) {
      EXPECT_EQ(cat.nfiles, 0);
      ;
    }
  }
}

// FFFFh is what the old reader got at the end of the file, so a count or a
// subdirectory's volume index of FFFFh is a read error before any maximum is
// looked at.
TEST_F(DbTest, WordFFFFIsTheEndOfTheFile) {
  static const struct {
    uint16_t v, s, f, subvol;
    const char* marks;
  } cases[] = {
      {0xFFFF, 1, 0, 0, "-1, -1, -1"},
      {0, 0xFFFF, 0, 0, "-1, -1, -1"},
      {0, 1, 0xFFFF, 0, "-1, -1, -1"},
      {1, 1, 0, 0xFFFF, "0, -1, -1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v << " " << c.s << " " << c.f << " " << c.subvol);
    resetcat(100, 10, 20);
    DbBytes db;
    db.header(c.v, c.s, c.f);
    if (c.v == 1) db.volume("V");
    db.subdir(c.subvol, "Root");
    mem.files["DORNAVIK.DIR"] = db.b;
    EXPECT_EQ(load(), kStart + kBel + "\nError reading database, nv, ns, nf = " + c.marks + ".\n");
    EXPECT_EQ(cat.nsubdirs, 1);
    EXPECT_TRUE(validcat());
  }
}

TEST_F(DbTest, LongLines) {
  static const struct {
    int len;
    bool loads;
  } cases[] = {{254, true}, {255, false}, {300, false}, {600, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.len);
    for (int where = 0; where < 3; where++) {  // subdirectory name, comment, category
      SCOPED_TRACE(where);
      resetcat(100, 10, 20);
      std::string text(size_t(c.len), char('a' + where));
      DbBytes db;
      db.header(1, 2, 2).volume("V").subdir(0, "Root").subdir(0, where == 0 ? text : "\\S");
      db.file("A", "", 0, 1, where == 1 ? text.c_str() : nullptr,
              where == 2 ? text.c_str() : nullptr);
      db.file("B", "", 0, 0, "ok", "ok");
      mem.files["DORNAVIK.DIR"] = db.b;
      std::string out = load();
      EXPECT_TRUE(validcat());
      // A longer line loses its 255th character and the rest is read as
      // the next field: whatever that gives, every index stays valid.
      if (!c.loads) continue;
      ASSERT_EQ(cat.nfiles, 2) << out;
      std::string_view got = where == 0   ? cat.subdirnames[1]->str()
                             : where == 1 ? cat.files[0]->comment->str()
                                          : cat.files[0]->category->str();
      EXPECT_EQ(got, text);
    }
  }
}

TEST_F(DbTest, TextKeepsItsHighBytesOnTheScreenControlCharactersAreDots) {
  DbBytes db;
  db.header(1, 1, 2).volume("\x1b[2J\x07VOL").subdir(0, "Root");
  db.file("\x1b[5m", "\x9b", 0, 0, "caf\xe9");
  db.fixed("NEXT", "", 0, 0);  // then the file ends
  mem.files["DORNAVIK.DIR"] = db.b;
  std::string out = load();
  EXPECT_NE(out.find("Last good, first bad: .[5m.\x9b on .[2J.VOL    and NEXT. on .[2J.VOL   \n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  // A database that ends cleanly keeps the comment as written (E9h is the
  // code page 437 letter, shown as such).
  db.marked(nullptr).marked(nullptr);
  mem.files["DORNAVIK.DIR"] = db.b;
  load();
  ASSERT_EQ(cat.nfiles, 2);
  EXPECT_EQ(cat.files[0]->comment->str(), "caf\xe9");
}

TEST_F(DbTest, NineByteNameIsCutToEight) {
  DbBytes db;
  db.header(1, 1, 1).volume("V").subdir(0, "Root");
  db.b += "ABCDEFGHIJKLM";  // no NUL in name or extension
  db.word(0).word(0).dword(0).word(0).word(0).marked(nullptr).marked(nullptr);
  mem.files["DORNAVIK.DIR"] = db.b;
  load();
  ASSERT_EQ(cat.nfiles, 1);
  EXPECT_EQ(std::string(cat.files[0]->name), "ABCDEFGH");
  EXPECT_EQ(std::string(cat.files[0]->ext), "JKL");
}

TEST_F(DbTest, MarkerFFIsAReadError) {
  DbBytes db;
  db.header(1, 1, 1).volume("V").subdir(0, "Root").fixed("A", "", 0, 0);
  db.b += "\xFF";
  mem.files["DORNAVIK.DIR"] = db.b;
  EXPECT_NE(load().find("nv, ns, nf = 0, 0, 0."), std::string::npos);
}

TEST_F(DbTest, NotADatabase) {
  static const char* cases[] = {"DORNAVIX\n3.0\n", "dornavik\n", "\n", "DORNAVI\n"};
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    resetcat(100, 10, 20);
    cat.unsaved = 1;
    mem.files["DORNAVIK.DIR"] = c;
    EXPECT_EQ(load(), kStart + kBel + "\nDORNAVIK.DIR is not a DORNAVIK database!\n");
    EXPECT_EQ(cat.nsubdirs, 1);
    EXPECT_EQ(cat.unsaved, 1);
  }
}

TEST_F(DbTest, MissingFileChangesNothing) {
  fillsmall();
  EXPECT_EQ(load("NONE\n"), "\nName of input file (default DORNAVIK.DIR): \x1b[KNONE\n" + kBel +
                                "File NONE.DIR not found\n");
  EXPECT_EQ(cat.nfiles, 5);
  EXPECT_EQ(*dbname, "NONE.DIR");
}

TEST_F(DbTest, UnsavedChangesAreAskedAbout) {
  fillsmall();
  mem.files["DORNAVIK.DIR"] = goodfile().bytes;
  cat.unsaved = 1;
  const std::string ask =
      "\n\aDatabase has not been saved, reading will destroy the in-core data.\n"
      "Do you want to do this (Y/N)? ";
  EXPECT_EQ(load("\r"), ask + "N\b\r\n");
  EXPECT_EQ(load("n"), ask + "N\bn\n");
  EXPECT_EQ(cat.nfiles, 5);
  EXPECT_FALSE(dbname);  // the name was never asked
  std::string out = load("y\n");
  EXPECT_EQ(out, ask + "N\by\n" + kLoadPrompt +
                     "\nFreeing previously used space, may take a while for large "
                     "database...\n\nLoading...\n");
  EXPECT_EQ(cat.nfiles, 7);
  EXPECT_EQ(cat.unsaved, 0);
  // Without volumes there is nothing to lose and no question.
  resetcat(100, 10, 20);
  cat.unsaved = 1;
  EXPECT_EQ(load(), kStart + "\n");
}

TEST_F(DbTest, RememberedName) {
  mem.files["B:\\DB\\MYDISKS.DIR"] = goodfile().bytes;
  setenv("TAVODIR", "B:\\DB\\MYDISKS.DIR", 1);
  std::string out = load();
  unsetenv("TAVODIR");
  EXPECT_EQ(out.substr(0, 50), "\nName of input file (default B:\\DB\\MYDISKS.DIR): \n");
  EXPECT_EQ(cat.nfiles, 7);
  settings.bak = 0;
  EXPECT_EQ(save("\nY"),
            "\nName of output file (default B:\\DB\\MYDISKS.DIR): \n"
            "File B:\\DB\\MYDISKS.DIR already exists, OK to overwrite it (Y/N)?  \bY\n"
            "Written to disk\n");
  save("OTHER\n");
  EXPECT_EQ(*dbname, "B:\\DB\\OTHER.DIR");
  EXPECT_TRUE(mem.files.count("B:\\DB\\OTHER.DIR"));
  save("C:\n");
  EXPECT_TRUE(mem.files.count("C:\\DB\\OTHER.DIR"));
  save("\\X\\\n");
  EXPECT_TRUE(mem.files.count("C:\\X\\OTHER.DIR"));
}

TEST_F(DbTest, OutOfCoreLeavesAConsistentCatalogue) {
  Layout l = goodfile();
  mem.files["DORNAVIK.DIR"] = l.bytes;
  bool sawoutofcore = false, sawload = false;
  for (uint32_t room = 0; room < 1200 && !sawload; room += 2) {
    SCOPED_TRACE(room);
    resetcat(100, 10, 20);
    cat.unsaved = 1;
    uint32_t left = platform::coreleft();
    auto eaten = platform::CoreBlock::make(left - room - 2 > left ? 0 : left - room - 2);
    std::string out = load();
    EXPECT_TRUE(validcat());
    if (out.find("\n\aOut of core in routine getqel, quit and restart recommended\n") !=
        std::string::npos) {
      sawoutofcore = true;
      EXPECT_EQ(cat.nfiles, 0);
      EXPECT_EQ(cat.nvolumes, 0);
      EXPECT_EQ(cat.nsubdirs, 1);
      EXPECT_EQ(cat.unsaved, 1);
    } else {
      EXPECT_EQ(out, kStart + "\n");
      EXPECT_EQ(cat.nfiles, 7);
      sawload = true;
    }
  }
  EXPECT_TRUE(sawoutofcore);
  EXPECT_TRUE(sawload);
}

}  // namespace
}  // namespace catalogue
