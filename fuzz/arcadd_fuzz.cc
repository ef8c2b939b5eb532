// Any bytes as an .ARC file on a disk, and as the names of that disk's entries:
// the walk must neither crash nor store a name no DOS disk holds, nor let a
// member point anywhere but at its archive.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "catalogue/catalogue.h"
#include "fuzz/scanwalk.h"
#include "testing/memdrive.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using catalogue::cat;
  fuzz::setlimits(200);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // The first byte splits off a name for a second entry; the rest is the archive.
  size_t namelen = bytes.empty() ? 0 : std::min<size_t>(uint8_t(bytes[0]) % 16, bytes.size() - 1);
  std::string name = bytes.substr(bytes.empty() ? 0 : 1, namelen);
  std::string archive = bytes.substr(std::min(bytes.size(), namelen + 1));

  platform::MemDisk disk;
  disk.root = {platform::memfile("T.ARC", archive), platform::memfile(name, "x"),
               platform::memdir(name, {platform::memfile("IN.ARC", archive)})};
  fuzz::walkdisk(disk);

  for (uint16_t i = 0; i < cat.nfiles; i++) {
    const catalogue::FileRecord& f = *cat.files[i];
    fuzz::checkname(f);
    if (f.member()) {
      check(f.subdir < i && std::strcmp(cat.files[f.subdir]->ext, "ARC") == 0);
    } else {
      check(f.subdir < cat.nsubdirs);
    }
  }
  check(cat.nfiles < 200 && cat.nsubdirs < 20);
  fuzz::reset();
  return 0;
}
