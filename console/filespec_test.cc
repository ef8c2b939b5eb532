#include "console/filespec.h"

#include <gtest/gtest.h>

#include "dos/core.h"
#include "testing/scriptconsole.h"

namespace console {
namespace {

using platform::ScriptConsole;

TEST(Wildmatch, Table) {
  static const struct {
    const char* pattern;
    const char* name;
    int result;
  } cases[] = {
      {"AB??", "AB", 1},
      {"AB??", "ABC", 1},
      {"AB??", "ABCD", 1},
      {"AB??", "ABCDE", 0},
      {"A*", "A", 1},
      {"A*", "ANYTHING", 1},
      {"A*", "BA", 0},
      {"", "", 1},
      {"", "A", 0},
      {"A", "", 0},
      {"*", "", 1},
      {"READ", "read", 1},
      {"read", "READ", 1},
      {"COMMAND", "COMMAND", 1},
      {"COMMAND", "COMMANDS", 0},
      {"COMMAND", "COMMAN", 0},
      {"A*B", "AXXC", 1},  // what follows "*" is ignored
      {"?", "", 1},
      {"?X", "", 0},
      {"W?RK", "WORK", 1},
      {"W?RK", "WERK", 1},
      {"W?RK", "WORKS", 0},
      {"\\GAMES*", "\\GAMES\\ARCADE", 1},
      {"\xE9", "\xC9", 0},  // only a..z fold
  };
  for (const auto& c : cases)
    EXPECT_EQ(wildmatch(c.pattern, c.name), c.result) << c.pattern << " / " << c.name;
}

TEST(Wildmatch, NoneNeverMatches) {
  EXPECT_EQ(wildmatch(nullptr, "A"), 0);
  EXPECT_EQ(wildmatch("*", nullptr), 0);
  EXPECT_EQ(wildmatch(nullptr, nullptr), 0);
}

TEST(Fnparse, Table) {
  static const struct {
    const char* reply;
    const char* name;
    const char* ext;
  } cases[] = {
      {"*.*", "*", "*"},
      {"*", "*", ""},
      {"LETTER", "LETTER", ""},
      {"A*B.C", "A*", "C"},
      {"CATALOGUE.TX", "CATALOGU", "TX"},
      {"CATALOG.TXT", "CATALOG", "TXT"},
      {"*.B?S", "*", "B?S"},
      {"read.me", "READ", "ME"},
      {".TXT", "", "TXT"},
      {"NAME.", "NAME", ""},
      {"A.B*C", "A", "B*"},
      {"A.BCDE", "A", "BCD"},
      {"ABCDEFGHIJKL", "ABCDEFGH", ""},  // 12 characters, the most getname keeps
      {"ABCDEFGHI.TX", "ABCDEFGH", "TX"},
      {"ABCDEFGH*.X", "ABCDEFGH", "X"},  // the "*" lies past the eighth character
      {"A.B.C", "A", "B.C"},
  };
  for (const auto& c : cases) {
    ScriptConsole con;
    con.type(c.reply).type("\n");
    platform::CoreText name, ext;
    ASSERT_EQ(fnparse(con, name, ext), Outcome::done) << c.reply;
    EXPECT_EQ(name.str(), c.name) << c.reply;
    EXPECT_EQ(ext.str(), c.ext) << c.reply;
    EXPECT_EQ(name.capacity(), 9u);
    EXPECT_EQ(ext.capacity(), 4u);
  }
}

// The reply holds at most 12 characters: a 13th is refused with the bell.
TEST(Fnparse, ThirteenthCharacterRefused) {
  ScriptConsole con;
  con.type("CATALOGUE.TXT\n");
  platform::CoreText name, ext;
  ASSERT_EQ(fnparse(con, name, ext), Outcome::done);
  EXPECT_EQ(name.str(), "CATALOGU");
  EXPECT_EQ(ext.str(), "TX");
  EXPECT_EQ(con.out, "\x1b[KCATALOGUE.TX\a\n");
}

TEST(Fnparse, EmptyReplyKeepsPatterns) {
  ScriptConsole con;
  con.type("\n");
  auto name = platform::CoreText::must("OLD", 9);
  auto ext = platform::CoreText::must("X", 4);
  EXPECT_EQ(fnparse(con, name, ext), Outcome::abandoned);
  EXPECT_EQ(name.str(), "OLD");
  EXPECT_EQ(ext.str(), "X");
}

// A heap with room for the reply and the name block but not the extension block.
TEST(Fnparse, OutOfCoreKeepsPatterns) {
  platform::core().reset(16 + 12 + 6 + 16 + 12 + 4);
  {
    auto name = platform::CoreText::must("N", 9);
    auto ext = platform::CoreText::must("E", 4);
    ScriptConsole con;
    con.type("A.B\n");
    EXPECT_EQ(fnparse(con, name, ext), Outcome::abandoned);
    EXPECT_EQ(con.out, "\x1b[KA.B\n\aOut of core in fnparse\n");
    EXPECT_EQ(name.str(), "N");
    EXPECT_EQ(ext.str(), "E");
  }
  platform::core().reset(platform::kCoreBudget);
}

// A typed pattern against NAME.EXT names, with the name and extension parts
// each matched as wildmatch matches them.
TEST(Specmatch, Table) {
  static const struct {
    const char* typed;
    const char* name;
    bool result;
  } cases[] = {
      {"*.EXE", "PKZIP.EXE", true},  {"*.exe", "pkzip.EXE", true},
      {"*.EXE", "PKZIP.COM", false}, {"*.EXE", "EXE", false},
      {"WP?.*", "WP5.EXE", true},    {"WP?.*", "WP.EXE", true},
      {"WP?.*", "WP51.EXE", false},  {"WP?.*", "WP5", true},
      {"README", "README", true},    {"README", "README.TXT", false},
      {"*", "README.TXT", false},    {"*.*", "README", true},
      {"A*Z.T*", "ABC.TXT", true},   {"ABCDEFGHIJ.TXT", "ABCDEFGH.TXT", true},
      {".*", ".PROFILE", true},      {"*.TXTX", "A.TXT", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(specmatch(splitspec(c.typed), c.name), c.result) << c.typed << " / " << c.name;
}

}  // namespace
}  // namespace console
