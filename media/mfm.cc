#include "media/mfm.h"

#include <array>
#include <bit>
#include <cstring>

#include "media/crc.h"

namespace platform {

namespace {

// The cells of a byte with its clock: clock bit, data bit, from the top.
constexpr uint16_t interleave(uint8_t data, uint8_t clock) {
  uint16_t v = 0;
  for (int k = 7; k >= 0; --k) v = uint16_t(v << 2 | (clock >> k & 1) << 1 | (data >> k & 1));
  return v;
}

// FM written at the MFM cell rate: each cell followed by an empty one.
constexpr uint32_t spread(uint16_t v) {
  uint32_t r = 0;
  for (int k = 15; k >= 0; --k) r = r << 2 | uint32_t(v >> k & 1) << 1;
  return r;
}

constexpr uint16_t kSync = 0x4489;           // A1 with its missing clock
constexpr uint64_t kSync3 = 0x448944894489;  // the three a controller looks for
constexpr uint8_t kIdMark = 0xFE, kFmClock = 0xC7;
constexpr uint16_t kFmGap = interleave(0x00, 0xFF);  // the zeros before an FM mark

// The encodings: MFM, FM with two cells a bit, FM with four (at the MFM rate,
// as on a track that mixes the two).
enum Encoding { kMfm, kFm2, kFm4 };

bool datamark(uint8_t m) {
  return m >= 0xF8 && m <= 0xFB;  // FB, FA normal; F8, F9 deleted
}

struct Tables {
  std::array<uint8_t, 65536> marks{};  // the last 16 cells may end a mark
  std::array<uint8_t, 256> odd{};      // the data cells of 8 cells
  Tables() {
    marks[kSync] = 1;
    for (int m : {0xFE, 0xFB, 0xFA, 0xF9, 0xF8}) {
      marks[interleave(uint8_t(m), kFmClock)] = 1;
      marks[spread(interleave(uint8_t(m), kFmClock)) & 0xFFFF] = 1;
    }
    for (int b = 0; b < 256; ++b)
      odd[b] = uint8_t((b >> 6 & 1) << 3 | (b >> 4 & 1) << 2 | (b >> 2 & 1) << 1 | (b & 1));
  }
};
const Tables& tables() {
  static const Tables t;
  return t;
}

// 32 cells from cell i, the first in the top bit.
inline uint32_t window(const uint8_t* b, size_t i) {
  uint64_t w;
  std::memcpy(&w, b + i / 8, 8);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return uint32_t((w << (i % 8)) >> 32);
}

// True when any cell in [from, to) is set.
bool anyset(const uint8_t* b, size_t from, size_t to) {
  for (size_t i = from; i < to; i += 32) {
    uint32_t w = window(b, i);
    if (to - i < 32) w &= ~uint32_t(0) << (32 - (to - i));
    if (w) return true;
  }
  return false;
}

// Bytes of one encoding, decoded from the cells after a mark.
struct Reader {
  const uint8_t* cells;
  size_t n;
  Encoding enc;
  size_t width() const { return enc == kFm4 ? 32 : 16; }
  // n bytes from cell at into out; false when the cells end first.
  bool bytes(size_t at, uint8_t* out, size_t count) const {
    if (at > n || (n - at) / width() < count) return false;
    const auto& odd = tables().odd;
    if (enc != kFm4) {
      for (size_t k = 0; k < count; ++k, at += 16) {
        uint32_t w = window(cells, at) >> 16;
        out[k] = uint8_t(odd[w >> 8] << 4 | odd[w & 0xFF]);
      }
      return true;
    }
    for (size_t k = 0; k < count; ++k, at += 32) {
      uint32_t w = window(cells, at);
      uint8_t v = 0;
      for (int j = 0; j < 8; ++j) v = uint8_t(v << 1 | (w >> (29 - 4 * j) & 1));
      out[k] = v;
    }
    return true;
  }
};

// The CRC a field starts from: its three A1s already taken, in MFM.
uint16_t fieldcrc(Encoding enc) {
  return enc == kMfm ? kCrcAfterSync : 0xFFFF;
}

}  // namespace

uint32_t Gather::place(uint32_t phys, uint32_t idcyl) {
  if (idcyl == phys / 2 || idcyl == (phys + 1) / 2) return idcyl;
  return phys;
}

void Gather::take(const Gather& o) {
  for (const auto& [key, f] : o.sectors_) {
    auto [it, fresh] = sectors_.try_emplace(key, Found{f.code, false, false, 0});
    Found& mine = it->second;
    if (mine.held || !f.held) continue;
    size_t size = size_t(128) << f.code;
    if (store_.size() + size > kMaxImageBytes) {
      full_ = true;
      continue;
    }
    mine = {f.code, true, f.deleted, uint32_t(store_.size())};
    store_.insert(store_.end(), o.store_.begin() + f.at, o.store_.begin() + f.at + long(size));
    ++good_;
  }
  full_ = full_ || o.full_;
}

void Gather::found(uint32_t cyl, uint32_t head, const uint8_t* id, const uint8_t* data, bool held,
                   bool deleted) {
  uint64_t key = uint64_t(place(cyl, id[0])) << 24 | uint64_t(head & 0xFF) << 16 | id[2];
  auto [it, fresh] = sectors_.try_emplace(key);
  Found& f = it->second;
  if (fresh) f.code = id[3];
  if (f.held || !held) return;
  size_t size = size_t(128) << id[3];
  if (store_.size() + size > kMaxImageBytes) {
    full_ = true;
    return;
  }
  f = {id[3], true, deleted, uint32_t(store_.size())};
  store_.insert(store_.end(), data, data + size);
  ++good_;
}

size_t Gather::scan(uint32_t cyl, uint32_t head, const uint8_t* cells, size_t n,
                    const uint8_t* weak) {
  size_t ids = 0;
  const auto& marks = tables().marks;
  // The ID field last found, waiting for its data field.
  struct Pending {
    bool on = false;
    Encoding enc = kMfm;
    uint8_t id[4] = {};
    size_t end = 0;  // the cell after its CRC
  } pending;
  std::vector<uint8_t> buf;
  auto unreliable = [&](size_t from, size_t to) { return weak && anyset(weak, from, to); };
  uint64_t sr = 0;
  for (size_t i = 0; i < n; ++i) {
    sr = sr << 1 | (cells[i / 8] >> (7 - i % 8) & 1);
    if (!marks[sr & 0xFFFF]) continue;
    Encoding enc;
    uint8_t mark;
    size_t at = i + 1;  // the first cell after the mark
    if ((sr & 0xFFFFFFFFFFFF) == kSync3) {
      enc = kMfm;
      uint8_t m;
      if (!Reader{cells, n, kMfm}.bytes(at, &m, 1)) break;
      mark = m;
      at += 16;
    } else if ((sr >> 16 & 0xFFFF) == kFmGap) {
      enc = kFm2;
      mark = 0;
      for (int m : {0xFE, 0xFB, 0xFA, 0xF9, 0xF8})
        if ((sr & 0xFFFF) == interleave(uint8_t(m), kFmClock)) mark = uint8_t(m);
    } else if ((sr >> 32 & 0xFFFFFFFF) == spread(kFmGap)) {
      enc = kFm4;
      mark = 0;
      for (int m : {0xFE, 0xFB, 0xFA, 0xF9, 0xF8})
        if ((sr & 0xFFFFFFFF) == spread(interleave(uint8_t(m), kFmClock))) mark = uint8_t(m);
    } else {
      continue;
    }
    Reader r{cells, n, enc};
    size_t w = r.width();
    if (mark == kIdMark) {
      uint8_t f[6];
      if (!r.bytes(at, f, 6)) break;
      uint16_t crc = crcccitt(fieldcrc(enc), mark);
      if (crcccitt(crc, f, 6) != 0 || f[3] > 6 || unreliable(at, at + 6 * w)) continue;
      if (pending.on) found(cyl, head, pending.id, nullptr, false, false);
      ++ids;
      pending.on = true;
      pending.enc = enc;
      std::memcpy(pending.id, f, 4);
      pending.end = at + 6 * w;
      i = pending.end - 1;
      sr = 0;
      continue;
    }
    // A data field belongs to the ID field just before it, within a gap's reach.
    if (!datamark(mark) || !pending.on || pending.enc != enc || at - pending.end > 64 * w) continue;
    pending.on = false;
    size_t size = size_t(128) << pending.id[3];
    buf.resize(size + 2);
    if (!r.bytes(at, buf.data(), size + 2)) {
      found(cyl, head, pending.id, nullptr, false, false);
      break;
    }
    uint16_t crc = crcccitt(fieldcrc(enc), mark);
    bool held = crcccitt(crc, buf.data(), size + 2) == 0 && !unreliable(at, at + (size + 2) * w);
    found(cyl, head, pending.id, buf.data(), held, mark <= 0xF9);
    if (held) {
      i = at + (size + 2) * w - 1;
      sr = 0;
    }
  }
  if (pending.on) found(cyl, head, pending.id, nullptr, false, false);
  return ids;
}

ImageContents Gather::contents(const std::vector<Gather>& found,
                               const std::vector<std::string>& damage) {
  Gather g;
  for (const Gather& f : found) g.take(f);
  return g.contents(damage);
}

ImageContents Gather::contents(const std::vector<std::string>& damage) {
  ImageContents c;
  c.damage = damage;
  uint64_t last = ~uint64_t(0);
  for (const auto& [key, f] : sectors_) {
    if (key >> 16 != last) {
      last = key >> 16;
      c.track(uint32_t(key >> 24), uint32_t(key >> 16 & 0xFF));
    }
    uint32_t size = 128u << f.code;
    if (!c.fits(size)) break;
    ImageSector s;
    s.id = uint16_t(key & 0xFF);
    s.size = uint16_t(size);
    s.held = f.held;
    s.flagged = f.deleted;
    s.at = f.at;
    c.add(s);
  }
  if (full_) c.damage.push_back(kUnpacksTooLarge);
  c.store = std::move(store_);
  sectors_.clear();
  return c;
}

}  // namespace platform
