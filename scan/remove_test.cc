#include "scan/remove.h"

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "testing/memdrive.h"
#include "testing/memfiles.h"
#include "testing/scriptconsole.h"

namespace scan {
namespace {

using catalogue::cat;

// Three disks of one file each: WORK, GAMES and a lower-case name no typed
// name can reach.
class Remove : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ScriptConsole quiet;
    catalogue::freecat(quiet);
    catalogue::releasearrays();
    platform::core().reset(platform::kCoreBudget);
    catalogue::allocarrays(200, 10, 20);
    config::cfg.wild = "A:\\*.*";
    config::cfg.root = "A:\\";
    for (const char* v : {"WORK       ", "GAMES      ", "lower      "}) {
      auto f = catalogue::newfile();
      f->name[0] = v[0];
      f->volume = cat.nvolumes;
      cat.order[cat.nfiles] = cat.nfiles;
      cat.files[cat.nfiles++] = std::move(f);
      cat.volumes[cat.nvolumes++] = catalogue::newvolume(v);
    }
    cat.unsaved = 0;
    drives.disks['A'] = {platform::MemDisk{}};
  }
  void TearDown() override {
    platform::ScriptConsole quiet;
    catalogue::freecat(quiet);
    catalogue::releasearrays();
  }
  static std::string volumes() {
    std::string s;
    for (uint16_t v = 0; v < cat.nvolumes; v++)
      s += "[" + std::string(cat.volumes[v]->name.str()) + "]";
    return s;
  }
  std::string run(const std::string& keys) {
    con.type(keys);
    removedisks(dos);
    EXPECT_TRUE(con.drained());
    return con.take();
  }
  platform::ScriptConsole con;
  platform::MemFiles memfiles;
  platform::MemDrives drives;
  platform::Dos dos{con, memfiles, drives};
};

const std::string kAsk =
    "\nHit \x1b[1mSPACE\x1b[0m to read volume name from disk, \x1b[1mE\x1b[0m to enter by\n"
    "hand, or \x1b[1mENTER\x1b[0m to return to main menu: ";

TEST_F(Remove, ByTypedName) {
  EXPECT_EQ(run("Ework\ne\n"
                "egames\nelower\n\r"),
            kAsk + "E\nEnter name of volume to remove: \x1b[KWORK\nVolume WORK        deleted\n" +
                kAsk + "e\nEnter name of volume to remove: \n" + kAsk +
                "e\nEnter name of volume to remove: \x1b[KGAMES\nVolume GAMES       deleted\n" +
                kAsk +
                "e\nEnter name of volume to remove: \x1b[KLOWER\n"
                "Volume LOWER       not found in database\n" +
                kAsk + "\r\n");
  EXPECT_EQ(volumes(), "[lower      ]");
  EXPECT_EQ(cat.unsaved, 1);
}

TEST_F(Remove, BySpaceReadingTheLabel) {
  EXPECT_EQ(run(" \r"), kAsk + " \nNo volume name found\n" + kAsk + "\r\n");
  drives.disks['A'][0].label = "lower      ";
  EXPECT_EQ(run("  \r"), kAsk + " \nVolume lower       deleted\n" + kAsk +
                             " \nVolume lower       not found in database\n" + kAsk + "\r\n");
  EXPECT_EQ(volumes(), "[WORK       ][GAMES      ]");
}

TEST_F(Remove, EnterLeavesTheFlagOtherKeysSetIt) {
  EXPECT_EQ(run("\r"), kAsk + "\r\n");
  EXPECT_EQ(cat.unsaved, 0);
  EXPECT_EQ(run("x"), kAsk + "x\n\n\aWhat?\n");
  EXPECT_EQ(cat.unsaved, 1);
  EXPECT_EQ(cat.nvolumes, 3);
}

}  // namespace
}  // namespace scan
