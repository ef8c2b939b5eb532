#include "scan/arcadd.h"

#include <cstring>
#include <string>

#include "dos/coding.h"
#include "dos/cp437.h"
#include "scan/members.h"
#include "scan/names.h"

namespace scan {

using platform::kBel;

namespace {

constexpr int kMarker = 0x1A;
constexpr size_t kNewHeader = 27, kOldHeader = 23;

using platform::get16;
using platform::get32;

}  // namespace

uint16_t arcadd(platform::Dos& dos, std::string_view pattern, std::string_view name) {
  platform::Console& con = dos.con;
  ArchiveFile arc = archivefile(pattern, name);
  const std::string& shownpath = arc.shown;
  auto in = dos.drives.open(arc.path);
  if (!in) {
    con.print("Unable to open %s\n", shownpath.c_str());
    return 1;
  }
  if (in->getc() != kMarker) {
    con.print("%s is not a SEA .ARC file\n", shownpath.c_str());
    return 0;
  }
  for (;;) {
    int type = in->getc();
    if (type < 0 || type >= 0x80) break;  // a bad header
    if (type == 0) return 0;
    unsigned char h[kNewHeader];
    size_t want = type == 1 ? kOldHeader : kNewHeader;
    // A header cut short by the end of the file, a name without its NUL or a
    // name no DOS disk could hold: nothing after it can be trusted.
    if (in->read(h, want) != want) break;
    const char* raw = reinterpret_cast<const char*>(h);
    size_t len = strnlen(raw, 13);
    if (len == 13) break;
    // DOS stored names in capitals; Linux arc keeps them as typed.
    auto member = dosname(platform::cp437upper(std::string_view(raw, len)));
    if (!member) break;
    uint32_t packed = get32(h + 13);
    if (addmember(con, *member, get16(h + 17), get16(h + 19), type == 1 ? packed : get32(h + 23),
                  arc.container, "arcadd") != 0)
      return 1;
    // Data that end before their size says are as bad as a wrong marker.
    if (!in->skip(packed) || in->getc() != kMarker) {
      con.print("%cFound a bad header extracting info from %s\n", kBel, shownpath.c_str());
      return 1;
    }
  }
  con.print("Bad header in %s\n", shownpath.c_str());
  return 1;
}

}  // namespace scan
