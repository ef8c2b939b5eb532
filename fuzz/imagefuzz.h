// What the preservation-image fuzz targets share: the FAT template as the file
// of each format (8 tracks of 8 sectors), and one run of a reader over the
// input, or over that file patched when the input starts with 'P'.
#pragma once

#include <algorithm>
#include <memory>

#include "fuzz/fatwalk.h"
#include "media/sectorimage.h"

namespace fuzzing {

constexpr size_t kSector = 512, kPerTrack = 8, kTracks = 8;

inline bool uniform(const std::string& s) {
  return s.find_first_not_of(s[0]) == std::string::npos;
}

inline std::string word(unsigned v) {
  return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)};
}

/// The template's sectors, track by track.
inline std::string sector(size_t track, size_t s) {
  static const std::string disk = templateimage();
  return disk.substr((track * kPerTrack + s) * kSector, kSector);
}

/// The input, or file patched by an input starting with 'P'.
inline std::string input(const std::string& file, const uint8_t* data, size_t size) {
  return size > 0 && data[0] == 'P' ? patched(file, data, size)
                                    : std::string(reinterpret_cast<const char*>(data), size);
}

/// What a reader made of a file, as a disk mounted and walked.
inline int walkimage(platform::ImageContents c, const std::string& format) {
  auto img = std::make_shared<platform::SectorImage>(std::move(c), format);
  img->notes();
  platform::Status st;
  auto v = platform::Volume::mount(img, st, [](const std::string&) {});
  if (!v) return 0;
  if (v->bpb().clusters < 70000) v->diskfree();
  v->label();
  std::vector<std::string> dirs;
  int budget = 2000;
  walk(*v, dirs, budget);
  v->writelabel(std::nullopt, "FUZZ       ", platform::now());
  return 0;
}

/// The format's reader over the input, or over file patched by an input starting with 'P'.
inline int run(const std::string& file, const std::string& format, const uint8_t* data,
               size_t size) {
  std::string bytes = input(file, data, size);
  // The probes read a file's start whatever it is.
  platform::imageformat(reinterpret_cast<const uint8_t*>(bytes.data()),
                        std::min(bytes.size(), platform::kProbeBytes), "x.img");
  return walkimage(platform::readimage(format, std::vector<uint8_t>(bytes.begin(), bytes.end())),
                   format);
}

}  // namespace fuzzing
