// Loads arbitrary bytes with G. Whatever the bytes, the load must leave every
// index valid; a file that loads must save and load again to the same bytes.
#include <cstdlib>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/dbfile.h"
#include "config/config.h"
#include "dos/console.h"
#include "dos/drive.h"
#include "host/host.h"
#include "testing/memfiles.h"
#include "testing/scriptconsole.h"

namespace {

using namespace catalogue;

struct World {
  platform::ScriptConsole con;
  platform::MemFiles mem;
  std::unique_ptr<platform::Drives> drives = platform::hostdrives();
  platform::Dos dos{con, mem, *drives};
  World() {
    config::cfg.maxfiles = 300;
    config::cfg.maxdisks = 40;
    config::cfg.maxsubdirs = 80;
    config::cfg.bak = 0;
    allocarrays(300, 40, 80);
  }
  bool load(const std::string& bytes) {
    mem.files["DORNAVIK.DIR"] = bytes;
    cat.unsaved = 0;
    con.type("\n");
    getqel(dos, config::maxima());
    bool ok = con.take().find("Loading...\n") != std::string::npos;
    if (!validcat()) std::abort();
    return ok;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* w = new World;
  dbname.reset();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (w->load(bytes)) {
    w->con.type("\ny");
    putqel(w->dos, config::cfg.bak);
    std::string saved = w->mem.files["DORNAVIK.DIR"];
    w->con.take();
    if (!w->load(saved)) std::abort();
    w->con.type("\ny");
    putqel(w->dos, config::cfg.bak);
    w->con.take();
    if (w->mem.files["DORNAVIK.DIR"] != saved) std::abort();
  }
  platform::ScriptConsole quiet;
  freecat(quiet);
  makeroot();
  return 0;
}
