// D88 (D77, D68, D98 alike), the Japanese machines' images: a header with
// the write-protect and media bytes and the disk's size, a table of where each
// track starts (164 entries, 160 in older files), and at each track its
// sector records: the ID's C H R N, the track's sector count, the density,
// a deleted-data flag, the controller's status and the size of the data
// that follow.
#include <algorithm>
#include <string>

#include "media/containers.h"

namespace platform {

namespace {

constexpr size_t kTableAt = 0x20, kShortHeader = 0x2A0, kLongHeader = 0x2B0, kRecord = 16;
constexpr uint8_t kMedia1D = 0x30, kMedia1DD = 0x40, kProtected = 0x10, kDeleted = 0x10;
// The controller's status: the ID or the data failed their CRC, no ID mark. The
// machines' BIOS codes below 40h are sound reads (10h deleted data, 30h a
// warning); from 40h on every one is a read that failed (a fault, a time-out,
// no sector, no data mark...), whatever data the record holds.
constexpr uint8_t kIdCrc = 0xA0, kDataCrc = 0xB0, kNoIdMark = 0xE0, kFailed = 0x40;

// Where the tracks start, after the table: 0 when the table does not hold
// together (its lowest offset ends it; every other one is 0 or within the disk).
size_t tableend(const uint8_t* h, size_t n) {
  if (n < kShortHeader) return 0;
  uint64_t disk = get32(h + 0x1C);
  uint32_t low = UINT32_MAX;
  for (size_t p = kTableAt; p < kShortHeader; p += 4)
    if (get32(h + p)) low = std::min(low, get32(h + p));
  if ((low != kShortHeader && low != kLongHeader) || low > n) return 0;
  for (size_t p = kTableAt; p < low; p += 4) {
    uint32_t o = get32(h + p);
    if (o != 0 && (o < low || o > disk)) return 0;
  }
  return low;
}

}  // namespace

bool d88file(const uint8_t* h, size_t n) {
  if (n < kShortHeader || (h[0x1A] != 0 && h[0x1A] != kProtected)) return false;
  uint8_t media = h[0x1B];
  return (media & 0x0F) == 0 && media <= kMedia1DD && tableend(h, n) != 0;
}

ImageContents readd88(const std::vector<uint8_t>& f) {
  ImageContents c;
  size_t end = tableend(f.data(), f.size());
  if (end == 0) {
    return ImageContents::unread(f.size() < kShortHeader
                                     ? "ends inside its header"
                                     : "has a track table that does not hold together");
  }
  uint64_t disk = get32(&f[0x1C]), limit = std::min<uint64_t>(disk, f.size());
  bool onesided = f[0x1B] == kMedia1D || f[0x1B] == kMedia1DD;
  TrackSectors out(c);
  bool cut = false, full = false;
  for (size_t i = 0; (kTableAt + 4 * i) < end && !full; ++i) {
    uint64_t p = get32(&f[kTableAt + 4 * i]);
    if (p == 0 || p == disk) continue;  // not formatted
    uint32_t cyl = uint32_t(onesided ? i : i / 2), head = uint32_t(onesided ? 0 : i % 2);
    out.start(cyl, head);
    for (uint32_t s = 0, count = 1; s < count; ++s) {
      if (p > limit || limit - p < kRecord || limit - p - kRecord < get16(&f[p + 14])) {
        if (!cut) c.damage.push_back("ends inside " + imageplace(cyl, head));
        cut = true;
        break;
      }
      const uint8_t* r = &f[p];
      if (s == 0) count = get16(r + 4);
      uint32_t len = get16(r + 14), code = r[3], status = r[8];
      p += kRecord;
      ImageSector x;
      x.id = r[2];
      x.size = uint16_t(code <= 6 ? 128u << code : 0);
      bool bad = status == kDataCrc;
      // No ID read soundly, or one past kMaxSectorBytes: no sector to know it by.
      if (status == kIdCrc || status == kNoIdMark || x.size == 0) {
        p += len;
        continue;
      }
      if (status < kFailed && len >= x.size && !out.held(r[2])) {
        x.held = true;
        x.flagged = r[7] == kDeleted || status == kDeleted;
        x.at = uint32_t(c.store.size());
        c.store.insert(c.store.end(), f.begin() + long(p), f.begin() + long(p + x.size));
      }
      p += len;
      if (!out.add(x, bad)) {
        full = true;
        break;
      }
    }
  }
  out.finish();
  if (disk > f.size() && !cut)
    c.damage.push_back("is " + std::to_string(f.size()) + " bytes long, not the " +
                       std::to_string(disk) + " it gives");
  if (f.size() > disk && d88file(&f[disk], f.size() - disk))
    c.damage.push_back("holds more disks after the first, which are not read");
  return c;
}

}  // namespace platform
