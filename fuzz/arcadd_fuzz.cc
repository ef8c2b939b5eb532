// Any bytes as an .ARC file on a disk, and as the names of that disk's entries:
// the walk must neither crash nor store a name no DOS disk holds, nor let a
// member point anywhere but at its archive.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "platform/console.h"
#include "platform/memdrive.h"
#include "platform/memfiles.h"
#include "platform/scriptconsole.h"
#include "scan/filedirx.h"
#include "scan/names.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using catalogue::cat;
  static bool once = [] {
    config::cfg.maxfiles = 200;
    config::cfg.maxdisks = 4;
    config::cfg.maxsubdirs = 20;
    config::cfg.arc = 1;
    catalogue::allocarrays(200, 4, 20);
    return true;
  }();
  (void)once;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // The first byte splits off a name for a second entry; the rest is the archive.
  size_t namelen = bytes.empty() ? 0 : std::min<size_t>(uint8_t(bytes[0]) % 16, bytes.size() - 1);
  std::string name = bytes.substr(bytes.empty() ? 0 : 1, namelen);
  std::string archive = bytes.substr(std::min(bytes.size(), namelen + 1));

  platform::MemDisk disk;
  disk.root = {platform::memfile("T.ARC", archive), platform::memfile(name, "x"),
               platform::memdir(name, {platform::memfile("IN.ARC", archive)})};
  platform::MemDrives drives;
  drives.disks['A'] = {disk};
  platform::ScriptConsole con;
  platform::MemFiles files;
  platform::Dos dos{con, files, drives};
  cat.cursubdir = 0;
  scan::tavofl(dos, "A:\\");

  for (uint16_t i = 0; i < cat.nfiles; i++) {
    const catalogue::FileRecord& f = *cat.files[i];
    check(strnlen(f.name, 9) <= 8 && strnlen(f.ext, 4) <= 3);
    std::string n = std::string(f.name) + (f.ext[0] ? "." + std::string(f.ext) : "");
    check(scan::dosname(n).has_value());
    if (f.member()) {
      check(f.subdir < i && std::strcmp(cat.files[f.subdir]->ext, "ARC") == 0);
    } else {
      check(f.subdir < cat.nsubdirs);
    }
  }
  check(cat.nfiles < 200 && cat.nsubdirs < 20);
  platform::ScriptConsole quiet;
  catalogue::freecat(quiet);
  catalogue::makeroot();
  return 0;
}
