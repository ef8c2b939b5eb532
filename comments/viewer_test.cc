#include "comments/viewer.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue/dbtest.h"
#include "comments/testscreen.h"
#include "config/config.h"
#include "testing/memdrive.h"
#include "testing/memfiles.h"
#include "testing/scriptconsole.h"

namespace comments {
namespace {

using catalogue::addfile;
using catalogue::addsubdir;
using catalogue::addvolume;
using catalogue::cat;
using platform::memdir;
using platform::memfile;
using platform::ScriptConsole;

constexpr platform::Key kF10 = 0x4400, kF1 = 0x3B00;

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalogue::resetcat(20, 4, 6);
    config::cfg.root = "A:\\";
    config::cfg.wild = "A:\\*.*";
    uint16_t v = addvolume("WORK");
    uint16_t util = addsubdir("\\UTIL", v);
    addfile("READ", "ME", v, 0);
    addfile("TOOLS", "ARC", v, util);
    addfile("GREP", "COM", uint16_t(v | catalogue::kMemberFlag), 1);
    addfile("NOEXT", "", v, util);
    disk.label = "WORK       ";
  }
  // Views file index with the disk in drive A:, the keys given.
  void view(uint16_t index, const std::vector<platform::Key>& keys) {
    drives.disks['A'] = {disk};
    drives.disks['B'] = {disk};
    drives.fail = [this](const std::string& op, const std::string& what) {
      if (op == "open") opened = what;
      return false;
    };
    for (auto k : keys) con.press(k);
    platform::Dos dos{con, files, drives};
    viewfile(dos, index);
    screen.feed(con.out);
    EXPECT_TRUE(con.drained()) << "keys left over";
  }
  // The window's rows 15 to 23, blanks at the end taken off.
  std::vector<std::string> window() {
    std::vector<std::string> rows;
    for (int r = 15; r <= 23; r++) {
      std::string s = screen.row(r);
      rows.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
    }
    return rows;
  }
  std::string lines(int from, int to) {
    std::string s;
    for (int i = from; i <= to; i++) s += "line " + std::to_string(i) + "\n";
    return s;
  }

  platform::MemDisk disk;
  platform::MemDrives drives;
  platform::MemFiles files;
  ScriptConsole con;
  testing::Screen screen;
  std::string opened;
};

TEST_F(ViewerTest, Refusals) {
  static const struct {
    uint16_t index;
    std::optional<std::string> label;
    const char* printed;
  } cases[] = {
      {2, "WORK       ",
       "\x1b[24;1H" BOLD "Sorry, viewing member of .ARC file not implemented.  Hit any key.." EEOL},
      {0, "PLAY       ", "\x1b[24;1H" BOLD "Wrong disk, label is PLAY          Hit any key.." EEOL},
      {0, "WORK\x07      ", "\x1b[24;1H" BOLD "File A:\\READ.ME not found, hit any key.." EEOL},
      {3, std::nullopt, "\x1b[24;1H" BOLD "File A:\\UTIL\\NOEXT. not found, hit any key.." EEOL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    SetUp();
    con = ScriptConsole();
    disk.label = c.label;
    disk.root.clear();
    // An extended key is taken whole: no scan code is left for the next DOS read.
    view(c.index, {kF1});
    EXPECT_EQ(con.out, c.printed);
  }
}

// Ctrl-C at a refusal is the break key, as in every DOS read, but it neither
// ends the wait nor prints: its "^C" and new line would scroll the editor's screen.
TEST_F(ViewerTest, CtrlCAtARefusalWaitsOnSilently) {
  disk.label = "PLAY       ";
  platform::Console::breakflag = 0;
  view(0, {0x2E03, kF1});
  EXPECT_EQ(con.out, "\x1b[24;1H" BOLD "Wrong disk, label is PLAY          Hit any key.." EEOL);
  EXPECT_EQ(platform::Console::breakflag, 1);
  platform::Console::breakflag = 0;
}

TEST_F(ViewerTest, PathsFromTheRootPath) {
  static const struct {
    const char* root;
    uint16_t index;
    const char* path;
  } cases[] = {
      {"A:\\", 0, "A:\\READ.ME"},
      {"A:\\", 1, "A:\\UTIL\\TOOLS.ARC"},
      {"A:\\", 3, "A:\\UTIL\\NOEXT."},
      {"B:\\", 1, "B:\\UTIL\\TOOLS.ARC"},
  };
  for (const auto& c : cases) {
    SetUp();
    con = ScriptConsole();
    config::cfg.root = c.root;
    view(c.index, {kF1});
    EXPECT_EQ(opened, c.path);
  }
}

TEST_F(ViewerTest, PagesOfNineLines) {
  static const struct {
    std::string contents;
    std::vector<platform::Key> keys;
    std::vector<std::string> window;
    bool end;  // the end prompt was shown
  } cases[] = {
      {"", {kF1, kF10}, {"", "", "", "", "", "", "", "", ""}, true},
      {"one\ntwo\n", {kF10}, {"", "", "", "", "", "", "", "one", "two"}, true},
      {"no newline at the end", {kF10}, {"", "", "", "", "", "", "", "", ""}, true},
      {lines(1, 9),
       {'x', kF10},
       {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8", "line 9"},
       true},
      {lines(1, 12),
       {kF10},
       {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8", "line 9"},
       false},
      {lines(1, 12),
       {' ', kF10},
       {"line 4", "line 5", "line 6", "line 7", "line 8", "line 9", "line 10", "line 11",
        "line 12"},
       true},
      {"dos\r\n\ta\tb\n\x01\x7f\xe1\x8d.\n",
       {kF10},
       {"", "", "", "", "", "", "dos", " a b", "..a.."},
       true},
      {std::string(79, 'a') + "X" + std::string(20, 'b') + "\n",
       {kF10},
       {"", "", "", "", "", "", "", std::string(79, 'a'), std::string(20, 'b')},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents);
    SetUp();
    con = ScriptConsole();
    disk.root = {memfile("READ.ME", c.contents)};
    view(0, c.keys);
    EXPECT_EQ(window(), c.window);
    std::string endprompt = "\x1b[24;21H" BOLD "PF10 to return" NORMAL EEOL;
    EXPECT_EQ(con.out.find(endprompt) != std::string::npos, c.end);
    EXPECT_EQ(con.out.find("\x1b[24;21H" BOLD "PF10 to return, any other to continue" NORMAL EEOL),
              0u);
  }
}

TEST_F(ViewerTest, UnlabelledDiskIsReadWithoutACheck) {
  disk.label.reset();
  disk.root = {memdir("UTIL", {memfile("TOOLS.ARC", "text\n")})};
  view(1, {kF10});
  EXPECT_EQ(window().back(), "text");
}

TEST_F(ViewerTest, OutOfMemory) {
  disk.root = {memfile("READ.ME", "text\n")};
  std::vector<uint32_t> taken;
  while (uint32_t a = platform::core().take(16)) taken.push_back(a);
  while (uint32_t a = platform::core().take(1)) taken.push_back(a);
  view(0, {'x'});
  for (uint32_t a : taken) platform::core().give(a);
  EXPECT_EQ(con.out, "\x1b[24;1H" BOLD "Out of memory, hit any key.." EEOL);
}

// A drive that has something to say: it asks to retry before the label and
// warns of damage when the file is opened.
class TalkingDrives : public platform::MemDrives {
 public:
  std::optional<std::string> getlabel(int drive) override {
    if (askretry) askretry("Drive A: the image is missing");
    return MemDrives::getlabel(drive);
  }
  std::unique_ptr<platform::InStream> open(std::string_view path) override {
    if (warn) warn("Drive A: a file ends early");
    return MemDrives::open(path);
  }
};

TEST_F(ViewerTest, DriveProblemsAreToldInTheWindow) {
  TalkingDrives talking;
  talking.disks['A'] = {disk};
  talking.disks['A'][0].root = {memfile("READ.ME", "text\n")};
  std::string asked;
  talking.askretry = [&](const std::string& p) {
    asked = con.take() + "|" + p;  // where the cursor was sent first
    return false;
  };
  talking.warn = [](const std::string&) { FAIL() << "the shell's warn was called"; };
  con.press(kF10);
  platform::Dos dos{con, files, talking};
  viewfile(dos, 0);
  EXPECT_EQ(asked, "\x1b[14;1H|Drive A: the image is missing");
  screen.feed(con.out);
  EXPECT_EQ(window()[7], "Drive A: a file ends early");
  EXPECT_EQ(window()[8], "text");
  // The shell's own handlers are back afterwards.
  talking.warn = nullptr;
  con.take();
  EXPECT_FALSE(talking.askretry("again"));
  EXPECT_EQ(asked, "|again");
}

// A damaged disk whose directory cannot be read: the note saying why comes
// before the refusal, whole, on as many window lines as it needs.
class DamagedDrives : public platform::MemDrives {
 public:
  std::unique_ptr<platform::InStream> open(std::string_view) override {
    if (warn)
      warn(
          "Drive A: /floppies/a-rather-long-name-for-a-disk-image.img: \\UTIL: the directory "
          "is cut short at cluster 4087");
    return nullptr;
  }
};

TEST_F(ViewerTest, DriveProblemsBeforeARefusalAreToldWhole) {
  DamagedDrives damaged;
  damaged.disks['A'] = {disk};
  con.press('x');
  platform::Dos dos{con, files, damaged};
  viewfile(dos, 1);
  screen.feed(con.out);
  EXPECT_EQ(window()[6], "");
  // 80 characters to "directory": the window's lines take 79.
  EXPECT_EQ(window()[7], "Drive A: /floppies/a-rather-long-name-for-a-disk-image.img: \\UTIL: the");
  EXPECT_EQ(window()[8], "directory is cut short at cluster 4087");
  EXPECT_EQ(screen.at(24, 1, 44), "File A:\\UTIL\\TOOLS.ARC not found, hit any ke");
  EXPECT_TRUE(con.drained());
}

// A screen too small for the window says so on its last row, in place of the file.
TEST_F(ViewerTest, TooSmallATerminalIsToldInOneLine) {
  disk.root = {memfile("READ.ME", "text\n")};
  for (bool utf8 : {false, true}) {
    con.take();
    con.size = platform::ScreenSize{60, 20};
    con.utf8 = utf8;
    opened.clear();
    view(0, {kF10});
    std::string times = utf8 ? " \xC3\x97 " : " x ";
    EXPECT_EQ(con.out, "\x1b[24;1H" BOLD "The viewer needs at least 80" + times +
                           "25; this terminal is 60" + times + "20" EEOL);
    EXPECT_EQ(opened, "");
  }
}

// A drive that cannot be read asks to retry at every service, as an empty
// one does.
class EmptyDrives : public platform::MemDrives {
 public:
  std::optional<std::string> getlabel(int) override {
    if (askretry) askretry("Drive A: every disk of /floppies/*.img has been read");
    return std::nullopt;
  }
  std::unique_ptr<platform::InStream> open(std::string_view) override {
    if (askretry) askretry("Drive A: every disk of /floppies/*.img has been read");
    return nullptr;
  }
};

TEST_F(ViewerTest, OneRefusalIsOneQuestion) {
  EmptyDrives empty;
  int asked = 0;
  empty.askretry = [&](const std::string&) {
    ++asked;
    return false;
  };
  con.press(kF10);  // the key that leaves the refusal
  platform::Dos dos{con, files, empty};
  viewfile(dos, 0);
  EXPECT_EQ(asked, 1);
  screen.feed(con.out);
  EXPECT_EQ(screen.at(24, 1, 40), "File A:\\READ.ME not found, hit any key..");
  EXPECT_TRUE(con.drained());
  // The next view asks again: the disk may be in by then.
  con.press(kF10);
  viewfile(dos, 0);
  EXPECT_EQ(asked, 2);
}

// In a changer the viewer reaches every catalogued disk: the first disk with
// the file's label goes in; without one the disk in the drive is refused.
TEST_F(ViewerTest, ChangerPutsInTheFilesDisk) {
  platform::MemDisk other;
  other.label = "OTHER      ";
  disk.root = {memfile("READ.ME", "from work\n")};
  platform::MemDisk copy = disk;
  copy.root = {memfile("READ.ME", "from the copy\n")};
  drives.disks['A'] = {other, disk, copy};
  con.press(kF10);
  platform::Dos dos{con, files, drives};
  viewfile(dos, 0);
  screen.feed(con.out);
  EXPECT_EQ(window()[8], "from work");
  EXPECT_EQ(*drives.getlabel(1), "WORK       ");

  drives.disks['A'] = {other, other};
  con.take();
  con.press('x');
  viewfile(dos, 0);
  EXPECT_EQ(con.out, "\x1b[24;1H" BOLD "Wrong disk, label is OTHER         Hit any key.." EEOL);
}

}  // namespace
}  // namespace comments
