// ImageDisk (.IMD): an ASCII header ending in 1Ah, then per track a mode,
// cylinder, head, sector count and size code, the sector numbering map, the
// optional cylinder and head maps and size table, and one record per sector.
// The file is walked through a window; the sectors' data stay in it.
#include <algorithm>
#include <memory>
#include <string>

#include "media/sectorimage.h"

namespace platform {

namespace {

constexpr uint8_t kHasCylMap = 0x80, kHasHeadMap = 0x40, kSizeTable = 0xFF;

// The bytes of a file a few at a time, through one buffer.
class Window {
 public:
  static constexpr size_t kBytes = 32 * 1024;
  explicit Window(Source& src) : src_(src), size_(src.size()), buf_(new uint8_t[kBytes]) {}
  uint64_t size() const { return size_; }
  // n bytes at p (n at most the buffer), or nullptr when the file ends first.
  const uint8_t* get(uint64_t p, size_t n) {
    if (p > size_ || size_ - p < n) return nullptr;
    if (p < start_ || p + n > start_ + len_) {
      start_ = p;
      len_ = src_.readat(buf_.get(), kBytes, p);
      if (len_ < n) return nullptr;
    }
    return buf_.get() + (p - start_);
  }

 private:
  Source& src_;
  uint64_t size_, start_ = 0;
  size_t len_ = 0;
  std::unique_ptr<uint8_t[]> buf_;  // not zeroed: every byte is read before use
};

}  // namespace

ImageContents readimd(const std::shared_ptr<Source>& file) {
  ImageContents c;
  c.file = file;
  Window w(*file);
  // Each sector takes at least two bytes of the file; a floppy's worth up front
  // saves regrowing, and a hostile size cannot reserve much.
  c.sectors.reserve(std::min<uint64_t>(w.size() / 2, 8192));
  uint64_t p = 0;
  for (const uint8_t* b; (b = w.get(p, 1)) && *b != 0x1A;) ++p;
  if (p == w.size()) {
    c.damage.push_back("has no end to its header comment");
    return c;
  }
  ++p;
  while (p < w.size()) {
    const uint8_t* h = w.get(p, 5);
    if (!h) {
      c.damage.push_back("ends inside a track header");
      break;
    }
    uint8_t cyl = h[1], head = h[2], count = h[3], code = h[4];
    p += 5;
    ImageTrack t{cyl, uint32_t(head & 0x0F)};
    c.track(t.cyl, t.head);
    size_t table = code == kSizeTable ? 2 * count : 0;
    size_t maps = count * (1 + !!(head & kHasCylMap) + !!(head & kHasHeadMap)) + table;
    if (code > 6 && code != kSizeTable) {
      c.damage.push_back("gives " + imageplace(t.cyl, t.head) + " a sector size code of " +
                         std::to_string(code) + "; the rest is not read");
      break;
    }
    const uint8_t* m = w.get(p, maps);
    if (!m) {
      c.damage.push_back("ends inside the header of " + imageplace(t.cyl, t.head));
      break;
    }
    uint8_t ids[256], sizes[512];
    std::copy(m, m + count, ids);
    std::copy(m + maps - table, m + maps, sizes);
    p += maps;
    // The whole track's records through one window when they fit in it, so a
    // record costs no window call; past that span each byte is asked for.
    uint64_t qp = p, avail = 0;
    const uint8_t* q = nullptr;
    if (!table && count) {
      avail = std::min<uint64_t>(uint64_t(count) * (1 + (128u << code)), w.size() - p);
      q = avail <= Window::kBytes ? w.get(p, avail) : nullptr;
      if (!q) avail = 0;
    }
    auto byte = [&](uint64_t x) -> const uint8_t* {
      if (x - qp < avail) return q + (x - qp);
      avail = 0;  // the window may move
      return w.get(x, 1);
    };
    // A track of one size wholly in the window, within the limit, is read in
    // one tight loop; the first record it cannot take is left to the loop
    // below, which says what is wrong with it.
    uint32_t i = 0;
    uint32_t nominal = table ? 0 : 128u << code;  // a size table has no one size
    if (q && c.described + uint64_t(count) * nominal <= kMaxImageBytes) {
      size_t n0 = c.sectors.size();
      c.sectors.resize(n0 + count);
      ImageSector* out = c.sectors.data() + n0;
      uint64_t o = 0;
      for (; i < count && o < avail; ++i) {
        uint8_t type = q[o];
        if (type > 8) break;
        ImageSector s;
        s.id = ids[i];
        s.size = uint16_t(nominal);
        if (type != 0) {
          s.packed = type % 2 == 0;
          uint64_t len = s.packed ? 1 : nominal;
          if (avail - o - 1 < len) break;
          s.held = true;
          s.flagged = type >= 3;
          s.fill = s.packed ? q[o + 1] : 0;
          s.at = uint32_t(qp + o + 1);
          o += len;
        }
        ++o;
        out[i] = s;
      }
      c.sectors.resize(n0 + i);
      c.tracks.back().count += i;
      c.described += uint64_t(i) * nominal;
      p = qp + o;
    }
    bool stop = false;
    for (; i < count; ++i) {
      uint32_t size = table ? uint32_t(get16(&sizes[2 * i])) : 128u << code;
      if (size == 0 || size > kMaxSectorBytes) {
        c.damage.push_back("gives a sector of " + imageplace(t.cyl, t.head) + " " +
                           std::to_string(size) + " bytes; the rest is not read");
        stop = true;
        break;
      }
      if (!c.fits(size)) {
        stop = true;
        break;
      }
      ImageSector s;
      s.id = ids[i];
      s.size = uint16_t(size);
      const uint8_t* r = byte(p);
      if (!r) {
        c.damage.push_back("ends inside " + imageplace(t.cyl, t.head));
        stop = true;
        break;
      }
      uint8_t type = r[0];
      if (type > 8) {
        c.damage.push_back("has a sector record of type " + std::to_string(type) + " in " +
                           imageplace(t.cyl, t.head) + "; the rest is not read");
        stop = true;
        break;
      }
      ++p;
      if (type != 0) {
        s.packed = type % 2 == 0;
        uint64_t len = s.packed ? 1 : size;
        if (w.size() - p < len) {
          c.damage.push_back("ends inside " + imageplace(t.cyl, t.head));
          stop = true;
          break;
        }
        s.held = true;
        s.flagged = type >= 3;  // deleted data, a data error, or both
        if (s.packed) s.fill = *byte(p);
        s.at = uint32_t(p);
        p += len;
      }
      c.add(s);
    }
    if (stop) break;
  }
  return c;
}

}  // namespace platform
