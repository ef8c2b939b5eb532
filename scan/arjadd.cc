#include "scan/arjadd.h"

#include <cstring>

#include "dos/coding.h"
#include "dos/dostime.h"
#include "scan/archive.h"

namespace scan {

using platform::get16;
using platform::get32;

namespace {

// A header starts with 60h EAh and its size; ARJ never writes more than 2600 bytes.
constexpr unsigned char kId0 = 0x60, kId1 = 0xEA;
constexpr size_t kMostBasic = 2600;
// The fixed fields before the names: what every ARJ since 1.0 writes.
constexpr size_t kLeastFirst = 30;
constexpr int kHostUnix = 2;
constexpr int kTypeBinary = 0, kTypeText = 1, kTypeComment = 2;

enum class Read { header, end, notarj, bad, cut };

struct Header {
  unsigned char basic[kMostBasic];
  size_t size = 0;
};

// One header: id, size, the basic header and its CRC, the extended headers
// (skipped: nothing in them changes what is catalogued).
Read readheader(platform::InStream& in, Header& h, uint64_t& at) {
  unsigned char head[4];
  size_t n = in.read(head, 4);
  at += n;
  if (n == 0) return Read::cut;  // the end header is missing
  if (head[0] != kId0 || (n > 1 && head[1] != kId1)) return Read::notarj;
  if (n < 4) return Read::cut;
  h.size = get16(head + 2);
  if (h.size == 0) return Read::end;
  if (h.size > kMostBasic) return Read::bad;
  unsigned char crc[4];
  if (in.read(h.basic, h.size) != h.size || in.read(crc, 4) != 4) return Read::cut;
  at += h.size + 4;
  if (crc32(h.basic, h.size) != get32(crc)) return Read::bad;
  size_t first = h.basic[0];
  if (first < kLeastFirst || first >= h.size) return Read::bad;
  // The name, with its NUL, must lie inside the header.
  const char* names = reinterpret_cast<const char*>(h.basic + first);
  if (strnlen(names, h.size - first) == h.size - first) return Read::bad;
  for (;;) {
    unsigned char ext[2];
    if (in.read(ext, 2) != 2) return Read::cut;
    at += 2;
    uint16_t extsize = get16(ext);
    if (extsize == 0) return Read::header;
    if (!in.skip(uint32_t(extsize) + 4)) return Read::cut;
    at += uint32_t(extsize) + 4;
  }
}

const char* problem(Read r) {
  return r == Read::cut ? "Unexpected end of %s\n" : "Bad header in %s\n";
}

}  // namespace

MemberList arjmembers(platform::InStream& in, size_t room) {
  MemberList list;
  list.room = room;
  if (in.size() == 0) return list;
  Header h;
  uint64_t at = 0;  // where in stands
  Read r = readheader(in, h, at);
  if (r == Read::notarj || (r == Read::header && h.basic[6] != kTypeComment)) {
    list.problem = "%s is not an ARJ file\n";
    return list;
  }
  if (r != Read::header) {
    list.problem = problem(r == Read::end ? Read::bad : r);
    return list;
  }
  while (!list.full()) {
    r = readheader(in, h, at);
    if (r == Read::end) return list;
    if (r != Read::header) {
      list.problem = problem(r == Read::notarj ? Read::bad : r);
      return list;
    }
    const unsigned char* b = h.basic;
    uint32_t packed = get32(b + 12);
    int type = b[6];
    // Folders, volume and chapter labels are no members.
    if (type == kTypeBinary || type == kTypeText) {
      Member m;
      m.path = reinterpret_cast<const char*>(b + b[0]);
      platform::packstamp(get32(b + 8), b[3] == kHostUnix, m.date, m.time);
      m.size = get32(b + 16);
      // Method 0 stores the bytes; 1 to 4 pack them.
      Packing p;
      p.method = b[5] == 0 ? Packing::Method::stored : Packing::Method::other;
      p.offset = at;
      p.packed = packed;
      p.crc = get32(b + 20);
      m.packing = p;
      list.members.push_back(std::move(m));
    }
    at += packed;
    if (!in.skip(packed)) {
      list.problem = problem(Read::cut);
      return list;
    }
  }
  return list;
}

uint16_t arjadd(platform::Drives& drives, ScanSink& sink, std::string_view pattern,
                std::string_view name) {
  return readmembers(drives, sink, pattern, name, arjmembers, "arjadd");
}

}  // namespace scan
