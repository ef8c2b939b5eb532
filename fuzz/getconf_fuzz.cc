// Any bytes as a configuration file: getconf must neither crash nor leave the
// Config outside its bounds, and a file it accepts must round-trip.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/config.h"
#include "console/predef.h"
#include "dos/console.h"
#include "host/host.h"
#include "testing/memfiles.h"
#include "testing/scriptconsole.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkbounds() {
  const config::Config& c = config::cfg;
  check(c.exceptions.size() <= size_t(config::kMaxExceptions));
  for (const auto& e : c.exceptions) check(e.name.str().size() <= 8 && e.ext.str().size() <= 3);
  for (const auto& t : console::predefined) check(t.size() <= size_t(console::kCategoryLen));
  check(c.root.size() <= 3 && c.wild.size() <= 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::ScriptConsole con;
  static auto drives = platform::hostdrives();
  static bool once = [] {
    console::predefsetup();
    return true;
  }();
  (void)once;
  config::setdefaults();
  platform::MemFiles files;
  platform::Dos dos{con, files, *drives};
  // An odd first byte puts a good magic line in front, so short runs reach the fields.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size > 0 && (data[0] & 1)) bytes = "QELCONFIG\n" + bytes.substr(1);
  files.files["F.CNF"] = bytes;
  int r = config::getconf(dos, "F.CNF");
  checkbounds();
  if (r == 1) {
    config::putconf(dos, "G.CNF");
    std::string first = files.files["G.CNF"];
    check(!first.empty());
    check(config::getconf(dos, "G.CNF") == 1);
    config::putconf(dos, "H.CNF");
    check(files.files["H.CNF"] == first);
  }
  con.out.clear();
  return 0;
}
