#include "config/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "catalogue/catalogue.h"
#include "console/predef.h"
#include "host/host.h"
#include "testing/memfiles.h"
#include "testing/scriptconsole.h"

namespace config {
namespace {

using platform::ScriptConsole;

std::string word(uint16_t v) {
  return std::string{char(v & 0xFF), char(v >> 8)};
}

// A Files whose replacements fail: at open, or at the write that passes a limit.
class FailFiles : public platform::MemFiles {
 public:
  long writelimit = -1;  ///< bytes that can be written; -1: unlimited
  bool refuseopen = false;
  std::unique_ptr<platform::OutStream> replace(std::string_view typed) override {
    if (refuseopen) return nullptr;
    struct Out : platform::OutStream {
      std::unique_ptr<platform::OutStream> inner;
      long left;
      bool write(const void* p, size_t n) override {
        if (left >= 0 && long(n) > left) return false;
        if (left >= 0) left -= long(n);
        return inner->write(p, n);
      }
      bool close() override { return inner->close(); }
    };
    auto o = std::make_unique<Out>();
    o->inner = MemFiles::replace(typed);
    o->left = writelimit;
    return o;
  }
};

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("TAVOCNF");
    console::predefsetup();
    setdefaults();
    catalogue::freecat(con);
    catalogue::releasearrays();
    con.out.clear();
  }
  // A configuration unlike the defaults in every field.
  void setother() {
    Config& c = cfg;
    c.maxfiles = 1234;
    c.maxdisks = 56;
    c.maxsubdirs = 78;
    c.expert = 1;
    c.width = 132;
    c.pagelen = 72;
    c.bak = c.oneline = 0;
    c.pause = 1;
    c.prsize = c.prdate = c.prtime = c.prsecs = 0;
    c.prvolume = c.prsubdir = c.prcomment = c.prcategory = 0;
    c.root = "C:\\";
    c.wild = "C:\\*.*";
    c.exceptions.clear();
    c.exceptions.push_back(
        Exception{platform::CoreText::must("A*", 9), platform::CoreText::must("TXT", 4)});
    c.exceptions.push_back(
        Exception{platform::CoreText::must("B", 9), platform::CoreText::must("", 4)});
    for (int i = 0; i < 26; i++) console::predefined[i] = "Cat " + std::string(1, char('A' + i));
    c.arc = 1;
    c.prarcname = 0;
  }
  std::string written(const char* name = "T.CNF") {
    putconf(dos, name);
    return files.files[platform::MemFiles::key(name)];
  }

  ScriptConsole con;
  FailFiles files;
  std::unique_ptr<platform::Drives> drives = platform::hostdrives();
  platform::Dos dos{con, files, *drives};
};

std::string categorylines() {
  std::string s;
  for (int i = 0; i < 26; i++) s += console::predefined[i] + "\n";
  return s;
}

TEST_F(ConfigTest, ExampleBytesSmallDefaults) {
  cfg.maxfiles = 1000;
  cfg.maxdisks = 100;
  cfg.maxsubdirs = 200;
  std::string want = std::string("QELCONFIG\n") +
                     std::string("\xE8\x03\x64\x00\xC8\x00\x4E\x50\x00\x42\x00\x59\x59\x4E", 14) +
                     std::string(8, '\x59') + "A:\\\nA:\\*.*\n" + std::string("\x01\x00", 2) +
                     "COMMAND\nCOM\n" + categorylines() + "NY";
  EXPECT_EQ(written(), want);
  EXPECT_EQ(con.out, "");  // nothing is said on success
}

TEST_F(ConfigTest, DefaultMaximaFollowTheCoreLeft) {
  EXPECT_EQ(cfg.maxfiles, 3000);
  EXPECT_EQ(written().substr(10, 6), std::string("\xB8\x0B\x2C\x01\x58\x02", 6));
  platform::core().reset(115500 + 16);
  setdefaults();
  EXPECT_EQ(cfg.maxfiles, 1000);
  EXPECT_EQ(cfg.maxdisks, 100);
  EXPECT_EQ(cfg.maxsubdirs, 200);
  cfg.exceptions.clear();
  platform::core().reset(platform::kCoreBudget);
  setdefaults();
}

TEST_F(ConfigTest, RoundTrip) {
  setother();
  std::string bytes = written();
  setdefaults();
  console::predefsetup();
  ASSERT_EQ(getconf(dos, "t.cnf"), 1);
  EXPECT_EQ(con.out, "Configuration initialized from file t.cnf\n");
  EXPECT_EQ(written("U.CNF"), bytes);
  EXPECT_EQ(cfg.maxfiles, 1234);
  EXPECT_EQ(cfg.root, "C:\\");
  ASSERT_EQ(cfg.exceptions.size(), 2u);
  EXPECT_EQ(cfg.exceptions[1].name.str(), "B");
  EXPECT_EQ(cfg.exceptions[1].ext.str(), "");
  EXPECT_EQ(cfg.exceptions[0].name.capacity(), 9u);
  EXPECT_EQ(cfg.exceptions[0].ext.capacity(), 4u);
  EXPECT_EQ(console::predefined[25], "Cat Z");
}

// Every prefix of a sound file: the fields wholly inside it are read, the rest
// keep their old values, and the exception list holds only entries read whole.
TEST_F(ConfigTest, TruncatedAtEveryByte) {
  setother();
  const std::string full = written();
  struct Field {
    size_t size;
    std::function<bool()> fromfile;  // the value the file holds
  };
  const Config& c = cfg;
  std::vector<Field> fields = {
      {10, [] { return true; }},
      {2, [&] { return c.maxfiles == 1234; }},
      {2, [&] { return c.maxdisks == 56; }},
      {2, [&] { return c.maxsubdirs == 78; }},
      {1, [&] { return c.expert == 1; }},
      {2, [&] { return c.width == 132; }},
      {2, [&] { return c.pagelen == 72; }},
      {1, [&] { return c.bak == 0; }},
      {1, [&] { return c.oneline == 0; }},
      {1, [&] { return c.pause == 1; }},
      {1, [&] { return c.prsize == 0; }},
      {1, [&] { return c.prdate == 0; }},
      {1, [&] { return c.prtime == 0; }},
      {1, [&] { return c.prsecs == 0; }},
      {1, [&] { return c.prvolume == 0; }},
      {1, [&] { return c.prsubdir == 0; }},
      {1, [&] { return c.prcomment == 0; }},
      {1, [&] { return c.prcategory == 0; }},
      {4, [&] { return c.root == "C:\\"; }},
      {7, [&] { return c.wild == "C:\\*.*"; }},
      {2, [&] { return c.exceptions.empty() || c.exceptions[0].name.str() != "COMMAND"; }},
  };
  const size_t listat = 45;  // the first entry's name line starts here
  const size_t entryends[] = {listat + 3 + 4, listat + 3 + 4 + 2 + 1};
  size_t at = entryends[1];
  for (int i = 0; i < 26; i++) {
    std::string want = "Cat " + std::string(1, char('A' + i));
    fields.push_back({0, [i, want] { return console::predefined[i] == want; }});
  }
  fields.push_back({1, [&] { return c.arc == 1; }});
  fields.push_back({1, [&] { return c.prarcname == 0; }});

  for (size_t len = 0; len <= full.size(); len++) {
    SCOPED_TRACE(len);
    setdefaults();
    console::predefsetup();
    files.files["T.CNF"] = full.substr(0, len);
    con.out.clear();
    EXPECT_EQ(getconf(dos, "T.CNF"), len == full.size() ? 1 : 0);
    if (len < full.size()) {
      EXPECT_EQ(con.out, "\aError reading configuration file\n");
    }
    size_t end = 0;
    for (size_t f = 0; f < fields.size(); f++) {
      if (f < 21 || f >= 21 + 26)
        end += fields[f].size;
      else
        end = (f == 21 ? at : end) + 6;  // "Cat X\n"
      bool whole = end <= len;
      if (f == 0) continue;  // the magic line has no value of its own
      EXPECT_EQ(fields[f].fromfile(), whole) << "field " << f;
    }
    size_t entries = len < listat ? 1 : (len >= entryends[1] ? 2 : len >= entryends[0] ? 1 : 0);
    ASSERT_EQ(c.exceptions.size(), entries);
    if (len >= listat && entries >= 1) {
      EXPECT_EQ(c.exceptions[0].name.str(), "A*");
      EXPECT_EQ(c.exceptions[0].ext.str(), "TXT");
    }
    if (len < listat) {
      EXPECT_EQ(c.exceptions[0].name.str(), "COMMAND");
    }
  }
}

// Files built by hand: damaged counts, words, switches and lines.
TEST_F(ConfigTest, DamagedFiles) {
  const std::string head = std::string("QELCONFIG\n") + word(1000) + word(100) + word(200) + "N" +
                           word(80) + word(66) + "YYN" + std::string(8, 'Y') + "A:\\\nA:\\*.*\n";
  const std::string cats(26, '\n');
  static const struct {
    const char* what;
    std::string bytes;
    int result;
    size_t exceptions;  // entries in the list afterwards (the old list is COMMAND.COM)
  } cases[] = {
      {"count 11", head + word(11) + std::string(22, '\n') + cats + "NY", 0, 1},
      {"count 10", head + word(10) + std::string(20, '\n') + cats + "NY", 1, 10},
      {"count FFFFh", head + word(0xFFFF), 0, 1},
      {"count 0", head + word(0) + cats + "NY", 1, 0},
      {"count 3, two entries", head + word(3) + "A\nB\nC\nD\n", 0, 2},
      {"count 2, end in a name line", head + word(2) + "A\nB\nC", 0, 1},
      {"end at the count's second byte", head + std::string(1, '\x02'), 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setdefaults();
    files.files["D.CNF"] = c.bytes;
    con.out.clear();
    EXPECT_EQ(getconf(dos, "D.CNF"), c.result);
    EXPECT_EQ(cfg.exceptions.size(), c.exceptions);
    if (c.exceptions == 1 && cfg.exceptions.size() == 1 &&
        c.bytes.find("A\nB\nC") == c.bytes.npos) {
      EXPECT_EQ(cfg.exceptions[0].name.str(), "COMMAND");
    }
    EXPECT_EQ(con.out, c.result ? "Configuration initialized from file D.CNF\n"
                                : "\aError reading configuration file\n");
  }
}

TEST_F(ConfigTest, WordOfFFFFhIsTheEnd) {
  files.files["D.CNF"] = std::string("QELCONFIG\n") + word(500) + word(0xFFFF) + word(7);
  EXPECT_EQ(getconf(dos, "D.CNF"), 0);
  EXPECT_EQ(cfg.maxfiles, 500);
  EXPECT_EQ(cfg.maxdisks, 300);
  EXPECT_EQ(cfg.maxsubdirs, 600);
}

TEST_F(ConfigTest, SwitchBytes) {
  static const struct {
    char byte;
    int value;
    int result;
  } cases[] = {{'Y', 1, 1}, {'N', 0, 1}, {'y', 0, 1}, {'1', 0, 1}, {'\0', 0, 1}, {'\xFF', 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.byte));
    setdefaults();
    std::string bytes = written();
    bytes[10 + 6] = c.byte;  // expert mode
    cfg.expert = 1 - c.value;
    files.files["S.CNF"] = bytes;
    EXPECT_EQ(getconf(dos, "S.CNF"), c.result);
    EXPECT_EQ(cfg.expert, c.result ? c.value : 1 - c.value);
  }
}

TEST_F(ConfigTest, MagicLine) {
  std::string good = written();
  static const struct {
    const char* magic;
    int result;
  } cases[] = {
      {"QELCONFIG", 1}, {"QELCONFIX", 1}, {"QELCONFI", 1}, {"QELCONFXG", 0},
      {"qelconfig", 0}, {"QELCONF", 0},   {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.magic);
    setdefaults();
    std::string bytes = c.magic + std::string("\n") + good.substr(10);
    bytes[std::strlen(c.magic) + 1 + 6] = 'Y';  // expert mode, read only past the magic line
    files.files["M.CNF"] = bytes;
    con.out.clear();
    EXPECT_EQ(getconf(dos, "M.CNF"), c.result);
    EXPECT_EQ(cfg.expert, c.result);
    if (!c.result) {
      EXPECT_EQ(con.out,
                "\aM.CNF is not a DORNAVIK configuration file!\n\aError reading configuration "
                "file\n");
    }
  }
}

// An over-long line leaves its rest to the next field; lines lose their top bit.
TEST_F(ConfigTest, LongAndEightBitLines) {
  console::predefined[0] =
      "\xC1\xE2"
      "c";
  std::string bytes = written();
  size_t z = bytes.size() - 2 - 1;  // Z is empty: its line is the bare line feed before "NY"
  bytes.replace(z, 3, std::string(22, 'z') + "QY\n");
  files.files["L.CNF"] = bytes;
  cfg.arc = 0;
  console::predefined[0] = "";
  ASSERT_EQ(getconf(dos, "L.CNF"), 1);
  EXPECT_EQ(console::predefined[0], "Abc");
  EXPECT_EQ(console::predefined[25], std::string(22, 'z'));  // the 23rd byte is lost
  EXPECT_EQ(cfg.arc, 1);                                     // "Y"
  EXPECT_EQ(cfg.prarcname, 0);                               // the line feed
}

// Core for the line buffer and one entry only: the list keeps the entry read.
TEST_F(ConfigTest, OutOfCoreInTheExceptionList) {
  setother();
  files.files["O.CNF"] = written("O.CNF");
  cfg.exceptions.clear();
  con.out.clear();
  platform::core().reset(16 + 12 + 12 + 6 + 5);
  EXPECT_EQ(getconf(dos, "O.CNF"), 0);
  EXPECT_EQ(con.out, "\aOut of memory in getconf\n");
  ASSERT_EQ(cfg.exceptions.size(), 1u);
  EXPECT_EQ(cfg.exceptions[0].name.str(), "A*");
  cfg.exceptions.clear();
  platform::core().reset(12);
  con.out.clear();
  EXPECT_EQ(getconf(dos, "O.CNF"), 0);  // not even the line buffer
  EXPECT_EQ(con.out, "\aOut of memory in getconf\n");
  platform::core().reset(platform::kCoreBudget);
}

TEST_F(ConfigTest, NotFound) {
  EXPECT_EQ(getconf(dos, "NONE.CNF"), 0);
  EXPECT_EQ(con.out, "Configuration file NONE.CNF not found, configuration unchanged\n");
}

TEST_F(ConfigTest, PutconfFailures) {
  files.files["G.CNF"] = "good";
  cfg.width = 0xFFFF;
  putconf(dos, "G.CNF");
  EXPECT_EQ(con.take(), "\aError writing configuration file\n");
  EXPECT_EQ(files.files["G.CNF"], "good");  // the old file is not touched
  cfg.width = 80;
  files.writelimit = 30;
  putconf(dos, "G.CNF");
  EXPECT_EQ(con.take(), "\aError writing configuration file\n");
  EXPECT_EQ(files.files["G.CNF"], "good");
  files.refuseopen = true;
  putconf(dos, "G.CNF");
  EXPECT_EQ(con.take(), "\aUnable to open G.CNF, configuration info not saved\n");
}

class MaximaTest : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    cfg.maxfiles = 100;
    cfg.maxdisks = 10;
    cfg.maxsubdirs = 20;
    catalogue::allocarrays(100, 10, 20);
  }
  void addvolumes(int n) {
    for (int i = 0; i < n; i++) catalogue::cat.volumes[i] = catalogue::newvolume("DISK       ");
    catalogue::cat.nvolumes = uint16_t(n);
  }
};

TEST_F(MaximaTest, EraseQuestionNoKeepsTheCatalogue) {
  addvolumes(4);
  cfg.maxfiles = 200;
  con.type("n");
  applymaxima(dos, Maxima{100, 10, 20});
  EXPECT_EQ(con.out,
            "\nSize limits cannot be changed with a database in core.\nDo you want to erase data "
            "in core? N\bn\n");
  EXPECT_EQ(cfg.maxfiles, 100);
  EXPECT_EQ(catalogue::cat.nvolumes, 4);
  EXPECT_EQ(catalogue::cat.files.size(), 100u);
}

TEST_F(MaximaTest, EraseQuestionYesRebuilds) {
  addvolumes(4);
  cfg.maxfiles = 200;
  con.type("y");
  applymaxima(dos, Maxima{100, 10, 20});
  EXPECT_NE(con.out.find("Freeing previously used space"), std::string::npos);
  EXPECT_EQ(catalogue::cat.nvolumes, 0);
  EXPECT_EQ(catalogue::cat.files.size(), 200u);
  EXPECT_EQ(catalogue::cat.nsubdirs, 1);
  EXPECT_EQ(catalogue::cat.subdirnames[0]->str(), "Root");
}

TEST_F(MaximaTest, EmptyCatalogueRebuildsWithoutAsking) {
  cfg.maxsubdirs = 30;
  applymaxima(dos, Maxima{100, 10, 20});
  EXPECT_EQ(con.out.find("Size limits"), std::string::npos);
  EXPECT_EQ(catalogue::cat.subdirnames.size(), 30u);
}

TEST_F(MaximaTest, UnchangedLeavesTheArrays) {
  addvolumes(2);
  applymaxima(dos, Maxima{100, 10, 20});
  EXPECT_EQ(con.out, "");
  EXPECT_EQ(catalogue::cat.nvolumes, 2);
}

// Arrays sized for 0 files still hold disks: they are emptied before the rebuild.
TEST_F(MaximaTest, ZeroFilesArraysAreReleasedToo) {
  catalogue::freecat(con);
  catalogue::releasearrays();
  cfg.maxfiles = 0;
  catalogue::allocarrays(0, 10, 20);
  addvolumes(1);
  cfg.maxfiles = 50;
  con.type("y");
  applymaxima(dos, Maxima{0, 10, 20});
  EXPECT_NE(con.out.find("Freeing previously used space"), std::string::npos);
  EXPECT_EQ(catalogue::cat.nvolumes, 0);
  EXPECT_EQ(catalogue::cat.files.size(), 50u);
}

TEST_F(ConfigTest, NoSubdirectoriesInAFileStillLeavesRoomForRoot) {
  cfg.maxsubdirs = 0;
  files.files["Z.CNF"] = written("Z.CNF");
  setenv("TAVOCNF", "Z.CNF", 1);
  setconf(dos, ConfMode::startup);
  unsetenv("TAVOCNF");
  EXPECT_EQ(cfg.maxsubdirs, 1);
  ASSERT_EQ(catalogue::cat.subdirnames.size(), 1u);
  EXPECT_EQ(catalogue::cat.subdirnames[0]->str(), "Root");
  EXPECT_EQ(catalogue::cat.nsubdirs, 1);
}

TEST_F(ConfigTest, StartupWithoutFileRunsTheDialog) {
  con.type("\n\n");  // no changes, no save
  setconf(dos, ConfMode::startup);
  EXPECT_EQ(con.out.rfind("Configuration file DORNAVIK.CNF not found, configuration unchanged\n"
                          "\nCurrent configuration info:\n",
                          0),
            0u)
      << con.out;
  EXPECT_NE(con.out.find("\nDo you want to save configuration info? N\b\r\n"), std::string::npos);
  EXPECT_EQ(cfg.cnfname, "DORNAVIK.CNF");
  EXPECT_EQ(catalogue::cat.files.size(), 3000u);
  EXPECT_EQ(catalogue::cat.nsubdirs, 1);
  EXPECT_TRUE(con.drained());
}

TEST_F(ConfigTest, StartupReadsTavocnfOnly) {
  setother();
  std::string other = written("OTHER.CNF");
  files.files["DORNAVIK.CNF"] = other;
  setenv("TAVOCNF", "MISSING.CNF", 1);
  con.type("\n\n");
  setconf(dos, ConfMode::startup);
  EXPECT_EQ(con.out.rfind("Configuration file MISSING.CNF not found", 0), 0u);
  EXPECT_EQ(cfg.maxfiles, 3000);  // DORNAVIK.CNF was not tried
  EXPECT_EQ(cfg.cnfname, "MISSING.CNF");

  catalogue::freecat(con);
  catalogue::releasearrays();
  con.out.clear();
  setenv("TAVOCNF", "other.cnf", 1);
  setconf(dos, ConfMode::startup);
  EXPECT_EQ(con.out, "Configuration initialized from file other.cnf\n");
  EXPECT_EQ(catalogue::cat.files.size(), 1234u);
  EXPECT_EQ(catalogue::cat.volumes.size(), 56u);
  unsetenv("TAVOCNF");
}

}  // namespace
}  // namespace config
