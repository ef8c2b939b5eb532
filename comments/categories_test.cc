#include "comments/categories.h"

#include <gtest/gtest.h>

#include "comments/testscreen.h"
#include "console/predef.h"
#include "testing/scriptconsole.h"

namespace comments {
namespace {

using console::predefined;
using platform::makekey;
using platform::ScriptConsole;

std::string cell(const char* text) {
  char buf[64];
  std::snprintf(buf, sizeof buf, BOLD "%-22s" NORMAL, text);
  return buf;
}

class CategoriesTest : public ::testing::Test {
 protected:
  void SetUp() override { categories(con, CategoryMode::setup); }
  ScriptConsole con;
};

TEST_F(CategoriesTest, Defaults) {
  EXPECT_EQ(predefined['B' - 'A'], "Business");
  EXPECT_EQ(predefined['G' - 'A'], "Games");
  EXPECT_EQ(predefined['U' - 'A'], "Utilities");
  EXPECT_EQ(predefined['W' - 'A'], "Word Processing");
  EXPECT_EQ(predefined[0], "");
}

TEST_F(CategoriesTest, Grid) {
  con.type("x");
  categories(con, CategoryMode::edit);
  std::string want = CLS "Predefined categories (with Alt key):\n\n";
  const char* text[26] = {};
  for (auto& t : text) t = "";
  text['B' - 'A'] = "Business";
  text['G' - 'A'] = "Games";
  text['U' - 'A'] = "Utilities";
  text['W' - 'A'] = "Word Processing";
  for (int i = 0; i < 8; i++)
    want += std::string(1, char('A' + i)) + ": " + cell(text[i]) + " " + char('J' + i) + ": " +
            cell(text[9 + i]) + " " + char('S' + i) + ": " + cell(text[18 + i]) + "\n";
  want += "I: " + cell("") + " R: " + cell("") + "\n";
  want += "\x1b[13;1HHit ALT+key to be changed, or any other to continue: ";
  EXPECT_EQ(con.out, want);
  EXPECT_TRUE(con.drained());
}

TEST_F(CategoriesTest, EveryOtherKeyEnds) {
  static const struct {
    const char* what;
    platform::Key key;
  } cases[] = {
      {"letter", makekey(0x1E, 'a')},
      {"digit", makekey(0x02, '1')},
      {"Enter", makekey(0x1C, 0x0D)},
      {"ESC", makekey(0x01, 0x1B)},
      {"F1", makekey(0x3B, 0)},
      {"Up", makekey(0x48, 0)},
      {"Tab's scan code, no letter", makekey(0x0F, 0)},
      {"between the letter rows", makekey(0x1A, 0)},
      {"after M", makekey(0x33, 0)},
  };
  for (const auto& c : cases) {
    con.out.clear();
    con.press(c.key);
    categories(con, CategoryMode::edit);
    EXPECT_TRUE(con.drained()) << c.what;
    EXPECT_EQ(con.out.find("Enter string"), std::string::npos) << c.what;
    EXPECT_EQ(con.out.substr(con.out.size() - 23), "any other to continue: ") << c.what;
  }
}

TEST_F(CategoriesTest, ChangeOneRedrawsItsCell) {
  con.alt('q').type("Quick\n").type("x");
  categories(con, CategoryMode::edit);
  std::string tail = con.out.substr(con.out.find("continue: ") + 10);
  EXPECT_EQ(tail,
            "\x1b[15;1HEnter string for Alt-Q: \x1b[KQuick\n"
            "\x1b[10;30H" BOLD "Quick                 " NORMAL "\x1b[15;1H\x1b[K\x1b[13;54H");
  EXPECT_EQ(predefined['Q' - 'A'], "Quick");
}

TEST_F(CategoriesTest, Prompts) {
  static const struct {
    char letter;
    const char* typed;
    const char* stored;
    const char* where;  // the cell's position
  } cases[] = {
      {'b', "\n", "", "\x1b[4;4H"},  // Enter alone empties
      {'z', "abcdefghijklmnopqrstuvw\n", "abcdefghijklmnopqrstuv", "\x1b[10;56H"},  // 22 kept
      {'i', "Mixed Case\n", "Mixed Case", "\x1b[11;4H"},
      {'s', "s\n", "s", "\x1b[3;56H"},
  };
  for (const auto& c : cases) {
    categories(con, CategoryMode::setup);
    con.out.clear();
    con.alt(c.letter).type(c.typed).type(" ");
    categories(con, CategoryMode::edit);
    int k = c.letter - 'a';
    EXPECT_EQ(predefined[k], c.stored) << c.letter;
    EXPECT_NE(con.out.find(std::string(c.where) + cell(c.stored)), std::string::npos) << c.letter;
  }
}

TEST_F(CategoriesTest, AltLetterAtThePromptCopiesAnother) {
  con.alt('d').alt('b').type("\n").alt('w').alt('w').type(" Extra Long Text\n").type("x");
  categories(con, CategoryMode::edit);
  EXPECT_EQ(predefined['D' - 'A'], "Business");
  EXPECT_EQ(predefined['W' - 'A'], "Word Processing Extra ");  // cut to 22
}

// Texts from a configuration file may hold control characters.
TEST_F(CategoriesTest, OutsideTextIsShownSafely) {
  predefined[0] = "A\x1b[2J";
  con.type("x");
  categories(con, CategoryMode::edit);
  EXPECT_NE(con.out.find("A: " + cell("A.[2J")), std::string::npos);
  EXPECT_EQ(con.out.find("A\x1b[2J"), std::string::npos);
}

}  // namespace
}  // namespace comments
