#include "merge/merge.h"

#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/dbtest.h"
#include "testing/faultyfiles.h"
#include "testing/scriptconsole.h"

namespace merge {
namespace {

using catalogue::cat;
using catalogue::DbBytes;

constexpr char kBanner[] = "DORNAVIK database merging utility version 2.0 - 8/3/86\n";

// First input: 2 volumes, Root + 2 subdirectories, 3 files.
DbBytes first() {
  DbBytes db;
  db.header(2, 3, 3).volume("ALPHA").volume("BETA");
  db.subdir(0, "Root").subdir(0, "\\A").subdir(1, "\\B");
  db.file("ONE", "TXT", 0, 1, "first comment", nullptr);
  db.file("TWO", "ARC", 1, 2, nullptr, "Archives");
  db.file("INNER", "DOC", 0x8001, 1, "inside", "Docs");
  return db;
}

// Second input: 2 volumes (one named as in the first), Root + 1, 4 files.
DbBytes second(const char* version = "2.2") {
  DbBytes db;
  db.header(2, 2, 4, version).volume("GAMMA").volume("ALPHA");
  db.subdir(0, "Root").subdir(1, "\\G");
  db.file("ROOTED", "", 0, 0, "in root", "R");
  db.file("DEEP", "EXE", 1, 1);
  db.file("PACK", "ARC", 1, 0);
  db.file("MEMBER", "C", 0x8001, 2, nullptr, "Src");
  return db;
}

class MergeTest : public catalogue::DbTest {
 protected:
  /// Runs the whole program with the three names typed.
  int runmerge(const std::string& keys = "ONE.DIR\nTWO.DIR\nOUT.DIR\n") {
    con.type(keys);
    return run(dos);
  }
};

TEST_F(MergeTest, MergesAndRenumbersTheSecondInput) {
  mem.files["ONE.DIR"] = first().b;
  mem.files["TWO.DIR"] = second().b;
  EXPECT_EQ(runmerge(), 0);
  EXPECT_EQ(con.take(), std::string(kBanner) +
                            "Enter name of first input database: \x1b[KONE.DIR\n"
                            "2 disks, 3 subdirectories, 3 files\n"
                            "Enter name of second input database: \x1b[KTWO.DIR\n"
                            "2 disks, 2 subdirectories, 4 files\n"
                            "Enter name for merged database: \x1b[KOUT.DIR\n"
                            "Error: duplicate volume name ALPHA      \n"
                            "** Done **\n");
  DbBytes want;
  want.header(4, 4, 7).volume("ALPHA").volume("BETA").volume("GAMMA").volume("ALPHA");
  want.subdir(0, "Root").subdir(0, "\\A").subdir(1, "\\B").subdir(3, "\\G");
  want.file("ONE", "TXT", 0, 1, "first comment", nullptr);
  want.file("TWO", "ARC", 1, 2, nullptr, "Archives");
  want.file("INNER", "DOC", 0x8001, 1, "inside", "Docs");
  want.file("ROOTED", "", 2, 0, "in root", "R");  // Root stays Root
  want.file("DEEP", "EXE", 3, 3);                 // subdirectory 1 becomes s1 = 3
  want.file("PACK", "ARC", 3, 0);
  want.file("MEMBER", "C", 0x8003, 5, nullptr, "Src");  // container 2 + f1
  EXPECT_EQ(mem.files["OUT.DIR"], want.b);
}

TEST_F(MergeTest, MergedFileLoadsWithEveryText) {
  mem.files["ONE.DIR"] = first().b;
  mem.files["TWO.DIR"] = second().b;
  runmerge();
  con.take();
  load("OUT.DIR\n");
  ASSERT_EQ(cat.nfiles, 7);
  EXPECT_TRUE(catalogue::validcat());
  EXPECT_EQ(cat.files[0]->comment->str(), "first comment");
  EXPECT_FALSE(cat.files[0]->category);
  EXPECT_EQ(cat.files[1]->category->str(), "Archives");
  EXPECT_EQ(cat.files[3]->comment->str(), "in root");
  EXPECT_EQ(cat.files[6]->category->str(), "Src");
  EXPECT_EQ(catalogue::dirof(*cat.files[6]).str(), "Root");  // its .ARC file is in the root
  EXPECT_EQ(catalogue::dirof(*cat.files[4]).str(), "\\G");
}

TEST_F(MergeTest, TextsKeepTheirHighBytes) {
  DbBytes one;
  one.header(1, 2, 1).volume("ALPHA").subdir(0, "Root").subdir(0, "\\CAF\x90");
  one.file("ONE", "TXT", 0, 1, "d\x8Aj\x82 vu",
           "\xAB"
           "cat\xBB");
  mem.files["ONE.DIR"] = one.b;
  mem.files["TWO.DIR"] = second().b;
  EXPECT_EQ(runmerge(), 0);
  const std::string& out = mem.files["OUT.DIR"];
  EXPECT_NE(out.find("\\CAF\x90\n"), std::string::npos);
  EXPECT_NE(out.find("Cd\x8Aj\x82 vu\nC\xAB"
                     "cat\xBB\n"),
            std::string::npos);
}

TEST_F(MergeTest, DatabaseWithItselfReportsEveryName) {
  DbBytes db;
  db.header(3, 1, 0).volume("C").volume("A").volume("B").subdir(0, "Root");
  mem.files["ONE.DIR"] = db.b;
  EXPECT_EQ(runmerge("ONE.DIR\nONE.DIR\nOUT.DIR\n"), 0);
  std::string out = con.take();
  EXPECT_NE(out.find("Error: duplicate volume name A          \n"
                     "Error: duplicate volume name B          \n"
                     "Error: duplicate volume name C          \n** Done **\n"),
            std::string::npos)
      << out;
  DbBytes want;
  want.header(6, 1, 0).volume("C").volume("A").volume("B").volume("C").volume("A").volume("B");
  want.subdir(0, "Root");
  EXPECT_EQ(mem.files["OUT.DIR"], want.b);
}

TEST_F(MergeTest, VersionsAccepted) {
  for (const char* v : {"2.2", "3.0", "", "9"}) {
    SCOPED_TRACE(v);
    mem.files.clear();
    mem.files["ONE.DIR"] = first().b;
    mem.files["TWO.DIR"] = second(v).b;
    EXPECT_EQ(runmerge(), 0);
    con.take();
  }
}

TEST_F(MergeTest, BadIndicesStopTheMergeBeforeTheyAreWritten) {
  static const struct {
    const char* what;
    uint16_t subvol, filevol, filesub;
  } cases[] = {
      {"subdirectory on a volume past the count", 2, 1, 1},
      {"file on a volume past the count", 1, 2, 1},
      {"file in a subdirectory past the count", 1, 1, 2},
      {"member of a file past the count", 1, 0x8000, 4},
  };
  for (int which = 0; which < 2; which++) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " in input " << which + 1);
      mem.files.clear();
      DbBytes bad;
      bad.header(2, 2, 4).volume("X").volume("Y").subdir(0, "Root").subdir(c.subvol, "\\S");
      bad.file("A", "", 0, 0).file("B", "", c.filevol, c.filesub).file("C", "", 1, 1);
      bad.file("D", "", 1, 0);
      mem.files["ONE.DIR"] = which == 0 ? bad.b : first().b;
      mem.files["TWO.DIR"] = which == 1 ? bad.b : first().b;
      EXPECT_EQ(runmerge(), 1);
      std::string out = con.take();
      EXPECT_EQ(out.substr(out.size() - 25), "Error reading input file\n");
      // What was written before stays; it is cut short, so G refuses it.
      ASSERT_TRUE(mem.files.count("OUT.DIR"));
      load("OUT.DIR\n");
      EXPECT_EQ(cat.nfiles, 0);
    }
  }
}

TEST_F(MergeTest, TruncatedInputs) {
  for (int which = 0; which < 2; which++) {
    std::string whole = which == 0 ? first().b : second().b;
    for (size_t cut = 0; cut < whole.size(); cut++) {
      SCOPED_TRACE(testing::Message() << "input " << which + 1 << " cut at " << cut);
      mem.files.clear();
      mem.files["ONE.DIR"] = which == 0 ? whole.substr(0, cut) : first().b;
      mem.files["TWO.DIR"] = which == 1 ? whole.substr(0, cut) : second().b;
      EXPECT_EQ(runmerge(), 1);
      std::string out = con.take();
      EXPECT_EQ(out.substr(out.size() - 25), "Error reading input file\n");
      EXPECT_EQ(out.find("** Done **"), std::string::npos);
      // A header cut short stops the run before the output is asked for.
      bool header = cut < 19;
      EXPECT_EQ(mem.files.count("OUT.DIR"), header ? 0u : 1u);
      con = platform::ScriptConsole();
    }
  }
}

TEST_F(MergeTest, CountFFFFIsAReadError) {
  for (int which = 0; which < 3; which++) {
    SCOPED_TRACE(which);
    DbBytes db;
    db.header(which == 0 ? 0xFFFF : 0, which == 1 ? 0xFFFF : 1, which == 2 ? 0xFFFF : 0);
    db.subdir(0, "Root");
    mem.files.clear();
    mem.files["ONE.DIR"] = first().b;
    mem.files["TWO.DIR"] = db.b;
    EXPECT_EQ(runmerge(), 1);
    std::string out = con.take();
    // No counts line for a header that did not read whole; nothing written.
    const std::string tail =
        "Enter name of second input database: \x1b[KTWO.DIR\nError reading input file\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_FALSE(mem.files.count("OUT.DIR"));
    con = platform::ScriptConsole();  // the output name was never asked for
  }
}

TEST_F(MergeTest, RootOnlyDatabases) {
  DbBytes db;
  db.header(0, 1, 0).subdir(0, "Root");
  mem.files["ONE.DIR"] = db.b;
  mem.files["TWO.DIR"] = db.b;
  EXPECT_EQ(runmerge(), 0);
  DbBytes want;
  want.header(0, 1, 0).subdir(0, "Root");
  EXPECT_EQ(mem.files["OUT.DIR"], want.b);
}

TEST_F(MergeTest, WriteFailures) {
  mem.files["ONE.DIR"] = first().b;
  mem.files["TWO.DIR"] = second().b;
  platform::FaultyFiles faulty(mem);
  platform::Dos fdos{con, faulty, drives};
  faulty.failwrite = 1;
  con.type("ONE.DIR\nTWO.DIR\nOUT.DIR\n");
  EXPECT_EQ(run(fdos), 1);
  std::string out = con.take();
  EXPECT_EQ(out.substr(out.size() - 26), "Error writing output file\n");
  mem.files.erase("OUT.DIR");
  faulty.failwrite = 0;
  faulty.failflush = true;
  con.type("ONE.DIR\nTWO.DIR\nOUT.DIR\n");
  EXPECT_EQ(run(fdos), 1);  // not all of it may be on disk
  out = con.take();
  EXPECT_EQ(out.substr(out.size() - 37), "Error closing output file\n** Done **\n");
}

// A regular expression matching text at the end of the output.
std::string endswith(const std::string& text) {
  std::string re;
  for (char c : text) {
    if (std::strchr(".[]()*+?{}|^$\\", c)) re += '\\';
    re += c;
  }
  return re + "$";
}

// A console whose output also goes to standard error, where a death test sees it.
class EchoConsole : public platform::ScriptConsole {
 public:
  void put(std::string_view bytes) override {
    ScriptConsole::put(bytes);
    fwrite(bytes.data(), 1, bytes.size(), stderr);
  }
};

using MergeDeathTest = MergeTest;

TEST_F(MergeDeathTest, FatalStops) {
  DbBytes release1;
  release1.header(0, 1, 0, "1.10").subdir(0, "Root");
  const std::string explain =
      "This is a release 1 database.  It must be loaded and resaved by\n"
      "any DORNAVIK 2.xx or 3.xx version to convert it to a form which this\n"
      "routine can handle.\n\nABORT:- Bad version\n";
  static const struct {
    const char* keys;
    const char* message;
  } cases[] = {
      {"\n", "Need a file name!"},
      {"NONE.DIR\n", "Can't open file NONE.DIR: No such file or directory"},
      {"JUNK.DIR\n", "Not a DORNAVIK database!"},
      {"OLD.DIR\n", nullptr},
      {"ONE.DIR\nOLD.DIR\n", nullptr},
      {"ONE.DIR\n\n", "Need a file name!"},
      {"ONE.DIR\nTWO.DIR\n\n", "Need a file name!"},
      {"ONE.DIR\nTWO.DIR\nTWO.DIR\n", "File already exists"},
      {"ONE.DIR\nTWO.DIR\nOUT.DIR\n", "Can't open output file"},
      {"BIG.DIR\nBIG.DIR\n", "Merged database too large"},
  };
  mem.files["ONE.DIR"] = first().b;
  mem.files["TWO.DIR"] = second().b;
  mem.files["JUNK.DIR"] = "DORNAVIC\n";
  mem.files["OLD.DIR"] = release1.b;
  mem.files["BIG.DIR"] = DbBytes().header(20000, 1, 0).b;
  platform::FaultyFiles faulty(mem);
  faulty.failcreate = true;
  EchoConsole echo;
  platform::Dos edos{echo, faulty, drives};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    std::string want = c.message ? std::string("\nABORT:- ") + c.message + "\n" : explain;
    EXPECT_EXIT(
        {
          echo.type(c.keys);
          run(edos);
        },
        testing::ExitedWithCode(255), endswith(want));
  }
}

// The work areas come first, the volume name list once both counts are known:
// either one missing stops the run before the output is asked for.
TEST_F(MergeDeathTest, OutOfMemory) {
  mem.files["ONE.DIR"] = first().b;
  mem.files["MANY.DIR"] = DbBytes().header(200, 1, 0).b;
  static const struct {
    uint32_t budget;
    const char* keys;
    const char* before;  // the last line printed before the stop
  } cases[] = {{600, "", "8/3/86\n"},
               {1500, "ONE.DIR\nMANY.DIR\n", "200 disks, 1 subdirectories, 0 files\n"}};
  EchoConsole echo;
  platform::Dos edos{echo, mem, drives};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.budget);
    EXPECT_EXIT(
        {
          platform::core().reset(c.budget);
          echo.type(c.keys);
          run(edos);
        },
        testing::ExitedWithCode(255),
        endswith(std::string(c.before) + "\nABORT:- Out of memory!\n"));
  }
}

}  // namespace
}  // namespace merge
