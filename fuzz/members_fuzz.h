// Any bytes as an archive of one kind on a disk, with a file after it: the walk
// must neither crash nor hang, store only names a DOS disk holds, let every
// member point at its archive, and still read the file after a damaged one.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "catalogue/catalogue.h"
#include "fuzz/scanwalk.h"
#include "testing/memdrive.h"

namespace fuzz {

inline int walkarchive(const char* name, const uint8_t* data, size_t size) {
  using catalogue::cat;
  setlimits(300);
  platform::MemDisk disk;
  disk.root = {platform::memfile(name, std::string(reinterpret_cast<const char*>(data), size)),
               platform::memfile("AFTER.TXT", "")};
  walkdisk(disk);

  check(cat.nfiles >= 1 && cat.nfiles < 300);
  for (uint16_t i = 0; i < cat.nfiles; i++) {
    const catalogue::FileRecord& f = *cat.files[i];
    checkname(f);
    check(f.member() == (i > 0 && i + 1 < cat.nfiles) || cat.nfiles == 299);
    if (f.member()) check(f.subdir == 0);
  }
  // Damage ends only the archive: the file after it is always read.
  if (cat.nfiles < 299) check(std::strcmp(cat.files[cat.nfiles - 1]->name, "AFTER") == 0);
  reset();
  return 0;
}

}  // namespace fuzz
