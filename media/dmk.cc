// DMK: a 16-byte header, then every track (side 0 and side 1 of a cylinder in
// turn) as its bytes came from the controller: a table of 64 pointers to the
// ID address marks, then the track itself, each single-density byte written
// twice unless the header says otherwise. A sector is found as a controller
// finds it: its ID at a pointer, its data mark a few bytes later, and both
// checked against their CRC.
#include <string>

#include "media/containers.h"
#include "media/crc.h"

namespace platform {

namespace {

constexpr size_t kHeader = 16, kTable = 128, kPointers = 64;
// The pointers' 14 bits reach no further.
constexpr uint32_t kMaxTrack = 0x4000;
constexpr uint8_t kSingleSided = 0x10, kSingleBytes = 0x40, kIgnoreDensity = 0x80;
constexpr uint16_t kDoubleDensity = 0x8000, kOffset = 0x3FFF;
constexpr uint8_t kIdMark = 0xFE, kSync = 0xA1, kDeletedMark = 0xF8, kLastMark = 0xFB;

// The sectors of one track of len bytes; false when the disk grew past the limit.
bool readtrack(const uint8_t* t, size_t len, bool singlebytes, ImageContents& c,
               TrackSectors& out) {
  for (size_t i = 0; i < kPointers; ++i) {
    uint16_t w = get16(t + 2 * i);
    if (w == 0) break;
    bool mfm = w & kDoubleDensity;
    size_t p = w & kOffset, step = mfm || singlebytes ? 1 : 2;
    // Byte k of the fields from the ID mark on, -1 past the track's end.
    auto byte = [&](size_t k) -> int {
      size_t q = p + k * step;
      return q < len ? t[q] : -1;
    };
    if (p < kTable || byte(6) < 0 || byte(0) != kIdMark) continue;
    uint16_t crc = mfm ? kCrcAfterSync : 0xFFFF;
    for (size_t k = 0; k < 5; ++k) crc = crcccitt(crc, uint8_t(byte(k)));
    if (crc != (byte(5) << 8 | byte(6))) continue;  // no sector is known by it
    uint8_t code = uint8_t(byte(4));
    if (code > 6) continue;  // past kMaxSectorBytes: no disk we read has one
    // A second sound copy adds nothing, and a file could point at one many times.
    if (out.held(uint8_t(byte(3)))) continue;
    ImageSector s;
    s.id = uint8_t(byte(3));
    s.size = uint16_t(128u << code);
    // The data mark, looked for as a WD179x does: within 43 bytes of the ID's
    // CRC in double density, 30 in single, after the sync bytes in MFM.
    size_t k = 7, end = 7 + (mfm ? 43 : 30);
    int mark = -1;
    for (; k < end && byte(k) >= 0; ++k) {
      int b = byte(k);
      if (b >= kDeletedMark && b <= kLastMark && (!mfm || byte(k - 1) == kSync)) {
        mark = b;
        break;
      }
    }
    bool bad = false;
    if (mark >= 0 && byte(k + s.size + 2) >= 0) {
      // The data are copied only once their CRC holds: a bad copy costs its CRC alone.
      const uint8_t* d = t + p + (k + 1) * step;
      uint16_t dc = crcccitt(mfm ? kCrcAfterSync : 0xFFFF, uint8_t(mark));
      if (step == 1)
        dc = crcccitt(dc, d, s.size);
      else
        for (size_t j = 0; j < s.size; ++j) dc = crcccitt(dc, d[j * step]);
      if (dc == (byte(k + s.size + 1) << 8 | byte(k + s.size + 2))) {
        s.held = true;
        s.flagged = mark == kDeletedMark;
        s.at = uint32_t(c.store.size());
        if (step == 1)
          c.store.insert(c.store.end(), d, d + s.size);
        else
          for (size_t j = 0; j < s.size; ++j) c.store.push_back(d[j * step]);
      } else {
        bad = true;
      }
    }
    if (!out.add(s, bad)) return false;
  }
  return true;
}

}  // namespace

bool dmkfile(const uint8_t* h, size_t n) {
  if (n < kHeader + kTable || (h[0] != 0 && h[0] != 0xFF) || h[1] == 0 ||
      (h[4] & ~(kSingleSided | kSingleBytes | kIgnoreDensity)))
    return false;
  // Reserved bytes, and bytes 12-15 zero: not the description of a real drive.
  for (size_t i = 5; i < kHeader; ++i)
    if (h[i]) return false;
  // A track longer than kMaxTrack is the reader's to refuse, with its reason.
  uint32_t len = get16(h + 2), first = get16(h + kHeader) & kOffset;
  if (len <= kTable || first < kTable || first >= len) return false;
  return kHeader + first < n && h[kHeader + first] == kIdMark;
}

ImageContents readdmk(const std::vector<uint8_t>& f) {
  ImageContents c;
  if (f.size() < kHeader) {
    return ImageContents::unread("ends inside its header");
  }
  uint32_t tracks = f[1], len = get16(&f[2]), sides = f[4] & kSingleSided ? 1 : 2;
  bool singlebytes = f[4] & (kSingleBytes | kIgnoreDensity);
  if (len <= kTable || len > kMaxTrack) {
    return ImageContents::unread("gives its tracks " + std::to_string(len) + " bytes");
  }
  TrackSectors out(c);
  for (uint32_t i = 0; i < tracks * sides; ++i) {
    uint32_t cyl = i / sides, head = i % sides;
    uint64_t at = kHeader + uint64_t(i) * len;
    if (f.size() - at < len) {
      c.damage.push_back((f.size() > at ? "ends inside " : "ends before ") + imageplace(cyl, head));
      break;
    }
    out.start(cyl, head);
    if (!readtrack(&f[at], len, singlebytes, c, out)) break;
  }
  out.finish();
  return c;
}

}  // namespace platform
