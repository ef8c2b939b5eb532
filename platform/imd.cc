// ImageDisk (.IMD): an ASCII header ending in 1Ah, then per track a mode,
// cylinder, head, sector count and size code, the sector numbering map, the
// optional cylinder and head maps and size table, and one record per sector.
#include <string>

#include "platform/sectorimage.h"

namespace platform {

namespace {

constexpr uint8_t kHasCylMap = 0x80, kHasHeadMap = 0x40, kSizeTable = 0xFF;

std::string place(uint32_t cyl, uint32_t head) {
  return "cylinder " + std::to_string(cyl) + " head " + std::to_string(head);
}

}  // namespace

ImageContents readimd(const std::vector<uint8_t>& f) {
  ImageContents c;
  size_t p = 0;
  while (p < f.size() && f[p] != 0x1A) ++p;
  if (p == f.size()) {
    c.damage.push_back("has no end to its header comment");
    return c;
  }
  ++p;
  auto need = [&](size_t n) { return f.size() - p >= n; };
  while (p < f.size()) {
    if (!need(5)) {
      c.damage.push_back("ends inside a track header");
      break;
    }
    uint8_t cyl = f[p + 1], head = f[p + 2], count = f[p + 3], code = f[p + 4];
    p += 5;
    ImageTrack t;
    t.cyl = cyl;
    t.head = head & 0x0F;
    std::string where = place(t.cyl, t.head);
    size_t maps = count * (1 + !!(head & kHasCylMap) + !!(head & kHasHeadMap)) +
                  (code == kSizeTable ? 2 * count : 0);
    if (code > 6 && code != kSizeTable) {
      c.damage.push_back("gives " + where + " a sector size code of " + std::to_string(code) +
                         "; the rest is not read");
      break;
    }
    if (!need(maps)) {
      c.damage.push_back("ends inside the header of " + where);
      break;
    }
    const uint8_t* ids = &f[p];
    const uint8_t* sizes = &f[p + maps - (code == kSizeTable ? 2 * count : 0)];
    p += maps;
    bool stop = false;
    for (uint32_t i = 0; i < count && !stop; ++i) {
      ImageSector s;
      s.id = ids[i];
      s.size = code == kSizeTable ? uint32_t(get16(sizes + 2 * i)) : 128u << code;
      if (s.size == 0 || s.size > kMaxSectorBytes) {
        c.damage.push_back("gives a sector of " + where + " " + std::to_string(s.size) +
                           " bytes; the rest is not read");
        stop = true;
        break;
      }
      if (!need(1)) {
        c.damage.push_back("ends inside " + where);
        stop = true;
        break;
      }
      uint8_t type = f[p++];
      if (type > 8) {
        c.damage.push_back("has a sector record of type " + std::to_string(type) + " in " + where +
                           "; the rest is not read");
        stop = true;
        break;
      }
      if (type != 0) {
        bool packed = type % 2 == 0;
        size_t len = packed ? 1 : s.size;
        if (!need(len)) {
          c.damage.push_back("ends inside " + where);
          stop = true;
          break;
        }
        if (!c.room(s.size)) {
          c.damage.push_back("unpacks to more than any floppy holds; the rest is not read");
          stop = true;
          break;
        }
        s.held = true;
        s.flagged = type >= 3;  // deleted data, a data error, or both
        s.at = c.store.size();
        if (packed)
          c.store.insert(c.store.end(), s.size, f[p]);
        else
          c.store.insert(c.store.end(), f.begin() + p, f.begin() + p + len);
        p += len;
      }
      t.sectors.push_back(s);
    }
    c.tracks.push_back(std::move(t));
    if (stop) break;
  }
  return c;
}

}  // namespace platform
