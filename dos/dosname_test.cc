#include "dos/dosname.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace platform {
namespace {

std::string s11(const Name11& n) {
  return std::string(n.begin(), n.end());
}

TEST(DosName, TypedNamesInTheirElevenByteForm) {
  static const struct {
    const char* typed;
    const char* form;
  } cases[] = {
      {"*.*", "???????????"},   {"README.TXT", "README  TXT"}, {"read.me", "READ    ME "},
      {"NOEXT", "NOEXT      "}, {"A*.C?", "A???????C? "},      {"LONGFILENAME.TEXT", "LONGFILETEX"},
      {".", ".          "},     {"..", "..         "},         {"\xE5XY", "\x05XY        "},
      {"F?LE", "F?LE       "},
  };
  for (const auto& c : cases) {
    auto n = fcbform(c.typed);
    ASSERT_TRUE(n) << c.typed;
    EXPECT_EQ(s11(*n), c.form) << c.typed;
  }
  for (const char* bad : {"", ".TXT", "A B", "A+B", "A;B", "A\x01"})
    EXPECT_FALSE(fcbform(bad)) << bad;
}

TEST(DosName, StoredNamesAsFindFirstReturnsThem) {
  static const struct {
    const char* raw;
    const char* shown;
  } cases[] = {
      {"README  TXT", "README.TXT"}, {"NOEXT      ", "NOEXT"},       {".          ", "."},
      {"..         ", ".."},         {"\x05XY     A  ", "\xE5XY.A"}, {"MY LABELX  ", "MY LABEL.X"},
  };
  for (const auto& c : cases) {
    Name11 n;
    std::copy(c.raw, c.raw + 11, n.begin());
    EXPECT_EQ(dotname(n), c.shown);
  }
}

TEST(DosName, WildcardsMatchAsDosMatched) {
  static const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README  TXT", true},        {"*.*", ".          ", true},
      {"*.TXT", "README  TXT", true},      {"*.TXT", "README  DOC", false},
      {"R?ADME", "README     ", true},     {"README", "README  TXT", false},
      {"readme.txt", "README  TXT", true}, {"*", "NOEXT      ", true},
      {"*", "README  TXT", false},
  };
  for (const auto& c : cases) {
    Name11 n;
    std::copy(c.name, c.name + 11, n.begin());
    EXPECT_EQ(match11(*fcbform(c.pattern), n), c.match) << c.pattern << " " << c.name;
  }
}

TEST(DosName, PathsSplitOnEitherSlash) {
  auto p = splitdospath("a:\\GAMES/arcade\\*.*");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->drive, 1);
  EXPECT_EQ(p->dirs, (std::vector<std::string>{"GAMES", "arcade"}));
  EXPECT_EQ(p->last, "*.*");
  p = splitdospath("Z:FILE");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->drive, 26);
  EXPECT_TRUE(p->dirs.empty());
  for (const char* bad : {"", "README.TXT", "1:\\X", "A:\\", "A:\\DIR\\"})
    EXPECT_FALSE(splitdospath(bad)) << bad;
}

TEST(DosName, LongHostNamesGetUniqueShortNames) {
  std::vector<std::string> host = {
      ".bashrc", "A long name.txt", "A long nest.txt", "Makefile", "README.TXT", "notes.markdown",
      "readme.txt", "x.tar.gz", "...",
      // UTF-8 names: characters code page 437 holds are kept, upper-cased
      // where it has the capital; only the others become "_".
      "Caf\xC3\xA9.txt",
      "\xC3\xBC"
      "ber",
      "na\xC3\xAF"
      "ve.txt",
      "\xCF\x83x", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt",
      "\xC3\xA9t\xC3\xA9_in_a_long_name.doc",
      "\xE9t\xE9.txt",  // Latin-1, not UTF-8
  };
  std::vector<std::string> want = {
      "BASHRC~1   ",
      "ALONGN~1TXT",
      "ALONGN~2TXT",
      "MAKEFILE   ",
      "README  TXT",
      "NOTES~1 MAR",
      "README~1TXT",
      "XTAR~1  GZ ",
      "_~1        ",
      "CAF\x90    TXT",
      "\x9A"
      "BER       ",
      "NA\x8BVE   TXT",
      "\x05X         ",
      "___~1   TXT",
      "\x90T\x90_IN~1DOC",
      "_T_~1   TXT",
  };
  auto got = shortnames(host);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(s11(got[i]), want[i]) << host[i];
}

// Many long names with the same first letters: the tails run on through ~9,
// ~99 and ~999, each name taking the first that is free, and a new stem starts at ~1.
TEST(DosName, ShortNamesOfManyAlikeRunOn) {
  std::vector<std::string> host;
  for (int i = 0; i < 1200; ++i) {
    char n[32];
    std::snprintf(n, sizeof n, "disk%05d.img", i);
    host.push_back(n);
  }
  host.push_back("DISK0~12.IMG");  // fits 8.3 itself: the run steps over it
  std::sort(host.begin(), host.end());
  auto got = shortnames(host);
  std::set<std::string> all;
  for (const Name11& n : got) all.insert(s11(n));
  EXPECT_EQ(all.size(), host.size());
  static const struct {
    size_t at;
    const char* want;
  } cases[] = {{1, "DISK00~1IMG"},    {9, "DISK00~9IMG"},   {10, "DISK0~10IMG"},
               {11, "DISK0~11IMG"},   {12, "DISK0~13IMG"},  {98, "DISK0~99IMG"},
               {99, "DISK~100IMG"},   {998, "DISK~999IMG"}, {999, "DIS~1000IMG"},
               {1000, "DIS~1001IMG"}, {1001, "DISK01~1IMG"}};
  EXPECT_EQ(s11(got[0]), "DISK0~12IMG");
  for (const auto& c : cases) EXPECT_EQ(s11(got[c.at]), c.want) << host[c.at];
}

// A folder of thousands of alike long names: the tails count on past the
// names taken already, and the base gives way as the tail grows.
TEST(DosName, ManyAlikeNamesCountOn) {
  std::vector<std::string> host;
  char name[64];
  for (int i = 0; i < 10010; ++i) {
    std::snprintf(name, sizeof name, "photo from holiday %05d.jpg", i);
    host.push_back(name);
  }
  host.push_back("PHOTOF~2.JPG");  // a short name already there
  auto got = shortnames(host);
  static const struct {
    size_t index;
    const char* want;
  } cases[] = {
      {0, "PHOTOF~1JPG"},  {1, "PHOTOF~3JPG"},    {7, "PHOTOF~9JPG"},     {8, "PHOTO~10JPG"},
      {98, "PHOT~100JPG"}, {9998, "PH~10000JPG"}, {10010, "PHOTOF~2JPG"},
  };
  for (const auto& c : cases) EXPECT_EQ(s11(got[c.index]), c.want) << c.index;
  EXPECT_EQ(std::set<Name11>(got.begin(), got.end()).size(), got.size());
}

// Only ASCII letters fold: code page 437 letters are other names to DOS.
TEST(DosName, SameNameIgnoresCaseAndTheSlash) {
  static const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"MINE.BAK", "mine.bak", true},  {"B:\\DB\\X.DIR", "b:/db/x.dir", true},
      {"A.DIR", "A.DI", false},        {"A.DIR", "A.DIS", false},
      {"\x81.DIR", "\x9A.DIR", false}, {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(samedosname(c.a, c.b), c.same) << c.a << " " << c.b;
}

}  // namespace
}  // namespace platform
