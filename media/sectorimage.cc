#include "media/sectorimage.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// The most common value; the smallest among equals, so the result is stable.
uint32_t mode(std::vector<uint32_t>& v, uint32_t none) {
  if (v.empty()) return none;
  if (std::all_of(v.begin(), v.end(), [&](uint32_t x) { return x == v[0]; })) return v[0];
  std::sort(v.begin(), v.end());
  uint32_t best = v[0];
  size_t count = 0;
  for (size_t i = 0, j; i < v.size(); i = j) {
    for (j = i; j < v.size() && v[j] == v[i];) ++j;
    if (j - i > count) best = v[i], count = j - i;
  }
  return best;
}

// "5, 19-21 and 40", at most a few runs named.
std::string runs(const std::vector<uint64_t>& v) {
  std::vector<std::string> parts;
  size_t shown = 0;
  for (size_t i = 0; i < v.size();) {
    size_t j = i;
    while (j + 1 < v.size() && v[j + 1] == v[j] + 1) ++j;
    if (parts.size() < 12) {
      std::string part = std::to_string(v[i]);
      if (j > i) part.append("-").append(std::to_string(v[j]));
      parts.push_back(std::move(part));
      shown = j + 1;
    }
    i = j + 1;
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i)
    out += (i == 0 ? "" : i + 1 == parts.size() && shown == v.size() ? " and " : ", ") + parts[i];
  if (shown < v.size()) out += " and " + std::to_string(v.size() - shown) + " more";
  return out;
}

}  // namespace

void foldtracks(std::vector<std::string>& damage) {
  if (damage.size() <= 1) return;
  size_t more = damage.size() - 1;
  damage.resize(1);
  damage[0] += "; " + std::to_string(more) + (more == 1 ? " more track is" : " more tracks are") +
               " damaged";
}

std::string imageplace(uint32_t cyl, uint32_t head) {
  return "cylinder " + std::to_string(cyl) + " head " + std::to_string(head);
}

// Runs of blank sectors, and data that lies in one piece, make one extent.
void SectorImage::put(const Extent& e) {
  if (!extents_.empty()) {
    Extent& last = extents_.back();
    if (last.held && e.held && last.packed == e.packed &&
        (e.packed ? last.fill == e.fill : last.at + last.size == e.at)) {
      last.size += e.size;
      return;
    }
  }
  extents_.push_back(e);
}

SectorImage::SectorImage(ImageContents c, std::string format)
    : store_(std::move(c.store)),
      file_(std::move(c.file)),
      damage_(std::move(c.damage)),
      format_(std::move(format)) {
  uint32_t cyls = 0, heads = 0;
  std::vector<uint32_t> spans, sizes, firsts;
  // The size most sectors have: of the first sector of each track, as a track
  // seldom mixes sizes. The first sector number most tracks have: a stray
  // lower one on a single track must not shift every other track.
  sizes.reserve(c.tracks.size());
  firsts.reserve(c.tracks.size());
  std::vector<uint32_t> tops(c.tracks.size());  // each track's highest sector number
  for (size_t j = 0; j < c.tracks.size(); ++j) {
    const ImageTrack& t = c.tracks[j];
    if (t.count) {
      cyls = std::max(cyls, t.cyl + 1);
      heads = std::max(heads, t.head + 1);
      sizes.push_back(c.sectors[t.first].size);
      uint32_t low = UINT32_MAX, top = 0;
      for (uint32_t i = t.first; i < t.first + t.count; ++i) {
        low = std::min<uint32_t>(low, c.sectors[i].id);
        top = std::max<uint32_t>(top, c.sectors[i].id);
      }
      firsts.push_back(low);
      tops[j] = top;
    }
  }
  if (firsts.empty()) return;
  uint32_t base = mode(firsts, 0);
  // The tracks of each place, in the order stored (a place may be recorded twice);
  // a track of no sectors holds no place.
  std::vector<int> head(size_t(cyls) * heads, -1), next(c.tracks.size(), -1), tail(head);
  for (size_t i = 0; i < c.tracks.size(); ++i) {
    const ImageTrack& t = c.tracks[i];
    if (!t.count) continue;
    size_t at = size_t(t.cyl) * heads + t.head;
    (tail[at] < 0 ? head[at] : next[size_t(tail[at])]) = int(i);
    tail[at] = int(i);
  }
  // Calls f with the index of every sector recorded at a place.
  auto each = [&](int first, auto&& f) {
    for (int t = first; t >= 0; t = next[size_t(t)])
      for (uint32_t i = 0; i < c.tracks[size_t(t)].count; ++i) f(c.tracks[size_t(t)].first + i);
  };
  for (int first : head) {
    if (first < 0) continue;
    uint32_t top = 0;
    for (int t = first; t >= 0; t = next[size_t(t)]) top = std::max(top, tops[size_t(t)]);
    if (top >= base) spans.push_back(top - base + 1);
  }
  // The layout every track shares: the sector numbers most tracks run to.
  uint32_t perTrack = mode(spans, 0), nominal = mode(sizes, 512);
  uint64_t off = 0, number = 0;
  std::vector<int> byid(perTrack);
  std::vector<uint32_t> own;
  extents_.reserve(std::min<size_t>(head.size() * perTrack, 1 << 16));
  for (int first : head) {
    // The ordinary place: one track holding each sector number once, in order,
    // so no sector is missing and the place's own size is never used.
    if (first >= 0 && next[size_t(first)] < 0 && c.tracks[size_t(first)].count == perTrack) {
      const ImageSector* x = c.sectors.data() + c.tracks[size_t(first)].first;
      uint64_t bytes = 0;
      uint32_t k = 0;
      while (k < perTrack && x[k].id == base + k) bytes += x[k++].size;
      if (k == perTrack && off + bytes <= kMaxImageBytes) {
        lay(x, perTrack, off, number);
        off += bytes, number += perTrack;
        continue;
      }
    }
    // The first copy of each sector number, from the tracks of this place.
    std::fill(byid.begin(), byid.end(), -1);
    own.clear();
    each(first, [&](uint32_t i) {
      own.push_back(c.sectors[i].size);
      uint32_t k = c.sectors[i].id - base;
      if (k < perTrack && byid[k] < 0) byid[k] = int(i);
    });
    uint32_t size = mode(own, nominal);
    for (uint32_t k = 0; k < perTrack; ++k, ++number) {
      Extent e{uint32_t(off), 0, size, false, false, 0};
      if (byid[k] >= 0) {
        const ImageSector& x = c.sectors[size_t(byid[k])];
        e = {uint32_t(off), x.at, x.size, x.held, x.packed, x.fill};
        if (x.held && x.flagged) ++flagged_;
      }
      if (off + e.size > kMaxImageBytes) {
        // The reader may have cut the disk at the limit already and said so.
        if (std::find(damage_.begin(), damage_.end(), kTooLarge) == damage_.end())
          damage_.push_back(kTooLarge);
        size_ = off;
        return;
      }
      if (!e.held) missing_.push_back(number);
      off += e.size;
      put(e);
    }
  }
  size_ = off;
}

// Apart from the constructor so that its loop keeps its state in registers.
void SectorImage::lay(const ImageSector* x, uint32_t n, uint64_t off, uint64_t number) {
  uint64_t flagged = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const ImageSector& s = x[k];
    flagged += s.held && s.flagged;
    if (!s.held) missing_.push_back(number + k);
    put({uint32_t(off), s.at, s.size, s.held, s.packed, s.fill});
    off += s.size;
  }
  flagged_ += flagged;
}

size_t SectorImage::readat(void* buf, size_t n, uint64_t off) {
  auto* out = static_cast<uint8_t*>(buf);
  size_t done = 0;
  if (off >= size_) return 0;
  auto it = std::upper_bound(extents_.begin(), extents_.end(), off,
                             [](uint64_t o, const Extent& e) { return o < e.off; });
  if (it == extents_.begin()) return 0;
  --it;
  // A sector the image lacks ends the read, as a bad sector would on a real drive.
  for (; done < n && it != extents_.end() && it->held; ++it) {
    uint64_t in = off + done - it->off;
    size_t k = std::min<uint64_t>(n - done, it->size - in);
    if (it->packed)
      std::memset(out + done, it->fill, k);
    else if (!file_)
      std::memcpy(out + done, store_.data() + it->at + in, k);
    else if (file_->readat(out + done, k, it->at + in) != k)
      break;  // the file changed under us: read as a bad sector
    done += k;
  }
  return done;
}

std::vector<std::string> SectorImage::notes() const {
  std::vector<std::string> out;
  for (const std::string& d : damage_) out.push_back("the " + format_ + " image " + d);
  std::string line;
  if (flagged_)
    line = std::to_string(flagged_) + (flagged_ == 1 ? " sector was" : " sectors were") +
           " recorded with errors or as deleted data";
  if (!missing_.empty()) {
    if (!line.empty()) line += "; ";
    line += std::string(missing_.size() == 1 ? "sector " : "sectors ") + runs(missing_) +
            (missing_.size() == 1 ? " is" : " are") + " missing and read as bad";
  }
  if (!line.empty()) out.push_back("the " + format_ + " image: " + line);
  return out;
}

}  // namespace platform
