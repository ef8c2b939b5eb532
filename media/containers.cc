#include "media/containers.h"

namespace platform {

void TrackSectors::close() {
  if (!open_) return;
  for (size_t id = 0; id < slot_.size(); ++id)
    if (bad_[id] && slot_[id] >= 0 && !c_.sectors[size_t(slot_[id])].held) ++failed_;
  open_ = false;
}

void TrackSectors::start(uint32_t cyl, uint32_t head) {
  close();
  c_.track(cyl, head);
  slot_.fill(-1);
  bad_.fill(false);
  open_ = true;
}

bool TrackSectors::add(const ImageSector& s, bool badcrc) {
  int32_t& at = slot_[s.id & 0xFF];
  bad_[s.id & 0xFF] = bad_[s.id & 0xFF] || badcrc;
  if (at >= 0) {
    // A later copy counts only where the first could not be read.
    ImageSector& first = c_.sectors[size_t(at)];
    if (!first.held && s.held) {
      c_.described = c_.described - first.size + s.size;
      first = s;
    }
    return true;
  }
  if (!c_.fits(s.size)) return false;
  at = int32_t(c_.sectors.size());
  c_.add(s);
  return true;
}

void TrackSectors::finish() {
  close();
  if (failed_)
    c_.damage.push_back("holds " + std::to_string(failed_) +
                        (failed_ == 1 ? " sector whose data fail" : " sectors whose data fail") +
                        " their CRC");
}

}  // namespace platform
