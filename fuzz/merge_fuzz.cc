// Merges two arbitrary inputs (the first two bytes give the length of the
// first). The merge must never read out of bounds, and an output it finishes
// must load with every index valid.
#include <cstdlib>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/dbfile.h"
#include "config/config.h"
#include "dos/drive.h"
#include "host/host.h"
#include "merge/merge.h"
#include "testing/memfiles.h"
#include "testing/scriptconsole.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    config::cfg.maxfiles = config::cfg.maxdisks = config::cfg.maxsubdirs = 4000;
    catalogue::allocarrays(4000, 4000, 4000);
    return true;
  }();
  (void)ready;
  if (size < 2) return 0;
  size_t split = std::min<size_t>(size_t(data[0] | data[1] << 8), size - 2);
  std::string a(reinterpret_cast<const char*>(data) + 2, split);
  std::string b(reinterpret_cast<const char*>(data) + 2 + split, size - 2 - split);
  auto ina = platform::readstring(a), inb = platform::readstring(b);
  platform::BufIn ba(*ina), bb(*inb);
  merge::Counts ca, cb;
  if (merge::readheader(ba, ca) != merge::Header::ok) return 0;
  if (merge::readheader(bb, cb) != merge::Header::ok) return 0;
  if (ca.subdirs == 0 || cb.subdirs == 0 || ca.disks + cb.disks > 0x7FFF) return 0;
  std::vector<merge::VolumeName> names(size_t(ca.disks) + cb.disks);
  platform::StringOut out;
  platform::BufOut bo(out);
  platform::ScriptConsole con;
  if (merge::copy(ba, ca, bb, cb, bo, con, names) != merge::Copy::ok) return 0;

  platform::MemFiles mem;
  mem.files["DORNAVIK.DIR"] = out.bytes;
  static auto drives = platform::hostdrives();
  platform::Dos dos{con, mem, *drives};
  catalogue::dbname.reset();
  catalogue::cat.unsaved = 0;
  con.type("\n");
  catalogue::getqel(dos, config::maxima());
  std::string said = con.take();
  if (!catalogue::validcat()) std::abort();
  bool big = said.find("Database too large") != std::string::npos ||
             said.find("Out of core") != std::string::npos;
  if (!big && catalogue::cat.nfiles != ca.files + cb.files) std::abort();
  platform::ScriptConsole quiet;
  catalogue::freecat(quiet);
  catalogue::makeroot();
  return 0;
}
