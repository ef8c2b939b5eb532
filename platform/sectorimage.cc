#include "platform/sectorimage.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace platform {

namespace {

// The most common value; the smallest among equals, so the result is stable.
uint32_t mode(const std::vector<uint32_t>& v, uint32_t none) {
  std::map<uint32_t, size_t> n;
  for (uint32_t x : v) ++n[x];
  uint32_t best = none;
  size_t count = 0;
  for (auto [x, k] : n)
    if (k > count) best = x, count = k;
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
      parts.push_back(std::to_string(v[i]) + (j > i ? "-" + std::to_string(v[j]) : ""));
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

SectorImage::SectorImage(ImageContents c, std::string format)
    : store_(std::move(c.store)), damage_(std::move(c.damage)), format_(std::move(format)) {
  // One track per place: a place recorded twice keeps the first copy of each sector.
  std::map<std::pair<uint32_t, uint32_t>, std::vector<ImageSector>> tracks;
  for (ImageTrack& t : c.tracks) {
    auto& s = tracks[{t.cyl, t.head}];
    for (const ImageSector& x : t.sectors)
      if (std::none_of(s.begin(), s.end(), [&](const ImageSector& y) { return y.id == x.id; }))
        s.push_back(x);
  }
  uint32_t base = UINT32_MAX, cyls = 0, heads = 0;
  std::vector<uint32_t> spans, sizes;
  for (auto& [place, s] : tracks) {
    if (s.empty()) continue;
    cyls = std::max(cyls, place.first + 1);
    heads = std::max(heads, place.second + 1);
    for (const ImageSector& x : s) {
      base = std::min(base, x.id);
      sizes.push_back(x.size);
    }
  }
  if (base == UINT32_MAX) return;
  for (auto& [place, s] : tracks) {
    if (s.empty()) continue;
    uint32_t top = 0;
    for (const ImageSector& x : s) top = std::max(top, x.id);
    spans.push_back(top - base + 1);
  }
  // The layout every track shares: the sector numbers most tracks run to.
  uint32_t perTrack = mode(spans, 0), nominal = mode(sizes, 512);
  uint64_t off = 0, number = 0;
  for (uint32_t cyl = 0; cyl < cyls; ++cyl)
    for (uint32_t head = 0; head < heads; ++head) {
      auto it = tracks.find({cyl, head});
      std::vector<ImageSector> none;
      const std::vector<ImageSector>& s = it == tracks.end() ? none : it->second;
      std::vector<uint32_t> own;
      for (const ImageSector& x : s) own.push_back(x.size);
      uint32_t size = mode(own, nominal);
      for (uint32_t id = base; id < base + perTrack; ++id, ++number) {
        auto x = std::find_if(s.begin(), s.end(), [&](const ImageSector& y) { return y.id == id; });
        Extent e{off, size, false, 0};
        if (x != s.end()) {
          e.size = x->size;
          e.held = x->held;
          e.at = x->at;
          if (x->held && x->flagged) ++flagged_;
        }
        if (off + e.size > kMaxImageBytes) {
          damage_.push_back("describes a disk larger than any floppy; the rest is not read");
          size_ = off;
          return;
        }
        if (!e.held) missing_.push_back(number);
        extents_.push_back(e);
        off += e.size;
      }
    }
  size_ = off;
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
    std::memcpy(out + done, store_.data() + it->at + in, k);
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
