// The ImageDisk reader over hostile files: lying counts, sizes past 8 KB,
// unknown records, files cut short anywhere.
#include "fuzz/imagefuzz.h"

namespace {

std::string imdfile() {
  std::string f = "IMD 1.18: fuzz\r\n\x1A";
  for (size_t t = 0; t < fuzzing::kTracks; ++t) {
    f += {5, char(t), 0, char(fuzzing::kPerTrack), 2};
    for (size_t s = fuzzing::kPerTrack; s > 0; --s) f += char(s);  // stored backwards
    for (size_t s = fuzzing::kPerTrack; s > 0; --s) {
      std::string d = fuzzing::sector(t, s - 1);
      bool packed = fuzzing::uniform(d);
      f += char(packed ? 2 : t == 3 ? 5 : 1);
      f += packed ? d.substr(0, 1) : d;
    }
  }
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = imdfile();
  return fuzzing::run(file, "ImageDisk", data, size);
}
