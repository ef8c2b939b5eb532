// A catalogue sized once for a fuzz target, one disk in memory walked into it,
// and the checks every stored name must pass: what the archive targets share.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "scan/filedirx.h"
#include "scan/names.h"
#include "testing/memdrive.h"
#include "testing/memfiles.h"
#include "testing/scriptconsole.h"

namespace fuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

// Sizes the tables on the first call only: each input reuses them after reset().
inline void setlimits(uint16_t maxfiles) {
  static bool once = [maxfiles] {
    config::cfg.maxfiles = maxfiles;
    config::cfg.maxdisks = 4;
    config::cfg.maxsubdirs = 20;
    config::cfg.arc = 1;
    catalogue::allocarrays(maxfiles, 4, 20);
    return true;
  }();
  (void)once;
}

inline void walkdisk(const platform::MemDisk& disk) {
  platform::MemDrives drives;
  drives.disks['A'] = {disk};
  platform::ScriptConsole con;
  platform::MemFiles files;
  platform::Dos dos{con, files, drives};
  catalogue::cat.cursubdir = 0;
  scan::tavofl(dos, "A:\\");
}

inline void checkname(const catalogue::FileRecord& f) {
  check(strnlen(f.name, 9) <= 8 && strnlen(f.ext, 4) <= 3);
  std::string n = std::string(f.name) + (f.ext[0] ? "." + std::string(f.ext) : "");
  check(scan::dosname(n).has_value());
}

inline void reset() {
  platform::ScriptConsole quiet;
  catalogue::freecat(quiet);
  catalogue::makeroot();
}

}  // namespace fuzz
