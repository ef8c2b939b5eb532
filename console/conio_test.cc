#include "console/conio.h"

#include <gtest/gtest.h>

#include "console/predef.h"
#include "testing/memfiles.h"
#include "testing/scriptconsole.h"

namespace console {
namespace {

using platform::ScriptConsole;

TEST(Yesno, AnswersAndDefaults) {
  static const struct {
    int def;
    const char* keys;
    int result;
    const char* printed;
  } cases[] = {
      {1, "\n", 1, "Y\b\r\n"},
      {0, "\n", 0, "N\b\r\n"},
      {-1, "\nn", 0, " \b\r\nY or N answer required:  \bn\n"},
      {0, "y", 1, "N\by\n"},
      {1, "x N", 0, "Y\bx\nY or N answer required: Y\b \nY or N answer required: Y\bN\n"},
  };
  for (const auto& c : cases) {
    ScriptConsole con;
    con.type(c.keys);
    EXPECT_EQ(yesno(con, c.def), c.result) << c.keys;
    EXPECT_EQ(con.out, c.printed) << c.keys;
  }
}

TEST(Getname, Editing) {
  static const struct {
    uint16_t size;
    int upcase;
    const char* keys;
    const char* result;  // nullptr: none
  } cases[] = {
      {12, 1, "abc\n", "ABC"},
      {12, 1, "ABCDEFGHIJKL\n", "ABCDEFGHIJK"},  // the 12th is refused
      {12, 1, "\n", nullptr},
      {12, 1, "a\b\n", nullptr},
      {12, 1, "\bab\n", "AB"},
      {12, 0,
       "aB\x01"
       "c\n",
       "aBc"},  // control characters are refused
  };
  for (const auto& c : cases) {
    ScriptConsole con;
    con.type(c.keys);
    auto r = getname(con, c.size, c.upcase);
    if (!c.result) {
      EXPECT_FALSE(r) << c.keys;
    } else {
      ASSERT_TRUE(r) << c.keys;
      EXPECT_EQ(r->str(), c.result) << c.keys;
      EXPECT_EQ(r->capacity(), c.size);
    }
  }
}

TEST(Getname, BellAtTheTwelfthLetter) {
  ScriptConsole con;
  con.type("ABCDEFGHIJKL\n");
  getname(con, 12, 1);
  EXPECT_EQ(con.out, "\e[KABCDEFGHIJK\a\n");
}

TEST(Getname, AltLetterAppendsThePredefinedCategory) {
  ScriptConsole con;
  predefsetup();
  con.alt('B').type("\n");
  auto r = getname(con, 23, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->str(), "Business");
  EXPECT_EQ(con.out, "Business\e[K\n");

  ScriptConsole up;
  up.type("x").alt('w').type("\n");
  r = getname(up, 8, 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->str(), "XWORD P");  // cut to what fits, upper-cased

  ScriptConsole none;
  none.alt('A').press(platform::makekey(platform::kScanF1, 0)).type("\n");
  EXPECT_FALSE(getname(none, 23, 0));
  EXPECT_EQ(none.out, "\a\a\n");
}

TEST(Getnum, Numbers) {
  static const struct {
    const char* keys;
    long result;
  } cases[] = {
      {"\n", 1000}, {"250\n", 250}, {"12ab\n", 12}, {"-5\n", -5}, {"xy\n7\n", 7},
  };
  for (const auto& c : cases) {
    ScriptConsole con;
    con.type(c.keys);
    EXPECT_EQ(getnum(con, 1000), c.result) << c.keys;
  }
  ScriptConsole con;
  con.type("xy\n\n");
  getnum(con, 1000);
  EXPECT_EQ(
      con.out,
      ": 1000    \e[8D\e[KXY\n\aMust enter a number (or just hit return for default): 1000    "
      "\e[8D\n");
}

TEST(Inschar, DropsTheLastCharacter) {
  char field[6] = "abcd";
  inschar(field, 'X', 1, 4);
  EXPECT_STREQ(field, "aXbc");
}

}  // namespace
}  // namespace console

namespace console {
namespace {

TEST(Hitkey, WaitsWithoutEchoThenErasesTheLine) {
  ScriptConsole con;
  con.type("z");
  hitkey(con);
  EXPECT_EQ(con.out, "Hit any key for main menu...\r\e[K");
  EXPECT_TRUE(con.drained());
}

TEST(What, RingsAndAsks) {
  ScriptConsole con;
  what(con);
  EXPECT_EQ(con.out, "\n\aWhat?\n");
}

TEST(Getvolname, FillsOutToElevenCharacters) {
  ScriptConsole con;
  con.type("work\n");
  auto name = getvolname(con);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->str(), "WORK       ");
}

}  // namespace
}  // namespace console
