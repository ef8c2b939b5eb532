#include "reports/vollist.h"

#include <algorithm>
#include <vector>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "dos/system.h"
#include "reports/listing.h"
#include "reports/output.h"
#include "reports/select.h"
#include "reports/sort.h"

namespace reports {

uint16_t volsortmode = 0;

namespace {

using catalogue::cat;
using config::cfg;

bool header(platform::OutStream& out, const char* prefix, uint16_t page) {
  const platform::DateTime& t = platform::started;
  return lprint(out,
                "%-8sDORNAVIK Volume Listing %2d:%2d:%2d  %s %d, %-15dpage %d\n"
                "  Volume     bytes free   bytes total   files   subdirs   indexed   bootable\n",
                prefix, t.hour, t.minute, t.second, monthname(t.month), t.day, t.year, page);
}

// The listing proper; false when the output failed.
bool listvolumes(platform::Console& con, platform::OutStream& out, char letter,
                 const std::vector<uint16_t>& order) {
  platform::Console::breakflag = 0;
  if (letter == 'P') readyprinter(con);
  uint16_t page = 1, lines = 2;
  if (!header(out, " ", page)) return false;
  for (uint16_t v : order) {
    const catalogue::VolumeRecord& r = *cat.volumes[v];
    unpackdate(r.indexed);
    if (lines >= cfg.pagelen) {
      lines = 2;
      page++;
      if (cfg.pause && letter == 'P') readyprinter(con);
      if (!header(out, cfg.pause ? " " : "\f", page)) return false;
    }
    if (abortasked(con, 1)) return true;
    const Printable& p = printable;
    if (!lprint(out, "%11s%11lu%13lu%9d%9d%6d/%2d/%2d      %c\n", r.name.c_str(),
                static_cast<unsigned long>(r.free), static_cast<unsigned long>(r.total), r.files,
                r.subdirs, p.month, p.day, p.year, r.bootable))
      return false;
    lines++;
  }
  return true;
}

}  // namespace

int volcmp(uint16_t a, uint16_t b) {
  const catalogue::VolumeRecord& x = *cat.volumes[a];
  const catalogue::VolumeRecord& y = *cat.volumes[b];
  if (volsortmode == 0) return sortcmp(x.name.c_str(), y.name.c_str());
  return x.free > y.free ? -1 : x.free < y.free ? 1 : 0;
}

void vollist(platform::Dos& dos) {
  platform::Console& con = dos.con;
  con.print("Enter \e[1m0\e[0m to sort by volume name, \e[1m1\e[0m by free space ");
  int mode = (con.readecho() & 0x7F) - 48;
  con.print("\n");
  if (mode != 0 && mode != 1) {
    con.print("Invalid sort option\n");
    return;
  }
  volsortmode = uint16_t(mode);
  // The order's room is counted on the heap as DOS would have it.
  auto room = platform::CoreBlock::make(uint32_t(cat.nvolumes) * 2);
  if (!room) {
    con.print("%c\e[1mOut of core in routine vollist\e[0m\n", platform::kBel);
    return;
  }
  std::vector<uint16_t> order(cat.nvolumes);
  for (uint16_t n = 0; n < cat.nvolumes; n++) order[n] = n;
  std::stable_sort(order.begin(), order.end(),
                   [](uint16_t a, uint16_t b) { return volcmp(a, b) < 0; });
  con.print("Printer, screen or disk output (P/S/D)? ");
  auto target = asktarget(dos, true);
  if (!target) return;
  auto out = platform::openlisting(dos, target->name);
  if (!out) {
    con.print("Unable to open %s for output\n", platform::shown(target->name).c_str());
    return;
  }
  watchbreak(con, *out);
  endlisting(con, *out, listvolumes(con, *out, target->letter, order), target->letter, 1);
}

}  // namespace reports
