// Any bytes as an archive of one kind on a disk, with a file after it: the walk
// must neither crash nor hang, store only names a DOS disk holds, let every
// member point at its archive, and still read the file after a damaged one.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "platform/memdrive.h"
#include "platform/memfiles.h"
#include "platform/scriptconsole.h"
#include "scan/filedirx.h"
#include "scan/names.h"

namespace fuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

inline int walkarchive(const char* name, const uint8_t* data, size_t size) {
  using catalogue::cat;
  static bool once = [] {
    config::cfg.maxfiles = 300;
    config::cfg.maxdisks = 4;
    config::cfg.maxsubdirs = 20;
    config::cfg.arc = 1;
    catalogue::allocarrays(300, 4, 20);
    return true;
  }();
  (void)once;
  platform::MemDisk disk;
  disk.root = {platform::memfile(name, std::string(reinterpret_cast<const char*>(data), size)),
               platform::memfile("AFTER.TXT", "")};
  platform::MemDrives drives;
  drives.disks['A'] = {disk};
  platform::ScriptConsole con;
  platform::MemFiles files;
  platform::Dos dos{con, files, drives};
  cat.cursubdir = 0;
  scan::tavofl(dos, "A:\\");

  check(cat.nfiles >= 1 && cat.nfiles < 300);
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    const catalogue::FileRecord& f = *cat.files[i];
    check(strnlen(f.name, 9) <= 8 && strnlen(f.ext, 4) <= 3);
    std::string n = std::string(f.name) + (f.ext[0] ? "." + std::string(f.ext) : "");
    check(scan::dosname(n).has_value());
    check(f.member() == (i > 0 && i + 1 < cat.nfiles) || cat.nfiles == 299);
    if (f.member()) check(f.subdir == 0);
  }
  // Damage ends only the archive: the file after it is always read.
  if (cat.nfiles < 299) check(std::strcmp(cat.files[cat.nfiles - 1]->name, "AFTER") == 0);
  platform::ScriptConsole quiet;
  catalogue::freecat(quiet);
  catalogue::makeroot();
  return 0;
}

}  // namespace fuzz
