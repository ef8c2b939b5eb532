// MSA, the Atari ST's Magic Shadow Archiver: a 10-byte header of big-endian
// words (0E0Fh, sectors a track, sides less one, first and last track), then
// each track (side 0 and side 1 of a cylinder in turn) as a length and its
// bytes: stored as they are when the length is the whole track's, else
// run-length coded, E5h starting a run of one byte repeated a word's count.
#include <string>

#include "media/containers.h"

namespace platform {

namespace {

constexpr size_t kHeader = 10;
constexpr uint32_t kSector = 512, kMaxPerTrack = 64;
constexpr uint8_t kRun = 0xE5;

uint32_t be16(const uint8_t* p) {
  return uint32_t(p[0] << 8 | p[1]);
}

// Unpacks one track's n bytes to out, at most max bytes; false when they do
// not come to exactly max.
bool unpack(const uint8_t* b, size_t n, size_t max, std::vector<uint8_t>& out) {
  size_t start = out.size();
  for (size_t p = 0; p < n;) {
    if (b[p] != kRun) {
      if (out.size() - start == max) return false;
      out.push_back(b[p++]);
      continue;
    }
    if (n - p < 4) return false;
    size_t run = be16(b + p + 2);
    if (run > max - (out.size() - start)) return false;
    out.insert(out.end(), run, b[p + 1]);
    p += 4;
  }
  return out.size() - start == max;
}

}  // namespace

bool msafile(const uint8_t* h, size_t n) {
  if (n < kHeader || be16(h) != 0x0E0F) return false;
  // A geometry past any floppy's is the reader's to refuse, with its reason.
  uint32_t sides = be16(h + 4), first = be16(h + 6), last = be16(h + 8);
  return be16(h + 2) >= 1 && sides <= 1 && first <= last;
}

ImageContents readmsa(const std::vector<uint8_t>& f) {
  ImageContents c;
  if (f.size() < kHeader) {
    return ImageContents::unread("ends inside its header");
  }
  uint32_t perTrack = be16(&f[2]), sides = be16(&f[4]) + 1, first = be16(&f[6]), last = be16(&f[8]);
  if (perTrack == 0 || perTrack > kMaxPerTrack || sides > 2 || first > last) {
    return ImageContents::unread("describes no disk: " + std::to_string(perTrack) +
                                 " sectors a track, " + std::to_string(sides) + " sides, tracks " +
                                 std::to_string(first) + " to " + std::to_string(last));
  }
  size_t track = size_t(perTrack) * kSector, p = kHeader;
  uint64_t broken = 0;
  bool stop = false;
  for (uint32_t cyl = first; cyl <= last && !stop; ++cyl) {
    for (uint32_t head = 0; head < sides && !stop; ++head) {
      if (f.size() - p < 2) {
        c.damage.push_back((p == f.size() ? "ends before " : "ends inside ") +
                           imageplace(cyl, head));
        stop = true;
        break;
      }
      size_t len = be16(&f[p]);
      p += 2;
      if (!c.fits(uint32_t(track))) {
        stop = true;
        break;
      }
      size_t from = c.store.size();
      size_t have = std::min(len, f.size() - p);
      if (have < len) {
        c.damage.push_back("ends inside " + imageplace(cyl, head));
        stop = true;
      }
      // Whole sectors of a track that does not unpack to its size are kept.
      if (len == track)
        c.store.insert(c.store.end(), f.begin() + long(p), f.begin() + long(p + have));
      else if (!unpack(&f[p], have, track, c.store) && !stop)
        ++broken;
      p += have;
      size_t got = c.store.size() - from;
      c.track(cyl, head);
      for (uint32_t s = 0; s < perTrack; ++s) {
        ImageSector x;
        x.id = uint16_t(s + 1);
        x.size = uint16_t(kSector);
        x.at = uint32_t(from + s * kSector);
        x.held = (s + 1) * kSector <= got;
        c.add(x);
      }
    }
  }
  if (broken)
    c.damage.push_back("holds " + std::to_string(broken) +
                       (broken == 1 ? " track that does not unpack to its sectors"
                                    : " tracks that do not unpack to their sectors"));
  return c;
}

}  // namespace platform
