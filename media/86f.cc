// 86Box's 86F: "86BF", its version and disk flags, a table of track offsets
// (side after side of each cylinder on a two-sided disk), and per track its
// flags (data rate, encoding, speed), the extra cell count when the disk
// flags say so, the index position, the cells and, when the disk has a
// surface description, as many bits more: a set bit there makes the cell
// unreliable (weak, or no flux at all). Cells are 16-bit little-endian words,
// each read from its top bit, as 86Box keeps them in memory; a track that
// reads nothing so is read once more a byte at a time from its top bit.
#include <algorithm>
#include <set>

#include "media/captures.h"
#include "media/mfm.h"

namespace platform {

namespace {

constexpr uint16_t kSurface = 0x01, kTwoSides = 0x08, kExtraCells = 0x80;
constexpr size_t kMaxTracks = 512;

// n cells from p: words swapped or bytes as they are, then the track's start again.
void cellsof(const uint8_t* p, size_t n, bool words, Cells& out) {
  out.clear();
  size_t bytes = (n + 7) / 8, wrap = std::min(bytes, std::max<size_t>(bytes / 4, 2500));
  for (size_t k = 0; k < bytes + wrap; ++k) {
    size_t i = k < bytes ? k : k - bytes;  // no division a byte
    size_t j = words ? (i ^ 1) : i;
    uint8_t b = j < bytes ? p[j] : 0;
    unsigned count = i + 1 == bytes && n % 8 ? unsigned(n % 8) : 8;
    out.push(b >> (8 - count), count);
  }
  out.done();
}

}  // namespace

ImageContents read86f(const std::vector<uint8_t>& file, const Jobs& jobs) {
  ImageContents bad;
  if (file.size() < 12) {
    bad.damage.push_back("ends inside its header");
    return bad;
  }
  uint16_t flags = get16(&file[6]);
  uint32_t sides = flags & kTwoSides ? 2 : 1;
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
    size_t n;
  };
  std::vector<Job> tracks;
  std::vector<std::string> damage;
  for (size_t i = 0; i < offsets.size(); ++i) {
    uint64_t at = offsets[i];
    if (at == 0) continue;
    uint32_t cyl = uint32_t(i / sides), head = uint32_t(i % sides);
    size_t hdr = flags & kExtraCells ? 10 : 6;
    if (at + hdr > file.size()) {
      damage.push_back("ends inside " + imageplace(cyl, head));
      continue;
    }
    uint16_t tflags = get16(&file[at]);
    int32_t extra = flags & kExtraCells ? int32_t(get32(&file[at + 2])) : 0;
    static const unsigned rates[8] = {500, 300, 250, 1000, 0, 0, 0, 0};
    unsigned rate = rates[tflags & 7], rpm = (tflags >> 5 & 7) == 1 ? 360 : 300;
    if (rate == 0) {
      damage.push_back("gives " + imageplace(cyl, head) + " a data rate it does not name");
      continue;
    }
    // Two cells a bit at the data rate for one turn of the disk.
    int64_t n = int64_t(rate) * 2000 * 60 / rpm + extra;
    uint64_t end = *starts.upper_bound(at), room = end > at + hdr ? end - (at + hdr) : 0;
    if (flags & kSurface) room /= 2;
    if (n <= 0) continue;
    uint64_t bytes = std::min<uint64_t>((uint64_t(n) + 15) / 16 * 2, room);
    n = std::min<int64_t>(n, int64_t(bytes * 8));
    if (bytes == 0) continue;
    const uint8_t* data = &file[at + hdr];
    tracks.push_back({cyl, head, data, flags & kSurface ? data + bytes : nullptr, size_t(n)});
  }
  std::vector<Gather> found(tracks.size());
  jobs(tracks.size(), [&](size_t i) {
    const Job& j = tracks[i];
    Cells cells, weak;
    for (bool words : {true, false}) {
      cellsof(j.data, j.n, words, cells);
      const uint8_t* w = nullptr;
      if (j.surface) {
        cellsof(j.surface, j.n, words, weak);
        w = weak.data();
      }
      if (found[i].scan(j.cyl, j.head, cells.data(), cells.size(), w)) break;
    }
  });
  foldtracks(damage);
  return Gather::contents(found, damage);
}

}  // namespace platform
