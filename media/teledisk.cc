// TeleDisk (.TD0): a 12-byte header ("TD", or "td" when everything after it is
// packed by the advanced compression), an optional comment block, then per
// track a header and per sector a header and, unless the flags say there is
// none, a data block stored raw, as a repeated pair of bytes, or run-length coded.
#include <string>

#include "media/sectorimage.h"

namespace platform {

namespace {

constexpr uint8_t kCrcError = 0x02, kDeleted = 0x04, kSkipped = 0x10, kNoData = 0x20;

// One sector's data block; false when it does not unpack to exactly size bytes.
bool unpack(const uint8_t* b, size_t n, uint32_t size, std::vector<uint8_t>& out) {
  if (n == 0) return false;
  size_t start = out.size();
  auto full = [&] { return out.size() - start; };
  switch (b[0]) {
    case 0:
      if (n - 1 != size) return false;
      out.insert(out.end(), b + 1, b + n);
      break;
    case 1: {
      if (n < 5) return false;
      uint32_t count = get16(b + 1);
      if (uint64_t(count) * 2 != size) return false;
      for (uint32_t i = 0; i < count; ++i) out.insert(out.end(), b + 3, b + 5);
      break;
    }
    case 2:
      for (size_t p = 1; p < n;) {
        if (n - p < 2) return false;
        uint32_t kind = b[p], len = b[p + 1];
        p += 2;
        // Kind 0: len bytes as they are; else a pattern of 2 * kind bytes, len times.
        size_t pattern = kind == 0 ? len : 2 * kind;
        if (n - p < pattern) return false;
        uint64_t adds = kind == 0 ? len : uint64_t(pattern) * len;
        if (full() + adds > size) return false;
        for (uint32_t r = 0; r < (kind == 0 ? 1 : len); ++r)
          out.insert(out.end(), b + p, b + p + pattern);
        p += pattern;
      }
      break;
    default:
      return false;
  }
  return full() == size;
}

}  // namespace

ImageContents readteledisk(const std::vector<uint8_t>& file) {
  ImageContents c;
  if (file.size() < 12) {
    c.damage.push_back("ends inside its header");
    return c;
  }
  bool packed = file[0] == 't';
  bool comment = file[7] & 0x80;
  if (packed && file[4] < 20) {
    c.damage.push_back("is packed by the compression of TeleDisk before 2.0, which is not read");
    return c;
  }
  std::vector<uint8_t> unpacked;
  if (packed) unpacked = unlzhuf(file.data() + 12, file.size() - 12, kMaxImageBytes);
  const uint8_t* f = packed ? unpacked.data() : file.data() + 12;
  size_t size = packed ? unpacked.size() : file.size() - 12, p = 0;
  auto need = [&](size_t n) { return size - p >= n; };
  uint64_t broken = 0;
  if (comment) {
    if (!need(10) || size - p - 10 < get16(f + p + 2)) {
      c.damage.push_back("ends inside its comment");
      return c;
    }
    p += 10 + get16(f + p + 2);
  }
  for (;;) {
    if (!need(1) || (f[p] != 0xFF && !need(4))) {
      c.damage.push_back("ends before its last track");
      break;
    }
    if (f[p] == 0xFF) break;
    uint32_t count = f[p];
    ImageTrack t{f[p + 1], uint32_t(f[p + 2] & 1)};  // the high bit marks a single-density track
    c.track(t.cyl, t.head);
    p += 4;
    std::string where = imageplace(t.cyl, t.head);
    bool stop = false;
    for (uint32_t i = 0; i < count; ++i) {
      if (!need(6)) {
        c.damage.push_back("ends inside " + where);
        stop = true;
        break;
      }
      ImageSector s;
      s.id = f[p + 2];
      uint8_t code = f[p + 3], flags = f[p + 4];
      p += 6;
      s.size = code < 8 ? 128u << code : 0;
      if (!c.fits(s.size)) {
        stop = true;
        break;
      }
      s.flagged = flags & (kCrcError | kDeleted);
      if ((flags & (kSkipped | kNoData)) || code >= 8) {
        // Skipped as unused by DOS: nothing on it matters; read as blank.
        if ((flags & kSkipped) && !(flags & kNoData) && s.size && s.size <= kMaxSectorBytes &&
            c.room(s.size)) {
          s.held = true;
          s.flagged = false;
          s.at = c.store.size();
          c.store.insert(c.store.end(), s.size, 0);
        }
        if (s.size) c.add(s);
        continue;
      }
      if (s.size > kMaxSectorBytes) {
        c.damage.push_back("gives a sector of " + where + " " + std::to_string(s.size) +
                           " bytes; the rest is not read");
        stop = true;
        break;
      }
      if (!need(2) || size - p - 2 < get16(f + p)) {
        c.damage.push_back("ends inside " + where);
        stop = true;
        break;
      }
      size_t len = get16(f + p);
      p += 2;
      if (!c.room(s.size)) {
        c.damage.push_back(kUnpacksTooLarge);
        stop = true;
        break;
      }
      s.at = c.store.size();
      s.held = unpack(f + p, len, s.size, c.store);
      if (!s.held) {
        c.store.resize(s.at);
        ++broken;
      }
      p += len;
      c.add(s);
    }
    if (stop) break;
  }
  // One line for them all: the line of missing sectors names them.
  if (broken)
    c.damage.push_back("holds " + std::to_string(broken) + (broken == 1 ? " sector" : " sectors") +
                       " in a form that does not unpack");
  return c;
}

}  // namespace platform
