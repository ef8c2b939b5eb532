#include "comments/addcom.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "catalogue/dbtest.h"
#include "comments/testscreen.h"
#include "console/predef.h"
#include "reports/select.h"
#include "testing/memdrive.h"
#include "testing/memfiles.h"
#include "testing/scriptconsole.h"

namespace comments {
namespace {

using catalogue::addfile;
using catalogue::addsubdir;
using catalogue::addvolume;
using catalogue::cat;
using platform::Key;
using platform::ScriptConsole;

// Keys in a script: plain text, and {NAME} for a key without a character.
const std::map<std::string, Key> kNamed = {
    {"F1", 0x3B00},     {"F2", 0x3C00},    {"F3", 0x3D00},    {"F4", 0x3E00},
    {"F5", 0x3F00},     {"F6", 0x4000},    {"F7", 0x4100},    {"F8", 0x4200},
    {"F9", 0x4300},     {"F10", 0x4400},   {"INS", 0x5200},   {"DEL", 0x5300},
    {"LEFT", 0x4B00},   {"RIGHT", 0x4D00}, {"CLEFT", 0x7300}, {"CRIGHT", 0x7400},
    {"HOME", 0x4700},   {"UP", 0x4800},    {"END", 0x4F00},   {"ESC", 0x011B},
    {"TAB", 0x0F09},    {"BS", 0x0E08},    {"ENTER", 0x1C0D}, {"LF", 0x240A},
    {"ALTB", 0x3000},   {"ALTA", 0x1E00},  {"ALT1", 0x7800},  {"ALTBRACKET", 0x1A00},
    {"REDRAW", 0xFFFF},
};

void script(ScriptConsole& con, const std::string& keys) {
  for (size_t i = 0; i < keys.size(); i++) {
    if (keys[i] == '{') {
      size_t end = keys.find('}', i);
      con.press(kNamed.at(keys.substr(i + 1, end - i - 1)));
      i = end;
    } else {
      con.type(keys.substr(i, 1));
    }
  }
}

// The walk's selection, by hand: which files are excluded, and the new file specs
// that the end of the walk is given (each turn of the prompt takes one).
struct FakeSelection {
  static inline std::vector<uint16_t> excluded;
  static inline bool alone = false;
  static inline int specs = 0;
  static inline int asked = 0;
  static Selection get() {
    return {[](platform::Dos&) { return console::Outcome::done; },
            [](uint16_t i) {
              for (uint16_t e : excluded)
                if (e == i) return 1;
              return 0;
            },
            [] { return alone; },
            [](platform::Console&) {
              asked++;
              return specs-- > 0 ? console::Outcome::done : console::Outcome::abandoned;
            }};
  }
};

class AddcomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalogue::resetcat(20, 4, 6);
    console::predefsetup();
    FakeSelection::excluded.clear();
    FakeSelection::alone = false;
    FakeSelection::specs = FakeSelection::asked = 0;
    uint16_t v = addvolume("WORK");
    uint16_t util = addsubdir("\\UTIL", v);
    addfile("READ", "ME", v, 0);
    addfile("TOOLS", "ARC", v, util, "old comment", "old category");
    addfile("GREP", "COM", uint16_t(v | catalogue::kMemberFlag), 1);
    cat.unsaved = 0;
  }
  // Runs the editor on the keys. stop: the keys end inside it, and the screen
  // stays as the last key left it (the editor's own end scrolls it by a line).
  void run(const std::string& keys, bool stop = false) {
    script(con, keys);
    if (stop) con.onendofinput = [] { throw 1; };
    platform::Dos dos{con, files, drives};
    try {
      addcom(dos, FakeSelection::get());
    } catch (int) {
    }
    screen = testing::Screen();
    screen.feed(con.out);
    EXPECT_TRUE(con.drained()) << "keys left over";
  }
  std::string comment(int i) {
    return std::string(cat.files[i]->comment ? cat.files[i]->comment->str() : "-");
  }
  std::string category(int i) {
    return std::string(cat.files[i]->category ? cat.files[i]->category->str() : "-");
  }

  ScriptConsole con;
  platform::MemFiles files;
  platform::MemDrives drives;
  testing::Screen screen;
};

TEST_F(AddcomTest, FrameAndFirstFileByteForByte) {
  run("{F10}");
  std::string want = CLS
      "\x1b[1;15HAdd comments menu\n"
      "\nDisk id:             Subdirectory:\nFile name:\n"
      "\nCopy buffer:\n\n\nCurrent file:\n\n\nNew comment:\n   category:" NORMAL "\x1b[15;1H" EEOL
      "\n" EEOL "\n";
  const char* help[7][2] = {
      {"PF1 - copy comment", "PF6 - delete comment"},
      {"PF2 - copy category", "PF7 - delete category"},
      {"PF3 - copy both", "PF8 - change search direction"},
      {"PF4 - skip to next", "PF9 - view file"},
      {"PF5 - add comment and advance", "PF10 - return to main menu"},
      {"ENTER - comment/category toggle", "INSERT - insert/overtype toggle"},
      {"BS - delete character left", "DEL - delete character at cursor"},
  };
  for (auto& h : help)
    want += std::string(h[0]) + std::string(40 - strlen(h[0]), ' ') + h[1] + EEOL "\n";
  want += EEOL;
  want += "\x1b[25;68H\x1b[0;7m INSERT OFF \x1b[0;0m\x1b[1;1H";
  want += "\x1b[0;7m\x1b[25;45H Searching  forward \x1b[1;1H\x1b[0;0m";
  want += BOLD "\x1b[3;10HWORK       \x1b[3;36H" + std::string("Root") + std::string(40, ' ');
  want += "\x1b[4;12HREAD.ME         \x1b[4;25H" + std::string(14, ' ');
  want += "\x1b[6;14H" + std::string(64, ' ') + "\x1b[7;14H" + std::string(64, ' ');
  want += "\x1b[9;14H" EEOL "\x1b[10;14H" EEOL "\x1b[15;20H" EEOL;
  want += "\x1b[13;14H" EEOL "\x1b[12;14H" EEOL;
  want += NORMAL "\x1b[25;45H" EEOL "\n";
  EXPECT_EQ(con.out, want);
  EXPECT_EQ(cat.unsaved, 1);  // showing a file is enough
}

TEST_F(AddcomTest, StoredTextsAndMemberShown) {
  run("{F4}{F4}", true);
  std::string out = con.out;
  EXPECT_NE(out.find(BOLD "\x1b[3;10HWORK       \x1b[3;36H\\UTIL" + std::string(39, ' ')),
            std::string::npos);
  EXPECT_NE(out.find("\x1b[9;14Hold comment" + std::string(53, ' ')), std::string::npos);
  EXPECT_NE(out.find("\x1b[10;14Hold category" + std::string(52, ' ')), std::string::npos);
  // The member: its own name, its .ARC file's directory and name in brackets.
  EXPECT_NE(out.find("\x1b[4;12HGREP.COM        \x1b[4;25H[TOOLS.ARC]       "), std::string::npos);
  EXPECT_EQ(screen.at(3, 36, 5), "\\UTIL");
  EXPECT_EQ(screen.at(4, 1, 35), "File name: GREP.COM     [TOOLS.ARC]");
}

// A member is named by its archive as the listings name it, whatever the kind.
TEST_F(AddcomTest, MemberShowsItsOwnArchive) {
  for (const char* ext : {"ZIP", "LZH", "ARJ", "PAK"}) {
    SCOPED_TRACE(ext);
    std::strcpy(cat.files[1]->ext, ext);
    con.take();
    run("{F4}{F4}", true);
    std::string want = std::string("[TOOLS.") + ext + "]";
    EXPECT_NE(con.out.find("\x1b[4;25H" + want + "       "), std::string::npos);
    EXPECT_EQ(screen.at(4, 25, 13), want + "  ");
  }
}

// A shorter archive name after a longer one leaves nothing of the longer on
// the row: an archive without an extension (a merged database may name one).
TEST_F(AddcomTest, ShortArchiveNameClearsTheLongerOne) {
  uint16_t v = cat.files[0]->volume;
  addfile("A", "", v, 0);
  addfile("X", "COM", uint16_t(v | catalogue::kMemberFlag), 3);
  FakeSelection::excluded = {0, 1, 3};
  run("{F4}", true);
  EXPECT_NE(con.out.find("\x1b[4;25H[TOOLS.ARC]       "), std::string::npos);
  EXPECT_EQ(screen.at(4, 25, 18), "[A]" + std::string(15, ' '));
}

// A screen smaller than the editor's: one line, nothing drawn, no dialog.
TEST_F(AddcomTest, TooSmallATerminalIsToldInOneLine) {
  static const struct {
    std::optional<platform::ScreenSize> size;
    bool utf8;
    const char* said;  // "" for none: the editor runs
  } cases[] = {
      {platform::ScreenSize{60, 20}, true,
       "The editor needs at least 80 \xC3\x97 25; this terminal is 60 \xC3\x97 20\n"},
      {platform::ScreenSize{60, 20}, false,
       "The editor needs at least 80 x 25; this terminal is 60 x 20\n"},
      {platform::ScreenSize{80, 24}, false,
       "The editor needs at least 80 x 25; this terminal is 80 x 24\n"},
      {platform::ScreenSize{79, 40}, false,
       "The editor needs at least 80 x 25; this terminal is 79 x 40\n"},
      {platform::ScreenSize{80, 25}, false, ""},
      {platform::ScreenSize{132, 50}, false, ""},
      {std::nullopt, false, ""},  // no terminal
  };
  for (const auto& c : cases) {
    con.take();
    con.size = c.size;
    con.utf8 = c.utf8;
    run(*c.said ? "" : "{F10}");
    if (*c.said)
      EXPECT_EQ(con.out, c.said);
    else
      EXPECT_EQ(con.out.rfind(CLS, 0), 0u) << c.size->cols;
  }
}

// After a resize or fg the screen is drawn again as it stood, texts being
// typed and the cursor included; a screen that became too small says so.
TEST_F(AddcomTest, RedrawsTheScreenAsItStood) {
  const std::string keys = "{F4}{INS}{F8}comment{ENTER}cat{LEFT}";
  run(keys, true);
  testing::Screen before = screen;
  con.take();
  SetUp();
  run(keys + "{REDRAW}", true);
  for (int r = 1; r <= 25; r++) EXPECT_EQ(screen.row(r), before.row(r)) << "row " << r;
  EXPECT_EQ(screen.cursorrow(), 13);
  EXPECT_EQ(screen.cursorcol(), before.cursorcol());
  EXPECT_EQ(con.out.substr(con.out.rfind(CLS)).find("\xff"), std::string::npos);
  // The texts went on being edited where they stood.
  con.take();
  SetUp();
  run(keys + "{REDRAW}s{F5}{F10}");
  EXPECT_EQ(comment(1), "comment");
  EXPECT_EQ(category(1), "cast");
}

// A console whose screen shrinks after the editor has started.
class ShrinkingConsole : public ScriptConsole {
 public:
  std::optional<platform::ScreenSize> screensize() override {
    return asked++ ? platform::ScreenSize{70, 25} : platform::ScreenSize{80, 25};
  }
  int asked = 0;
};

TEST_F(AddcomTest, ScreenGrownTooSmallShowsOnlyTheLine) {
  ShrinkingConsole small;
  script(small, "{REDRAW}{F10}");
  platform::Dos dos{small, files, drives};
  addcom(dos, FakeSelection::get());
  std::string after = small.out.substr(small.out.rfind("\x1b[12;14H" EEOL) + 11);
  EXPECT_EQ(after, NORMAL CLS "The editor needs at least 80 x 25; this terminal is 70 x 25" NORMAL
                              "\x1b[25;45H" EEOL "\n");
}

// While the screen is too small, keys draw nothing and change nothing (each
// beeps); PF10 still leaves, and a screen large again is drawn whole.
TEST_F(AddcomTest, TooSmallAScreenTakesNoKeys) {
  ShrinkingConsole small;
  script(small, "{REDRAW}ab{F5}{F9}{F10}");
  platform::Dos dos{small, files, drives};
  addcom(dos, FakeSelection::get());
  std::string after = small.out.substr(small.out.rfind("x 25") + 4);
  EXPECT_EQ(after, "\a\a\a\a" NORMAL "\x1b[25;45H" EEOL "\n");
  EXPECT_EQ(comment(0), "-");
  EXPECT_TRUE(small.drained());
}

// One key script on file 0 (no texts) or file 1 (texts stored), then the texts
// each file holds. The copy buffer is what PF5 stored last, so file 1's PF1 and
// PF2 copy its own texts, file 2's the copy buffer.
TEST_F(AddcomTest, KeysAndStoring) {
  static const struct {
    const char* keys;
    const char* comment0;
    const char* category0;
    const char* comment1;
    const char* category1;
    const char* comment2;
  } cases[] = {
      {"hello{F5}{F10}", "hello", "-", "old comment", "old category", "-"},
      {"{F5}{F5}{F10}", "-", "-", "old comment", "old category", "-"},  // empty: nothing
      {"   {F5}{F10}", "-", "-", "old comment", "old category", "-"},   // blanks: nothing
      {"{F4}new{F5}{F10}", "-", "-", "new", "old category", "-"},       // the category stays
      {"{F4}{F1}!{F5}{F10}", "-", "-", "old comment!", "old category", "-"},
      {"{F4}{F2}{F5}{F1}{F5}", "-", "-", "old comment", "old category", "-"},
      {"{F4}{F3}{F5}{F3}{F5}", "-", "-", "old comment", "old category", "old comment"},
      {"x{F5}{F4}{F1}{F5}", "x", "-", "old comment", "old category", "x"},
      {"x{F5}{F5}{F1}{F5}", "x", "-", "old comment", "old category", "x"},  // an empty PF5 keeps it
      {"x{F5}{F6}{F1}{F5}{F10}", "x", "-", "x", "old category", "-"},  // PF1 after PF6: the buffer
      {"{F4}{F6}{F5}{F10}", "-", "-", "-", "old category", "-"},
      {"{F4}{F7}{F5}{F10}", "-", "-", "old comment", "-", "-"},
      {"{F6}{F7}{F5}{F10}", "-", "-", "old comment", "old category", "-"},  // nothing to delete
      {"c{ENTER}k{F5}{F10}", "c", "k", "old comment", "old category", "-"},
      {"c{ENTER}k{ENTER}d{F5}{F10}", "cd", "k", "old comment", "old category", "-"},
      {"{ALTB}{F5}{F10}", "-", "Business", "old comment", "old category", "-"},
      {"{ALTB}{ALTA}{F5}{F10}", "-", "-", "old comment", "old category", "-"},  // A is empty
      {"{ALTB}s{F5}{F10}", "-", "Businesss", "old comment", "old category", "-"},
      {"abc{HOME}x{F5}{F10}", "xbc", "-", "old comment", "old category", "-"},
      {"abc{HOME}{INS}x{F5}{F10}", "xabc", "-", "old comment", "old category", "-"},
      {"abc{LEFT}{INS}x{INS}y{F5}{F10}", "abxy", "-", "old comment", "old category", "-"},
      {"abc{LEFT}{LEFT}{DEL}{F5}{F10}", "ac", "-", "old comment", "old category", "-"},
      {"abc{DEL}{F5}{F10}", "abc", "-", "old comment", "old category", "-"},
      {"abc{BS}{F5}{F10}", "ab", "-", "old comment", "old category", "-"},
      {"abc{HOME}{BS}{RIGHT}{BS}{F5}{F10}", "bc", "-", "old comment", "old category", "-"},
      {"ab{RIGHT}{RIGHT}c{F5}{F10}", "abc", "-", "old comment", "old category", "-"},
      {"one two  three{CLEFT}X{F5}{F10}", "one two  Xhree", "-", "old comment", "old category",
       "-"},
      {"one two  three{CLEFT}{CLEFT}X{F5}{F10}", "one Xwo  three", "-", "old comment",
       "old category", "-"},
      {"one two{HOME}{CLEFT}X{F5}{F10}", "Xne two", "-", "old comment", "old category", "-"},
      {"one two{HOME}{CRIGHT}X{F5}{F10}", "one Xwo", "-", "old comment", "old category", "-"},
      {"one two{CRIGHT}X{F5}{F10}", "one twoX", "-", "old comment", "old category", "-"},
      {"a{ESC}{TAB}{LF}{UP}{END}{ALT1}{ALTBRACKET}b{F5}{F10}", "ab", "-", "old comment",
       "old category", "-"},
      {"a\x01\x82{F5}{F10}", "a\x01\x82", "-", "old comment", "old category", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SetUp();
    con = ScriptConsole();
    run(c.keys);
    EXPECT_EQ(comment(0), c.comment0);
    EXPECT_EQ(category(0), c.category0);
    EXPECT_EQ(comment(1), c.comment1);
    EXPECT_EQ(category(1), c.category1);
    EXPECT_EQ(comment(2), c.comment2);
  }
}

TEST_F(AddcomTest, SixtyFourCharactersInEitherMode) {
  static const struct {
    std::string keys;
    std::string comment;
    int bells;
  } cases[] = {
      {std::string(64, 'a') + "b{F5}{F10}", std::string(64, 'a'), 1},
      {"{INS}" + std::string(64, 'a') + "b{F5}{F10}", std::string(64, 'a'), 1},
      // Inserting into a full text drops its last character.
      {std::string(63, 'a') + "z{HOME}{INS}x{F5}{F10}", "x" + std::string(63, 'a'), 0},
      {std::string(63, 'a') + "{HOME}x{F5}{F10}", "x" + std::string(62, 'a'), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SetUp();
    con = ScriptConsole();
    run(c.keys);
    EXPECT_EQ(comment(0), c.comment);
    EXPECT_EQ(std::count(con.out.begin(), con.out.end(), '\a'), c.bells);
  }
}

// Row 12 and the cursor after each key, as the user sees them.
TEST_F(AddcomTest, LineOnTheScreen) {
  static const struct {
    const char* keys;
    const char* row12;
    int col;
  } cases[] = {
      {"abc", "abc", 17},
      {"abc{LEFT}", "abc", 16},
      {"abc{HOME}", "abc", 14},
      {"abc{HOME}{LEFT}", "abc", 14},
      {"abc{LEFT}{DEL}", "ab", 16},
      {"abc{LEFT}{BS}", "ac", 15},
      {"abc{HOME}{INS}xy", "xyabc", 16},
      {"one two{CLEFT}", "one two", 18},
      {"one two{HOME}{CRIGHT}", "one two", 18},
      {"{F4}{F1}", "old comment", 25},
      {"a\x01", "a.", 16},  // a control character shows as "."
      {"{F4}{F6}", "", 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SetUp();
    con = ScriptConsole();
    run(c.keys, true);
    std::string row = screen.at(12, 14, 64);
    EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), c.row12);
    EXPECT_EQ(screen.cursorrow(), 12);
    EXPECT_EQ(screen.cursorcol(), c.col);
  }
}

TEST_F(AddcomTest, DeletedAndIndicators) {
  run("{F4}ab{F6}{INS}{F8}", true);
  EXPECT_NE(con.out.find("\x1b[9;14H" NORMAL "(deleted)" EEOL BOLD "\x1b[12;16H"),
            std::string::npos);
  EXPECT_NE(con.out.find("\x1b[25;68H\x1b[0;7m INSERT  ON \x1b[0;1m\x1b[12;16H"),
            std::string::npos);
  EXPECT_NE(con.out.find("\x1b[0;7m\x1b[25;45H Searching backward \x1b[12;16H\x1b[0;1m"),
            std::string::npos);
  EXPECT_EQ(screen.at(9, 14, 10), "(deleted) ");
  EXPECT_EQ(screen.at(25, 45, 20), " Searching backward ");
  EXPECT_EQ(screen.at(25, 68, 12), " INSERT  ON ");
}

// The walk: which files are shown, in which order, and how it ends.
TEST_F(AddcomTest, Walk) {
  static const struct {
    std::vector<uint16_t> order;
    std::vector<uint16_t> excluded;
    bool alone;
    int specs;
    const char* keys;
    const char* shown;  // the names, in the order they were shown
    bool endmessage;
  } cases[] = {
      {{0, 1, 2}, {}, false, 0, "{F4}{F4}{F4}", "READ TOOLS GREP", true},
      {{2, 0, 1}, {}, false, 0, "{F4}{F5}{F4}", "GREP READ TOOLS", true},
      {{0, 1, 2}, {1}, false, 0, "{F4}{F4}", "READ GREP", true},
      {{0, 1, 2}, {0, 1, 2}, false, 0, "", "", true},
      {{0, 1, 2}, {}, false, 0, "{F8}{F4}", "READ", true},  // backward from the first
      {{0, 1, 2}, {}, false, 0, "{F4}{F4}{F8}{F4}{F4}{F4}", "READ TOOLS GREP TOOLS READ", true},
      {{0, 1, 2}, {}, false, 0, "{F4}{F10}", "READ TOOLS", false},
      // A new file spec starts again at the first position, also going backward.
      {{0, 1, 2}, {}, true, 1, "{F4}{F4}{F4}{F4}{F4}{F4}", "READ TOOLS GREP READ TOOLS GREP", true},
      {{0, 1, 2}, {}, true, 1, "{F8}{F4}{F4}", "READ READ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SetUp();
    con = ScriptConsole();
    for (size_t i = 0; i < c.order.size(); i++) cat.order[i] = c.order[i];
    FakeSelection::excluded = c.excluded;
    FakeSelection::alone = c.alone;
    FakeSelection::specs = c.specs;
    run(c.keys);
    std::string names;
    for (size_t at = 0; (at = con.out.find("\x1b[4;12H", at)) != std::string::npos; at++) {
      size_t from = at + 7;
      if (!names.empty()) names += " ";
      names += con.out.substr(from, con.out.find('.', from) - from);
    }
    EXPECT_EQ(names, c.shown);
    const char* end =
        "\x1b[24;1H" BOLD "No more files match specification, returning to main menu\n";
    EXPECT_EQ(con.out.find(end) != std::string::npos, c.endmessage);
    EXPECT_EQ(FakeSelection::asked, c.alone ? c.specs + 1 : 0);
    const char* prompt =
        "\x1b[15;1H" BOLD "No more matching files, enter new file spec: " NORMAL EEOL;
    EXPECT_EQ(con.out.find(prompt) != std::string::npos, c.alone);
    EXPECT_EQ(cat.unsaved, names.empty() ? 0 : 1);
  }
}

// Takes blocks of n bytes until none is left; returns them.
std::vector<uint32_t> hog(uint32_t n) {
  std::vector<uint32_t> taken;
  while (uint32_t a = platform::core().take(n)) taken.push_back(a);
  return taken;
}

void giveback(const std::vector<uint32_t>& taken) {
  for (uint32_t a : taken) platform::core().give(a);
}

TEST_F(AddcomTest, OutOfMemoryAtTheStart) {
  auto big = hog(64), small = hog(1);
  run("");
  giveback(big);
  giveback(small);
  EXPECT_NE(con.out.find("\a\x1b[24;1HOut of memory in addcom\n" NORMAL "\x1b[25;45H" EEOL "\n"),
            std::string::npos);
  EXPECT_EQ(con.out.find("\x1b[4;12H"), std::string::npos);  // no file shown
  EXPECT_EQ(cat.unsaved, 0);
}

TEST_F(AddcomTest, OutOfMemoryWhileStoring) {
  // Room for the five buffers and a short comment, each in a hole of its own,
  // but not for a category of 64 characters.
  auto big = hog(70), small = hog(1);
  ASSERT_GE(big.size(), 12u);
  for (int i = 0; i < 12; i += 2) platform::core().give(big[size_t(i)]);
  run("short{ENTER}" + std::string(64, 'c') + "{F5}");
  for (size_t i = 1; i < big.size(); i += i < 12 ? 2 : 1) platform::core().give(big[i]);
  giveback(small);
  EXPECT_EQ(comment(0), "short");
  EXPECT_EQ(category(0), "-");
  EXPECT_NE(con.out.find("Warning, only "), std::string::npos);
  EXPECT_NE(con.out.find("\a\x1b[24;1HOut of memory in addcom\n"), std::string::npos);
  EXPECT_EQ(con.out.find("TOOLS"), std::string::npos);  // the editor ended
}

TEST_F(AddcomTest, LongTextsFromADatabaseStayInTheirFields) {
  cat.files[1]->comment = platform::CoreText::make(std::string(200, 'x'));
  std::string longdir = "\\" + std::string(60, 'D');
  cat.subdirnames[1] = platform::CoreText::make(longdir);
  run("{F4}{F1}", true);
  EXPECT_EQ(screen.row(4).substr(0, 10), "File name:");
  EXPECT_EQ(screen.at(3, 36, 44), longdir.substr(0, 44));
  EXPECT_EQ(screen.at(9, 14, 67), std::string(64, 'x') + "   ");
  EXPECT_EQ(screen.at(12, 14, 66), std::string(64, 'x') + "  ");  // PF1 copies what fits
  con = ScriptConsole();
  run("{F4}{F1}{F5}{F10}");
  EXPECT_EQ(comment(1), std::string(64, 'x'));
}

// The program's own selection: a file spec alone brings the prompt for the next.
TEST_F(AddcomTest, NewFileSpecWithTheSelectionDialog) {
  script(con, "1\nread.me\n{F4}tools.*\n{F4}\n");
  platform::Dos dos{con, files, drives};
  addcom(dos);
  EXPECT_TRUE(con.drained());
  const std::string& out = con.out;
  size_t first = out.find("\x1b[4;12HREAD.ME");
  size_t prompt = out.find("No more matching files, enter new file spec: ");
  size_t second = out.find("\x1b[4;12HTOOLS.ARC");
  size_t again = out.find("No more matching files, enter new file spec: ", second);
  size_t end = out.find("No more files match specification, returning to main menu\n");
  EXPECT_LT(first, prompt);
  EXPECT_LT(prompt, second);
  EXPECT_LT(second, again);
  EXPECT_LT(again, end);
  EXPECT_NE(end, std::string::npos);
  EXPECT_EQ(out.find("GREP"), std::string::npos);
  reports::sel = reports::SelectionSpec();
}

}  // namespace
}  // namespace comments
