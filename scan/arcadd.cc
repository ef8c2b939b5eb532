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

uint16_t arcadd(platform::Drives& drives, ScanSink& sink, std::string_view pattern,
                std::string_view name) {
  ArchiveFile arc = archivefile(sink, pattern, name);
  const std::string& shownpath = arc.shown;
  auto in = drives.open(arc.path);
  if (!in) {
    sink.say("Unable to open %s\n", shownpath.c_str());
    return 1;
  }
  if (in->getc() != kMarker) {
    sink.say("%s is not a SEA .ARC file\n", shownpath.c_str());
    return 0;
  }
  uint64_t position = 1;  // where the header's type byte lies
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
    uint32_t size = type == 1 ? packed : get32(h + 23);
    // Types 1 and 2 keep the bytes as they are; the rest pack them.
    Packing p;
    p.method = type <= 2 ? Packing::Method::stored : Packing::Method::other;
    p.offset = position + 1 + want;
    p.packed = packed;
    p.crc = get16(h + 21);
    p.crc16 = true;
    Found f{*member, get16(h + 17), get16(h + 19), size, 0};
    if (addmember(sink, f, {std::string_view(raw, len), p}, "arcadd") != 0) return 1;
    position += 1 + want + packed + 1;
    // Data that end before their size says are as bad as a wrong marker.
    if (!in->skip(packed) || in->getc() != kMarker) {
      sink.say("%cFound a bad header extracting info from %s\n", kBel, shownpath.c_str());
      return 1;
    }
  }
  sink.say("Bad header in %s\n", shownpath.c_str());
  return 1;
}

}  // namespace scan
