// The CopyQM reader over hostile files: lying geometry, runs past the end.
#include "fuzz/imagefuzz.h"

namespace {

std::string cqmfile() {
  std::string f(133, '\0');
  f.replace(0, 3, "CQ\x14");
  f.replace(3, 2, fuzzing::word(fuzzing::kSector));
  f.replace(0x10, 2, fuzzing::word(fuzzing::kPerTrack));
  f.replace(0x12, 2, fuzzing::word(1));
  f[0x5A] = f[0x5B] = char(fuzzing::kTracks);
  for (size_t t = 0; t < fuzzing::kTracks; ++t)
    for (size_t s = 0; s < fuzzing::kPerTrack; ++s) {
      std::string d = fuzzing::sector(t, s);
      if (fuzzing::uniform(d))
        f += fuzzing::word(0x10000 - fuzzing::kSector) + d[0];
      else
        f += fuzzing::word(fuzzing::kSector) + d;
    }
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = cqmfile();
  return fuzzing::run(file, "CopyQM", data, size);
}
