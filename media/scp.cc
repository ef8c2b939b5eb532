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

// 16-bit big-endian flux values as intervals: a zero adds 65536 to the next.
void parseflux(FluxTrack& t) {
  t.flux.reserve(t.raw.size() / 2);
  uint32_t carry = 0;
  for (size_t i = 0; i + 1 < t.raw.size(); i += 2) {
    uint32_t v = uint32_t(t.raw[i]) << 8 | t.raw[i + 1];
    if (v == 0) {
      carry += 65536;
      continue;
    }
    t.flux.push_back(v + carry);
    carry = 0;
  }
  t.raw.clear();
}

// The file's reads, summed on the way for the checksum: what no read took
// is read at the end (little, between the table and the tracks).
class Summed {
 public:
  explicit Summed(Source& f) : f_(f) {}
  size_t read(void* buf, size_t n, uint64_t at) {
    size_t k = f_.readat(buf, n, at);
    const uint8_t* b = static_cast<const uint8_t*>(buf);
    uint64_t from = std::max<uint64_t>(at, 16);
    if (from < at + k) {
      sum_ = std::accumulate(b + (from - at), b + k, sum_);
      spans_.push_back({from, at + k});
    }
    return k;
  }
  uint32_t total() {
    std::sort(spans_.begin(), spans_.end());
    uint64_t size = f_.size(), at = 16;
    std::vector<uint8_t> buf(1 << 16);
    auto add = [&](uint64_t from, uint64_t to, uint32_t& sum) {
      while (from < to) {
        size_t k = f_.readat(buf.data(), std::min<uint64_t>(buf.size(), to - from), from);
        if (k == 0) break;
        sum = std::accumulate(buf.begin(), buf.begin() + long(k), sum);
        from += k;
      }
    };
    for (const auto& [from, to] : spans_) {
      if (from < at) {  // read twice: the sums overlap, so all of it again
        uint32_t sum = 0;
        add(16, size, sum);
        return sum;
      }
      add(at, from, sum_);
      at = to;
    }
    add(at, size, sum_);
    return sum_;
  }

 private:
  Source& f_;
  uint32_t sum_ = 0;
  std::vector<std::pair<uint64_t, uint64_t>> spans_;
};

}  // namespace

ImageContents readscp(const std::shared_ptr<Source>& file, const Jobs& jobs) {
  Summed in(*file);
  uint64_t size = file->size();
  uint8_t h[16];
  if (size < 16 || in.read(h, 16, 0) != 16) {
    return ImageContents::unread("ends inside its header");
  }
  unsigned revs = h[5], width = h[9];
  double tickns = 25.0 * (h[11] + 1);
  if (width != 0 && width != 16) {
    return ImageContents::unread("holds flux of " + std::to_string(width) + " bits, not read");
  }
  uint64_t tableat = h[8] & kExtended ? 0x80 : 0x10;
  std::vector<uint8_t> table(kTable * 4);
  if (in.read(table.data(), table.size(), tableat) != table.size()) {
    return ImageContents::unread("ends inside its track table");
  }
  std::vector<std::string> damage;
  Gather g;
  FluxBatch batch(g, jobs);
  std::vector<uint8_t> head(4 + 12 * size_t(revs));
  for (size_t t = 0; t < kTable; ++t) {
    uint64_t at = get32(&table[4 * t]);
    if (at == 0) continue;
    std::string where = imageplace(uint32_t(t / 2), uint32_t(t % 2));
    if (in.read(head.data(), head.size(), at) != head.size() ||
        !std::equal(head.begin(), head.begin() + 3, "TRK")) {
      damage.push_back("has no track header for " + where);
      continue;
    }
    FluxTrack& track = batch.add();
    track.cyl = uint32_t(t / 2), track.head = uint32_t(t % 2), track.tickns = tickns;
    track.parse = parseflux;
    std::vector<uint8_t>& raw = track.raw;
    raw.clear();
    for (unsigned r = 0; r < revs; ++r) {
      const uint8_t* e = &head[4 + 12 * r];
      uint64_t count = get32(e + 4), from = at + get32(e + 8);
      if (count > kMaxFlux - raw.size() / 2) {
        damage.push_back("holds more flux than a track can for " + where);
        break;
      }
      // A count past the file's end is told before room is made for it.
      size_t had = raw.size();
      bool whole = from <= size && (size - from) / 2 >= count;
      if (whole) {
        raw.resize(had + count * 2);
        whole = in.read(raw.data() + had, count * 2, from) == count * 2;
      }
      if (!whole) {
        raw.resize(had);
        damage.push_back("ends inside " + where);
        break;
      }
    }
  }
  batch.flush();
  foldtracks(damage);
  uint32_t want = get32(h + 12);
  if (want && in.total() != want)
    damage.push_back("has a checksum that does not match its contents");
  return g.contents(damage);
}

}  // namespace platform
