// CopyQM (.CQM) and FDCOPY's compressed .CFI: both hold the disk's bytes in
// order, run-length coded, so a reader only cuts the unpacked bytes into the
// tracks and sectors the header or the boot sector describes.
#include <string>

#include "media/sectorimage.h"

namespace platform {

namespace {

constexpr size_t kCqmHeader = 133;

bool power2(uint32_t v, uint32_t lo, uint32_t hi) {
  return v >= lo && v <= hi && (v & (v - 1)) == 0;
}

// Cuts bytes into tracks of perTrack sectors of size bytes; sectors past the
// end of the bytes (up to tracks of them) are missing.
void cut(ImageContents& c, uint64_t held, uint64_t tracks, uint32_t perTrack, uint32_t size) {
  for (uint64_t t = 0; t < tracks; ++t) {
    c.track(uint32_t(t), 0);
    for (uint32_t s = 0; s < perTrack; ++s) {
      ImageSector x;
      x.id = s + 1;
      x.size = size;
      x.at = (t * perTrack + s) * size;
      x.held = x.at + size <= held;
      c.add(x);
    }
  }
}

}  // namespace

ImageContents readcopyqm(const std::vector<uint8_t>& f) {
  ImageContents c;
  if (f.size() < kCqmHeader) {
    c.damage.push_back("ends inside its header");
    return c;
  }
  uint32_t size = get16(&f[3]), perTrack = get16(&f[0x10]), heads = get16(&f[0x12]);
  uint32_t used = f[0x5A], cyls = f[0x5B];
  if (!power2(size, 128, kMaxSectorBytes) || perTrack == 0 || perTrack > 255 || heads == 0 ||
      heads > 2 || cyls == 0) {
    c.damage.push_back("describes no disk: " + std::to_string(size) + "-byte sectors, " +
                       std::to_string(perTrack) + " a track, " + std::to_string(heads) +
                       " heads, " + std::to_string(cyls) + " cylinders");
    return c;
  }
  uint64_t track = uint64_t(perTrack) * size;
  // A few header bytes can claim a gigabyte: unpack no more than a floppy can hold.
  if (track * heads * cyls > kMaxImageBytes) {
    c.damage.push_back(kTooLarge);
    cyls = uint32_t(kMaxImageBytes / (track * heads));
  }
  uint64_t total = track * heads * cyls, copied = track * heads * std::min(used, cyls);
  size_t p = kCqmHeader + get16(&f[0x6F]);
  if (p > f.size()) {
    c.damage.push_back("ends inside its comment");
    return c;
  }
  // A positive count: that many bytes as they are; a negative one: one byte repeated.
  while (f.size() - p >= 2 && c.store.size() < total) {
    int16_t n = int16_t(get16(&f[p]));
    p += 2;
    uint64_t len = n < 0 ? uint64_t(-int32_t(n)) : uint64_t(n);
    len = std::min<uint64_t>(len, total - c.store.size());
    if (n > 0) {
      if (f.size() - p < uint64_t(n)) {
        c.damage.push_back("ends inside a run of data");
        c.store.insert(c.store.end(), f.begin() + long(p), f.end());
        p = f.size();
        break;
      }
      c.store.insert(c.store.end(), f.begin() + long(p), f.begin() + long(p + len));
      p += size_t(n);
    } else if (n < 0) {
      if (p == f.size()) break;
      c.store.insert(c.store.end(), len, f[p++]);
    }
  }
  if (c.store.size() < copied)
    c.damage.push_back("holds " + std::to_string(c.store.size()) + " of the " +
                       std::to_string(copied) + " bytes it copied");
  // Cylinders beyond the copied ones held nothing DOS used: they read as blank.
  if (c.store.size() >= copied) c.store.resize(total, 0);
  cut(c, c.store.size(), uint64_t(cyls) * heads, perTrack, size);
  return c;
}

bool cfichain(const std::vector<uint8_t>& f) {
  // Every track holds something, and its blocks end exactly where it does: the
  // zeros of a raw image chain as empty tracks and so are never taken for one.
  size_t p = 0;
  while (f.size() - p >= 2) {
    size_t len = get16(&f[p]);
    p += 2;
    if (len == 0 || f.size() - p < len) return false;
    size_t end = p + len;
    while (end - p >= 2) {
      uint32_t w = get16(&f[p]);
      p += 2 + (w & 0x8000 ? 1 : w);
      if (p > end) return false;
    }
    if (p != end) return false;
  }
  return p == f.size() && p > 0;
}

ImageContents readcfi(const std::vector<uint8_t>& f) {
  ImageContents c;
  std::vector<uint64_t> lengths;
  for (size_t p = 0; f.size() - p >= 2 && c.room(0);) {
    size_t end = p + 2 + get16(&f[p]);
    p += 2;
    if (end > f.size()) {
      c.damage.push_back("ends inside track " + std::to_string(lengths.size()));
      end = f.size();
    }
    size_t start = c.store.size();
    // A block: a count with the top bit set and one byte to repeat, or a count and the bytes.
    while (end - p >= 2) {
      uint32_t w = get16(&f[p]);
      p += 2;
      uint32_t n = w & 0x7FFF;
      if (!c.room(n)) {
        c.damage.push_back(kUnpacksTooLarge);
        break;
      }
      if (w & 0x8000) {
        if (p == end) break;
        c.store.insert(c.store.end(), n, f[p++]);
      } else {
        n = uint32_t(std::min<size_t>(n, end - p));
        c.store.insert(c.store.end(), f.begin() + long(p), f.begin() + long(p + n));
        p += n;
      }
    }
    p = end;
    lengths.push_back(c.store.size() - start);
  }
  if (lengths.empty()) return c;
  uint32_t size = c.store.size() >= 13 ? get16(&c.store[11]) : 512;
  if (!power2(size, 128, 4096)) size = 512;
  // Every track as long as the first: a shorter one lacks its last sectors.
  uint64_t perTrack = lengths[0] / size;
  if (perTrack == 0 || perTrack > 255) {
    c.damage.push_back("has a first track of " + std::to_string(lengths[0]) + " bytes");
    return c;
  }
  if (lengths.size() * perTrack * size > kMaxImageBytes) {
    c.damage.push_back(kUnpacksTooLarge);
    lengths.resize(kMaxImageBytes / (perTrack * size));
  }
  std::vector<uint8_t> bytes = std::move(c.store);
  c.store.clear();
  uint64_t at = 0;
  for (uint64_t len : lengths) {
    std::vector<uint8_t> t(bytes.begin() + long(at), bytes.begin() + long(at + len));
    t.resize(perTrack * size, 0);
    c.store.insert(c.store.end(), t.begin(), t.end());
    at += len;
  }
  uint64_t pos = 0;
  for (size_t t = 0; t < lengths.size(); ++t) {
    c.track(uint32_t(t), 0);
    for (uint32_t s = 0; s < perTrack; ++s, pos += size) {
      ImageSector x;
      x.id = s + 1;
      x.size = size;
      x.at = pos;
      x.held = (s + 1) * uint64_t(size) <= lengths[t];
      c.add(x);
    }
  }
  return c;
}

}  // namespace platform
