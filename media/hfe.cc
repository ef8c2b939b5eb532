// HxC's HFE: a 512-byte header, a track list of 512-byte block numbers and
// lengths, and each track in 512-byte blocks holding 256 bytes of side 0
// then 256 of side 1, cells least significant bit first. Version 3
// ("HXCHFEV3") puts opcodes in the stream: a byte whose first four cells
// are all set (never so in MFM or in FM at the MFM rate) is 1111 then the
// code: 0 nothing, 1 the index, 2 a bit rate change (one byte follows),
// 3 skipped cells (a count follows, then a byte whose first count cells are
// not used), 4 a weak byte.
#include <algorithm>

#include "media/captures.h"
#include "media/mfm.h"

namespace platform {

namespace {

uint8_t reversed(uint8_t b) {
  b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

const uint8_t* reversal() {
  static const auto t = [] {
    std::vector<uint8_t> t(256);
    for (int i = 0; i < 256; ++i) t[size_t(i)] = reversed(uint8_t(i));
    return t;
  }();
  return t.data();
}

enum : uint8_t { kNop = 0xF0, kIndex = 0xF1, kBitRate = 0xF2, kSkip = 0xF3, kRandom = 0xF4 };

// One side's bytes as cells; a weak byte's cells marked in weak. A track is
// followed by its start again, so a sector across the index reads whole.
void cellsof(const std::vector<uint8_t>& side, bool v3, Cells& cells, Cells& weak, bool& anyweak) {
  const uint8_t* rev = reversal();
  cells.clear();
  weak.clear();
  size_t n = side.size(), wrap = std::min(n, std::max<size_t>(n / 4, 2500));
  // Without opcodes (never in MFM, so seldom in a version 3 file either) the
  // bytes go in four at a time.
  bool codes = false;
  for (size_t k = 0; k < n && v3 && !codes; ++k) codes = (rev[side[k]] & 0xF0) == 0xF0;
  anyweak = false;
  if (!codes) {
    // The byte k of the side and its start again, without a division a byte.
    auto at = [&](size_t k) { return uint32_t(rev[side[k < n ? k : k - n]]); };
    size_t k = 0;
    for (; k + 4 <= n + wrap; k += 4)
      cells.push(at(k) << 24 | at(k + 1) << 16 | at(k + 2) << 8 | at(k + 3), 32);
    for (; k < n + wrap; ++k) cells.push(at(k), 8);
    cells.done();
    return;
  }
  for (size_t k = 0; k < n + wrap; ++k) {
    uint8_t v = rev[side[k % n]];
    if ((v & 0xF0) == 0xF0) {
      if (v == kBitRate) {
        ++k;
        continue;
      }
      if (v == kSkip && k + 2 < n + wrap) {
        unsigned skip = side[(k + 1) % n] & 7;
        uint8_t b = rev[side[(k + 2) % n]];
        cells.push(b & (0xFFu >> skip), 8 - skip);
        weak.push(0, 8 - skip);
        k += 2;
        continue;
      }
      if (v == kRandom) {
        cells.push(0, 8);
        weak.push(0xFF, 8);
        anyweak = true;
      }
      continue;  // the index, nothing, or a code not known: no cells
    }
    cells.push(v, 8);
    weak.push(0, 8);
  }
  cells.done();
  weak.done();
}

}  // namespace

ImageContents readhfe(const std::vector<uint8_t>& file, const Jobs& jobs) {
  if (file.size() < 512) {
    return ImageContents::unread("ends inside its header");
  }
  const uint8_t* h = file.data();
  bool v3 = std::equal(h, h + 8, "HXCHFEV3");
  uint32_t tracks = h[9], sides = h[10], list = get16(h + 18) * 512u;
  if (sides < 1 || sides > 2) {
    return ImageContents::unread("gives " + std::to_string(sides) + " sides");
  }
  if (list > file.size() || (file.size() - list) / 4 < tracks) {
    return ImageContents::unread("ends inside its track list");
  }
  std::vector<std::string> damage;
  uint32_t whole = 0;  // tracks that lie in the file
  for (; whole < tracks; ++whole) {
    uint64_t at = get16(&file[list + 4 * whole]) * 512ull, len = get16(&file[list + 4 * whole + 2]);
    if (at + (len / 2 + 255) / 256 * 512 > file.size()) {  // whole blocks, both sides
      damage.push_back("ends inside " + imageplace(whole, 0) + "; the rest is not read");
      break;
    }
  }
  std::vector<Gather> found(whole);
  jobs(whole, [&](size_t t) {
    uint64_t at = get16(&file[list + 4 * t]) * 512ull, len = get16(&file[list + 4 * t + 2]);
    Cells cells, weak;
    std::vector<uint8_t> side;
    for (uint32_t s = 0; s < sides; ++s) {
      side.clear();
      for (uint64_t k = 0; k < len / 2; ++k)
        side.push_back(file[at + k / 256 * 512 + s * 256 + k % 256]);
      if (side.empty()) continue;
      bool anyweak;
      cellsof(side, v3, cells, weak, anyweak);
      found[t].scan(uint32_t(t), s, cells.data(), cells.size(), anyweak ? weak.data() : nullptr);
    }
  });
  return Gather::contents(found, damage);
}

}  // namespace platform
