// A fixture for the scanning tests: an empty Catalogue with given maxima, a
// fresh heap, drive A of in-memory disks and a scripted console.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "dos/console.h"
#include "dos/core.h"
#include "dos/dos.h"
#include "dos/system.h"
#include "testing/memdrive.h"
#include "testing/memfiles.h"
#include "testing/scriptconsole.h"

namespace scan {

inline const char BEL[] = "\x07";
inline const char BOLD[] = "\x1b[1m";
inline const char NORMAL[] = "\x1b[0m";

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override { start(3000, 300, 600); }
  void TearDown() override { empty(); }

  /// Starts over: the maxima, the heap budget, .ARC members on, drive A.
  void start(uint16_t files, uint16_t disks, uint16_t subdirs,
             uint32_t budget = platform::kCoreBudget) {
    empty();
    platform::core().reset(budget);
    config::cfg.maxfiles = files;
    config::cfg.maxdisks = disks;
    config::cfg.maxsubdirs = subdirs;
    config::cfg.arc = 1;
    config::cfg.root = "A:\\";
    config::cfg.wild = "A:\\*.*";
    catalogue::allocarrays(files, disks, subdirs);
    catalogue::cat.unsaved = 0;
    catalogue::cat.cursubdir = 0;
    platform::started = platform::DateTime{2026, 12, 20, 10, 30, 0};
  }
  static void empty() {
    platform::ScriptConsole quiet;
    catalogue::freecat(quiet);
    catalogue::releasearrays();
  }

  /// Puts disks in drive A (a changer when there are several).
  void insert(std::vector<platform::MemDisk> disks) {
    drives = platform::MemDrives{};
    drives.disks['A'] = std::move(disks);
  }

  /// "NAME.EXT" of every file in the Catalogue, members as "  NAME.EXT".
  static std::vector<std::string> filenames() {
    std::vector<std::string> out;
    for (uint16_t i = 0; i < catalogue::cat.nfiles; i++) {
      const catalogue::FileRecord& f = *catalogue::cat.files[i];
      std::string n = std::string(f.member() ? "  " : "") + f.name;
      if (f.ext[0]) n += std::string(".") + f.ext;
      out.push_back(n);
    }
    return out;
  }
  static std::vector<std::string> subdirs() {
    std::vector<std::string> out;
    for (uint16_t i = 0; i < catalogue::cat.nsubdirs; i++)
      out.emplace_back(catalogue::cat.subdirnames[i]->str());
    return out;
  }

  platform::ScriptConsole con;
  platform::MemFiles files;
  platform::MemDrives drives;
  platform::Dos dos{con, files, drives};
};

/// A disk with a label (padded to 11) and the given root entries.
inline platform::MemDisk disk(std::string label, std::vector<platform::MemEntry> root) {
  platform::MemDisk d;
  if (!label.empty()) {
    label.resize(11, ' ');
    d.label = label;
  }
  d.root = std::move(root);
  return d;
}

/// An .ARC member header and data, current form (type 2) or old form (type 1).
inline std::string arcmember(const std::string& name, const std::string& data, uint32_t size,
                             uint16_t date = 0x2821, uint16_t time = 0x6000, int type = 2) {
  std::string h = "\x1a";
  h += char(type);
  std::string n = name;
  n.resize(13, '\0');
  h += n;
  auto put16 = [&](uint32_t v) {
    h += char(v & 0xFF);
    h += char(v >> 8 & 0xFF);
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  put32(uint32_t(data.size()));
  put16(date);
  put16(time);
  put16(0);  // CRC
  if (type != 1) put32(size);
  return h + data;
}
inline const std::string kArcEnd("\x1a\x00", 2);

}  // namespace scan
