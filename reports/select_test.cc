#include "reports/select.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "dos/core.h"
#include "reports/testing.h"

namespace reports {
namespace {

using platform::ScriptConsole;

// Volumes WORK, WERK, GAMES; directories \UTIL, \GAMES, \GAMES\ARCADE, \GAMESX.
class Select : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    using catalogue::addsubdir;
    using catalogue::addvolume;
    uint16_t work = addvolume("WORK"), werk = addvolume("WERK"), games = addvolume("GAMES");
    uint16_t util = addsubdir("\\UTIL", work), g = addsubdir("\\GAMES", games),
             arcade = addsubdir("\\GAMES\\ARCADE", games), gx = addsubdir("\\GAMESX", games);
    file("COMMAND", "COM", work, 0);
    file("READ", "ME", work, 0, packdate(1985, 12, 31), 0, 10, "read me first", "DOCS");
    file("LETTER", "", work, util, packdate(1986, 1, 1), 0, 1000000, nullptr, "Letters");
    uint16_t x = file("X", "ARC", werk, util, packdate(1986, 6, 1), 0, 5000, "archive");
    member("A", "TXT", x);
    member("Z", "TXT", x);
    file("GAME", "EXE", games, g, packdate(1986, 12, 31));
    file("ARC", "EXE", games, arcade, packdate(1987, 1, 1));
    file("COMMAND", "COM", games, gx, packdate(2001, 2, 3), 0, 1000001);
  }
};

TEST_F(Select, Criteria) {
  static const struct {
    const char* keys;
    const char* passing;
  } cases[] = {
      {"0\n", "COMMAND.COM READ.ME LETTER X.ARC A.TXT Z.TXT GAME.EXE ARC.EXE COMMAND.COM"},
      {"0,8\n", "READ.ME LETTER X.ARC A.TXT Z.TXT GAME.EXE ARC.EXE"},
      {"1\n*\n", "LETTER"},
      {"1\n*.*\n", "COMMAND.COM READ.ME LETTER X.ARC A.TXT Z.TXT GAME.EXE ARC.EXE COMMAND.COM"},
      {"1\nread.me\n", "READ.ME"},
      {"1\n*.TXT\n", "A.TXT Z.TXT"},  // members by their own names
      {"1\nX.*\n", "X.ARC"},
      {"2\n\\GAMES*\n", "GAME.EXE ARC.EXE COMMAND.COM"},
      {"2\n\\GAMES\n", "GAME.EXE"},
      {"2\nroot\n", "COMMAND.COM READ.ME"},
      {"2\n\\UTIL\n", "LETTER X.ARC A.TXT Z.TXT"},  // members by the .ARC file's directory
      {"2\n\n", ""},
      {"3\nWORK\n", "COMMAND.COM READ.ME LETTER"},
      {"3\nW*\n", "COMMAND.COM READ.ME LETTER X.ARC A.TXT Z.TXT"},
      {"3\nW?RK\n", "COMMAND.COM READ.ME LETTER X.ARC A.TXT Z.TXT"},
      {"3\nWER\n", ""},  // blank-filled: WER is not WERK
      {"3\n\n", ""},
      {"4\n*\n", "READ.ME LETTER"},
      {"4\nlet*\n", "LETTER"},  // the pattern is upper case, the match ignores case
      {"4\n\n", "COMMAND.COM X.ARC A.TXT Z.TXT GAME.EXE ARC.EXE COMMAND.COM"},
      {"7\n*\n", "READ.ME X.ARC"},
      {"7\n\n", "COMMAND.COM LETTER A.TXT Z.TXT GAME.EXE ARC.EXE COMMAND.COM"},
      {"5\n01/01/86\n12/31/86\n", "COMMAND.COM LETTER X.ARC A.TXT Z.TXT GAME.EXE"},
      // Two-digit years 80-99 are 1980-1999, 00-79 are 2000-2079; four digits as typed.
      {"5\n1/1/80\n12/31/85\n", "READ.ME"},
      {"5\n1/1/00\n12/31/27\n", "COMMAND.COM"},
      {"5\n2/3/1\n2/3/2001\n", "COMMAND.COM"},
      {"5\n12/31/1986\n12/31/2107\n", "GAME.EXE ARC.EXE COMMAND.COM"},
      {"5\n1/1/1980\n12/31/99\n", "COMMAND.COM READ.ME LETTER X.ARC A.TXT Z.TXT GAME.EXE ARC.EXE"},
      {"6\n\n\n", "COMMAND.COM READ.ME LETTER X.ARC A.TXT Z.TXT GAME.EXE ARC.EXE"},
      {"6\n11\n4999\n", "COMMAND.COM A.TXT Z.TXT GAME.EXE ARC.EXE"},
      {"3,1\nWORK\n*.*\n", "COMMAND.COM READ.ME LETTER"},
      {"1,1\nA.*\n*.EXE\n", "GAME.EXE ARC.EXE"},  // asked twice, the second reply holds
      {"1,2,8\n*.*\n\\GAMES*\n", "GAME.EXE ARC.EXE"},
  };
  for (const auto& c : cases) {
    sel = SelectionSpec{};
    con.type(c.keys);
    EXPECT_EQ(getsel(con), console::Outcome::done) << c.keys;
    EXPECT_TRUE(con.drained()) << c.keys;
    EXPECT_EQ(passing(), c.passing) << c.keys;
    con.take();
  }
}

TEST_F(Select, RefusedAndAbandonedDialogs) {
  static const struct {
    const char* keys;
    const char* after;  ///< what follows the echo of the list
    uint16_t count;
    std::vector<int> flags;  ///< options whose flags are set afterwards
  } cases[] = {
      {"\n", "\n", 0, {}},
      {"abc\n", "\x1b[KABC\n\n\aWhat?\n", 0, {4}},  // flags stay
      {",1\n", "\x1b[K,1\n\n\aWhat?\n", 0, {4}},
      {"1,9\n*\n",
       "\x1b[K1,9\nEnter file selection spec: \x1b[K*\n\aIllegal selection option 9\n",
       2,
       {1}},
      {"-1\n", "\x1b[K-1\n\aIllegal selection option -1\n", 1, {}},
      {"1\n\n", "\x1b[K1\nEnter file selection spec: \n", 1, {1}},
      {"5,3\n1/2\n", "\x1b[K5,3\nEnter earliest date (MM/DD/YY): \x1b[K1/2\n\n\aWhat?\n", 2, {5}},
      {"5\n\n", "\x1b[K5\nEnter earliest date (MM/DD/YY): \n\n\aWhat?\n", 1, {5}},
      // Years DOS dates cannot hold are refused, not moved to the nearest one.
      {"5\n1/1/1979\n",
       "\x1b[K5\nEnter earliest date (MM/DD/YY): \x1b[K1/1/1979\n\n\aWhat?\n",
       1,
       {5}},
      {"5\n1/1/80\n1/1/2108\n",
       "\x1b[K5\nEnter earliest date (MM/DD/YY): \x1b[K1/1/80\n"
       "Enter latest date (MM/DD/YY): \x1b[K1/1/2108\n\n\aWhat?\n",
       1,
       {5}},
      {"5\n1/1/100\n",
       "\x1b[K5\nEnter earliest date (MM/DD/YY): \x1b[K1/1/100\n\n\aWhat?\n",
       1,
       {5}},
      {"5\n1/1/-1\n", "\x1b[K5\nEnter earliest date (MM/DD/YY): \x1b[K1/1/-1\n\n\aWhat?\n", 1, {5}},
  };
  const std::string head = kSelect;
  for (const auto& c : cases) {
    sel = SelectionSpec{};
    sel.count = 7;  // left as it was by an abandoned dialog
    sel.flags[4] = 1;
    con.type(c.keys);
    EXPECT_EQ(getsel(con), console::Outcome::abandoned) << c.keys;
    EXPECT_EQ(con.take(), head + c.after) << c.keys;
    if (std::string(c.keys) == "\n") {
      EXPECT_EQ(sel.count, 7);
      EXPECT_EQ(sel.flags[4], 1);
      continue;
    }
    EXPECT_EQ(sel.count, c.count) << c.keys;
    std::vector<int> on;
    for (int k = 1; k <= kMaxOptions; k++)
      if (sel.flags[k]) on.push_back(k);
    EXPECT_EQ(on, c.flags) << c.keys;
  }
}

TEST_F(Select, EveryPromptAsPrinted) {
  con.type("2,3,4,6,7,8\nr*\nwork\n*\n\n5000\n*\n");
  ASSERT_EQ(getsel(con), console::Outcome::done);
  std::string out = con.take();
  out = out.substr(out.find("abort:\n") + 7);
  EXPECT_EQ(out,
            "\x1b[K2,3,4,6,7,8\n"
            "Enter subdirectory name (with leading \\): \x1b[KR*\n"
            "Enter disk name: \x1b[KWORK\n"
            "Enter category (* matches any, return matches none): \x1b[K*\n"
            "Enter minimum size: : 0       \x1b[8D\n"
            "Enter maximum file size: : 1000000 \x1b[8D\x1b[K5000\n"
            "Enter comment (* matches any, return matches none): \x1b[K*\n"
            "Configured exceptions will be excluded\n");
  EXPECT_EQ(sel.disk->str(), "WORK       ");
  EXPECT_EQ(sel.minsize, 0u);
  EXPECT_EQ(sel.maxsize, 5000u);
  EXPECT_EQ(passing(), "READ.ME");
}

TEST_F(Select, DateReplies) {
  static const struct {
    const char* reply;
    uint16_t packed;
  } cases[] = {
      {"01/01/86", 6 << 9 | 1 << 5 | 1},
      {"12/31/86", 6 << 9 | 12 << 5 | 31},
      {"1/1/5", 25 << 9 | 1 << 5 | 1},
      {"1/1/00", 20 << 9 | 1 << 5 | 1},
      {"1/1/79", 99 << 9 | 1 << 5 | 1},
      {"1/1/1980", 1 << 5 | 1},
      {"12/31/1999", 19 << 9 | 12 << 5 | 31},  // ten characters
      {"12/31/2107", 127 << 9 | 12 << 5 | 31},
      {"2/29/99", 19 << 9 | 2 << 5 | 29},
      {"3/ 4/ 87", 7 << 9 | 3 << 5 | 4},
      {"3/33/87", 7 << 9 | 3 << 5 | 1},  // the day is taken AND 31
      {"+3/4/87", 7 << 9 | 3 << 5 | 4},
  };
  for (const auto& c : cases) {
    con.type("5\n").type(c.reply).type("\n12/31/86\n");
    ASSERT_EQ(getsel(con), console::Outcome::done) << c.reply;
    EXPECT_EQ(sel.earliest, c.packed) << c.reply;
    EXPECT_EQ(sel.latest, 6 << 9 | 12 << 5 | 31);
    con.take();
  }
}

TEST(Readlist, Table) {
  static const struct {
    const char* text;
    std::vector<int> numbers;
  } cases[] = {
      {"1,2,", {1, 2}},
      {"1,,2", {1}},
      {"3 , 5", {3, 5}},
      {" -6", {-6}},
      {"+4,-0", {4, 0}},
      {"1 2", {1}},
      {"", {}},
      {"X", {}},
      {"1,abc", {1}},
      {"- 3", {}},
      {"1,2,3,4,5,6,7,8,9", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"12junk", {12}},
      {"99999999999", {INT_MAX}},
  };
  for (const auto& c : cases) {
    int out[8];
    int n = readlist(c.text, 8, out);
    EXPECT_EQ(std::vector<int>(out, out + n), c.numbers) << c.text;
  }
}

TEST_F(Select, PrintableDateAndTimeFilledForEveryFile) {
  static const struct {
    uint16_t date, time;
    Printable want;
  } cases[] = {
      {packdate(1986, 9, 3), packtime(9, 5, 58), {3, 9, 86, 9, 5, 58}},
      {packdate(2001, 12, 31), packtime(23, 59, 0), {31, 12, 1, 23, 59, 0}},
      {packdate(1980, 1, 1), 0, {1, 1, 80, 0, 0, 0}},
      {0, 0xFFFF, {0, 0, 80, 31, 63, 62}},
  };
  // An excluding selection: the date is filled before any criterion.
  con.type("3\nNONE\n");
  ASSERT_EQ(getsel(con), console::Outcome::done);
  for (const auto& c : cases) {
    auto& f = *catalogue::cat.files[0];
    f.date = c.date;
    f.time = c.time;
    EXPECT_EQ(selfile(0), 1);
    const Printable& p = printable;
    EXPECT_EQ((std::vector<int>{p.day, p.month, p.year, p.hour, p.minute, p.second}),
              (std::vector<int>{c.want.day, c.want.month, c.want.year, c.want.hour, c.want.minute,
                                c.want.second}))
        << c.date;
  }
}

}  // namespace
}  // namespace reports
