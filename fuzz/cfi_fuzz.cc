// The CFI reader over hostile files: track lengths and blocks that lie.
#include "fuzz/imagefuzz.h"

namespace {

std::string cfifile() {
  std::string f;
  for (size_t t = 0; t < fuzzing::kTracks; ++t) {
    std::string track;
    for (size_t s = 0; s < fuzzing::kPerTrack; ++s) {
      std::string d = fuzzing::sector(t, s);
      if (fuzzing::uniform(d))
        track += fuzzing::word(0x8000 | fuzzing::kSector) + d[0];
      else
        track += fuzzing::word(fuzzing::kSector) + d;
    }
    f += fuzzing::word(unsigned(track.size())) + track;
  }
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = cfifile();
  if (size > 0 && data[0] == 'C') platform::cfichain(std::vector<uint8_t>(data, data + size));
  return fuzzing::run(file, "CFI", data, size);
}
