#include "dos/console.h"

#include <gtest/gtest.h>

#include "testing/scriptconsole.h"

namespace platform {
namespace {

TEST(Console, DosReadGivesZeroThenScanCode) {
  ScriptConsole con;
  con.press(makekey(kScanDown, 0)).type("q");
  EXPECT_EQ(con.readecho(), 0);
  EXPECT_EQ(con.readecho(), 0x50);  // the Down key reads as P
  EXPECT_EQ(con.readecho(), 'q');
  EXPECT_EQ(con.out, "Pq");
}

TEST(Console, CtrlCSetsTheBreakFlagAndKeepsWaiting) {
  ScriptConsole con;
  Console::breakflag = 0;
  con.type("\x03x");
  EXPECT_EQ(con.readnoecho(), 'x');
  EXPECT_EQ(Console::breakflag, 1);
  Console::breakflag = 0;
}

TEST(Console, BiosReadReturnsCtrlC) {
  ScriptConsole con;
  Console::breakflag = 0;
  con.type("\x03");
  EXPECT_EQ(keychar(con.bioskey()), 3);
  EXPECT_EQ(Console::breakflag, 0);
}

TEST(Console, ShownTurnsControlCharactersIntoDots) {
  EXPECT_EQ(shown(std::string("A\x1b[2J\x07\x7f\x82Z", 9)), "A.[2J..\x82Z");
}

}  // namespace
}  // namespace platform
