// SuperCard Pro's SCP: a 16-byte header (revolutions, first and last track,
// flags, cell width, heads, resolution, checksum), a table of 168 track
// offsets, and per track "TRK", its number and per revolution the index
// time, the count of flux values and their offset from the track's header.
// Flux values are 16-bit big-endian counts of 25 ns times (resolution + 1);
// a zero adds 65536 to the next. Track n is cylinder n / 2, head n % 2, also
// on a one-sided capture (every other entry is then 0), as Greaseweazle and
// the published description have it. The checksum is the 32-bit sum of the
// bytes after the header; a 0 there means none was written.
#include <algorithm>
#include <numeric>

#include "media/captures.h"
#include "media/pll.h"

namespace platform {

namespace {

constexpr size_t kTable = 168;
constexpr uint8_t kExtended = 0x40;      // the track table follows an extension at 80h
constexpr uint32_t kMaxFlux = 1u << 24;  // per track, all revolutions

uint32_t be16(const uint8_t* p) {
  return uint32_t(p[0]) << 8 | p[1];
}

}  // namespace

ImageContents readscp(const std::shared_ptr<Source>& file) {
  ImageContents bad;
  uint64_t size = file->size();
  uint8_t h[16];
  if (size < 16 || file->readat(h, 16, 0) != 16) {
    bad.damage.push_back("ends inside its header");
    return bad;
  }
  unsigned revs = h[5], width = h[9];
  double tickns = 25.0 * (h[11] + 1);
  if (width != 0 && width != 16) {
    bad.damage.push_back("holds flux of " + std::to_string(width) + " bits, not read");
    return bad;
  }
  uint64_t tableat = h[8] & kExtended ? 0x80 : 0x10;
  std::vector<uint8_t> table(kTable * 4);
  if (file->readat(table.data(), table.size(), tableat) != table.size()) {
    bad.damage.push_back("ends inside its track table");
    return bad;
  }
  std::vector<std::string> damage;
  // The checksum, read in pieces.
  if (uint32_t want = get32(h + 12)) {
    uint32_t sum = 0;
    std::vector<uint8_t> buf(1 << 16);
    for (uint64_t at = 16; at < size;) {
      size_t k = file->readat(buf.data(), std::min<uint64_t>(buf.size(), size - at), at);
      if (k == 0) break;
      sum = std::accumulate(buf.begin(), buf.begin() + long(k), sum);
      at += k;
    }
    if (sum != want) damage.push_back("has a checksum that does not match its contents");
  }
  Gather g;
  unsigned rate = 0;
  std::vector<uint8_t> head(4 + 12 * size_t(revs)), raw;
  std::vector<uint32_t> flux;
  for (size_t t = 0; t < kTable; ++t) {
    uint64_t at = get32(&table[4 * t]);
    if (at == 0) continue;
    std::string where = imageplace(uint32_t(t / 2), uint32_t(t % 2));
    if (file->readat(head.data(), head.size(), at) != head.size() ||
        !std::equal(head.begin(), head.begin() + 3, "TRK")) {
      damage.push_back("has no track header for " + where);
      continue;
    }
    flux.clear();
    uint32_t carry = 0;
    for (unsigned r = 0; r < revs; ++r) {
      const uint8_t* e = &head[4 + 12 * r];
      uint64_t count = get32(e + 4), from = at + get32(e + 8);
      if (count > kMaxFlux - flux.size()) {
        damage.push_back("holds more flux than a track can for " + where);
        break;
      }
      raw.resize(count * 2);
      if (file->readat(raw.data(), raw.size(), from) != raw.size()) {
        damage.push_back("ends inside " + where);
        break;
      }
      for (size_t i = 0; i < raw.size(); i += 2) {
        uint32_t v = be16(&raw[i]);
        if (v == 0) {
          carry += 65536;
          continue;
        }
        flux.push_back(v + carry);
        carry = 0;
      }
    }
    decodeflux(g, uint32_t(t / 2), uint32_t(t % 2), flux, tickns, rate);
  }
  ImageContents c = g.contents();
  c.damage.insert(c.damage.begin(), damage.begin(), damage.end());
  return c;
}

}  // namespace platform
