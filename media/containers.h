// Other machines' and emulators' floppy images: DMK (track bytes as the
// controller read them), D88/D77 (sector records of the Japanese machines) and
// the Atari ST's MSA (run-length coded tracks), read into the tracks of
// sectors SectorImage lays out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "media/sectorimage.h"

namespace platform {

ImageContents readdmk(const std::vector<uint8_t>& file);
ImageContents readd88(const std::vector<uint8_t>& file);
ImageContents readmsa(const std::vector<uint8_t>& file);

/// Whether a file starting with head[0 .. n) is of the format. None has a
/// signature to speak of, so each asks for a header that holds together.
bool dmkfile(const uint8_t* head, size_t n);
bool d88file(const uint8_t* head, size_t n);
bool msafile(const uint8_t* head, size_t n);

/// The sectors of one track after another as a controller reads them: of
/// several copies of a sector number the first that reads soundly, and a count
/// of the sectors whose data failed their CRC in every copy.
class TrackSectors {
 public:
  explicit TrackSectors(ImageContents& c) : c_(c) {}
  /// Ends the track before and starts one at this place.
  void start(uint32_t cyl, uint32_t head);
  /// Adds a copy of a sector (badcrc: its data failed their CRC); false when
  /// it would take the disk past kMaxImageBytes, which the damage then says.
  bool add(const ImageSector& s, bool badcrc = false);
  /// Whether the track holds a sound copy of sector number id already.
  bool held(uint8_t id) const { return slot_[id] >= 0 && c_.sectors[size_t(slot_[id])].held; }
  /// Ends the last track; the damage then counts the sectors that failed their CRC.
  void finish();

 private:
  void close();
  ImageContents& c_;
  std::array<int32_t, 256> slot_{};  // by sector number: its copy in c_.sectors, or -1
  std::array<bool, 256> bad_{};
  bool open_ = false;
  uint64_t failed_ = 0;
};

}  // namespace platform
