// 86Box's 86F (v2.12): "86BF", its version and disk flags, a table of track
// offsets (side after side of each cylinder on a two-sided disk), and per
// track its flags (bit rate, encoding, speed), the cell count when the disk
// flags say so, the index position, the cells and, when the disk has a
// surface description, as many bits more: a set bit there makes the cell
// unreliable (weak, or no flux at all). A track's cells are a turn at its
// rate (FM at half the rate its code names) and speed, the disk written 1 to
// 2% slower or faster when the disk flags say so, in whole words, and the
// extra count on top; or that count is the whole track. Its data and surface
// areas are as long as the table of lengths by hole gives, plus the extra
// count, the same for every track. Cells are 16-bit little-endian words, each
// read from its top bit, as 86Box keeps them in memory; a track that reads
// nothing so is read once more a byte at a time from its top bit.
#include <algorithm>
#include <set>

#include "media/captures.h"
#include "media/mfm.h"

namespace platform {

namespace {

constexpr uint16_t kSurface = 0x01, kTwoSides = 0x08, kCount = 0x80, kFaster = 0x1000;
constexpr size_t kMaxTracks = 512;

// Whole words of a turn at kbits and rpm, two cells a bit, on a disk that
// was written permille slower (or faster).
int64_t turnwords(int64_t kbits, int64_t rpm, int64_t permille, bool faster) {
  int64_t cells = kbits * 1000 * 2 * 60, per = rpm * 16;
  return faster ? cells * 1000 / (per * (1000 + permille))
                : cells * (1000 + permille) / (per * 1000);
}

// n cells from p (of which have bytes are there): words swapped or bytes as
// they are, then the track's start again.
void cellsof(const uint8_t* p, size_t n, size_t have, bool words, Cells& out) {
  out.clear();
  size_t bytes = (n + 7) / 8, wrap = std::min(bytes, std::max<size_t>(bytes / 4, 2500));
  for (size_t k = 0; k < bytes + wrap; ++k) {
    size_t i = k < bytes ? k : k - bytes;  // no division a byte
    size_t j = words ? (i ^ 1) : i;
    uint8_t b = j < have ? p[j] : 0;
    unsigned count = i + 1 == bytes && n % 8 ? unsigned(n % 8) : 8;
    out.push(b >> (8 - count), count);
  }
  out.done();
}

}  // namespace

ImageContents read86f(const std::vector<uint8_t>& file, const Jobs& jobs) {
  if (file.size() < 12) {
    return ImageContents::unread("ends inside its header");
  }
  uint16_t flags = get16(&file[6]);
  uint32_t sides = flags & kTwoSides ? 2 : 1;
  static const int64_t permille[4] = {0, 10, 15, 20};
  unsigned speed = flags >> 5 & 3, hole = flags >> 1 & 3;
  bool counted = flags & kCount, faster = flags & kFaster && speed,
       total = flags & kFaster && !speed && counted;
  // The areas of every track, by hole; the extra count adds to them too.
  int64_t holewords = turnwords(hole < 2    ? 500
                                : hole == 2 ? 1000
                                            : 2000,
                                300, permille[speed], faster);
  // The table runs to the first track, or to its full size.
  size_t entries = kMaxTracks;
  std::vector<uint32_t> offsets;
  for (size_t i = 0; i < entries && 8 + 4 * i + 4 <= file.size(); ++i) {
    uint32_t at = get32(&file[8 + 4 * i]);
    offsets.push_back(at);
    if (at) entries = std::min(entries, (std::max<size_t>(at, 12) - 8) / 4);
  }
  std::set<uint64_t> starts(offsets.begin(), offsets.end());
  starts.insert(file.size());
  struct Job {
    uint32_t cyl, head;
    const uint8_t *data, *surface;
    size_t n, have;
  };
  std::vector<Job> tracks;
  std::vector<std::string> damage;
  for (size_t i = 0; i < offsets.size(); ++i) {
    uint64_t at = offsets[i];
    if (at == 0) continue;
    uint32_t cyl = uint32_t(i / sides), head = uint32_t(i % sides);
    size_t hdr = counted ? 10 : 6;
    if (at + hdr > file.size()) {
      damage.push_back("ends inside " + imageplace(cyl, head));
      continue;
    }
    uint16_t tflags = get16(&file[at]);
    uint32_t count = counted ? get32(&file[at + 2]) : 0;
    static const unsigned rates[8] = {500, 300, 250, 1000, 0, 2000, 0, 0};
    unsigned rate = rates[tflags & 7], rpm = (tflags >> 5 & 7) == 1 ? 360 : 300;
    if (rate == 0) {
      damage.push_back("gives " + imageplace(cyl, head) + " a data rate it does not name");
      continue;
    }
    if ((tflags >> 3 & 3) == 0) rate /= 2;  // FM
    int64_t n, area;
    if (total) {
      n = area = count;
    } else {
      int64_t extra = int32_t(count);  // signed: fewer cells when negative
      n = turnwords(rate, rpm, permille[speed], faster) * 16 + extra;
      area = holewords * 16 + extra;
    }
    if (n <= 0 || area <= 0) continue;
    uint64_t bytes = (uint64_t(area) + 15) / 16 * 2;
    uint64_t end = *starts.upper_bound(at), room = end > at + hdr ? end - (at + hdr) : 0;
    uint64_t have = std::min(bytes, room);
    if (flags & kSurface) have = std::min(have, room > bytes ? room - bytes : 0);
    n = std::min<int64_t>(std::min(n, area), int64_t(have * 8));
    if (n <= 0) continue;
    const uint8_t* data = &file[at + hdr];
    tracks.push_back(
        {cyl, head, data, flags & kSurface ? data + bytes : nullptr, size_t(n), size_t(have)});
  }
  std::vector<Gather> found(tracks.size());
  jobs(tracks.size(), [&](size_t i) {
    const Job& j = tracks[i];
    Cells cells, weak;
    for (bool words : {true, false}) {
      cellsof(j.data, j.n, j.have, words, cells);
      const uint8_t* w = nullptr;
      if (j.surface) {
        cellsof(j.surface, j.n, j.have, words, weak);
        w = weak.data();
      }
      if (found[i].scan(j.cyl, j.head, cells.data(), cells.size(), w)) break;
    }
  });
  foldtracks(damage);
  return Gather::contents(found, damage);
}

}  // namespace platform
