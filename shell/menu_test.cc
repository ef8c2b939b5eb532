#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "shell/options.h"
#include "testing/scriptconsole.h"

namespace shell {
namespace {

using catalogue::cat;
using platform::ScriptConsole;

// A Catalogue of volumes with the given 11-character names and no files.
void volumes(std::initializer_list<const char*> names) {
  config::cfg.maxfiles = 10;
  config::cfg.maxdisks = 5;
  config::cfg.maxsubdirs = 6;
  catalogue::allocarrays(10, 5, 6);
  for (const char* n : names) cat.volumes[cat.nvolumes++] = catalogue::newvolume(n);
  cat.unsaved = 0;
}

TEST(Rename, Cases) {
  static const struct {
    const char* keys;
    const char* printed;
    const char* first;  // the name of volume 0 afterwards
    int unsaved;
  } cases[] = {
      {"work\nplay\n",
       "Enter old disk name: \e[KWORK\nEnter new disk name: \e[KPLAY\n"
       "Name changed to PLAY        in database.\n",
       "PLAY       ", 1},
      {"nope\n", "Enter old disk name: \e[KNOPE\n\nNOPE        not found in database!\a\n",
       "WORK       ", 0},
      {"work\nwork\n",
       "Enter old disk name: \e[KWORK\nEnter new disk name: \e[KWORK\n"
       "\nThat name already exists in the database!\n",
       "WORK       ", 0},
      {"work\ngames\n",
       "Enter old disk name: \e[KWORK\nEnter new disk name: \e[KGAMES\n"
       "\nThat name already exists in the database!\n",
       "WORK       ", 0},
      {"\n", "Enter old disk name: \n", "WORK       ", 0},
      {"work\n\n", "Enter old disk name: \e[KWORK\nEnter new disk name: \n", "WORK       ", 0},
      {"mixed\n", "Enter old disk name: \e[KMIXED\n\nMIXED       not found in database!\a\n",
       "WORK       ", 0},
  };
  for (const auto& c : cases) {
    volumes({"WORK       ", "GAMES      ", "Mixed      "});
    ScriptConsole con;
    con.type(c.keys);
    renamedisk(con);
    EXPECT_EQ(con.out, c.printed) << c.keys;
    EXPECT_EQ(cat.volumes[0]->name.str(), c.first) << c.keys;
    EXPECT_EQ(cat.unsaved, c.unsaved) << c.keys;
  }
}

TEST(Statistics, EmptyCatalogue) {
  volumes({});
  ScriptConsole con;
  statistics(con);
  char core[32];
  std::snprintf(core, sizeof core, "%10lu", (unsigned long)platform::coreleft());
  EXPECT_EQ(con.out, std::string("\n         0  files          (10 max)\n"
                                 "         1  subdirectories (6 max)\n"
                                 "         0  disks          (5 max)\n") +
                         core + "  bytes of (contiguous) core remaining.\n");
}

TEST(Quit, WarnsOnlyWithUnsavedFiles) {
  static const struct {
    int unsaved, files;
    const char* printed;
  } cases[] = {
      {1, 1, "\aWarning: in core data has not been saved to disk\n\nReturn to DOS (Y/N)? N\b\r\n"},
      {1, 0, "\nReturn to DOS (Y/N)? Y\b\r\n"},
      {0, 1, "\nReturn to DOS (Y/N)? Y\b\r\n"},
  };
  for (const auto& c : cases) {
    volumes({"WORK       "});
    cat.unsaved = c.unsaved;
    if (c.files) cat.files[cat.nfiles++] = catalogue::newfile();
    ScriptConsole con;
    con.type("\n");
    EXPECT_EQ(quit(con), c.unsaved && c.files ? false : true);
    EXPECT_EQ(con.out, c.printed);
  }
}

TEST(Menu, EveryOptionLetter) {
  for (int k = 0; k < 256; k++) {
    bool known = findoption(uint8_t(k)) != nullptr;
    bool expected = k >= 'A' && k <= 'X' && !std::strchr("HJKMTU", k);
    EXPECT_EQ(known, expected) << k;
  }
}

}  // namespace
}  // namespace shell
