// The TeleDisk reader over hostile files: raw, repeated and run-length data
// blocks, and (inputs starting with 't') the advanced compression's stream.
#include "fuzz/imagefuzz.h"

namespace {

std::string tdfile() {
  std::string f = std::string("TD\0\0\x15\0\0\x80\0\x01", 10) + fuzzing::word(0);
  f += fuzzing::word(0) + fuzzing::word(6) + std::string(6, '\0') + "fuzz!\0";
  for (size_t t = 0; t < fuzzing::kTracks; ++t) {
    f += {char(fuzzing::kPerTrack), char(t), 0, 0};
    for (size_t s = 0; s < fuzzing::kPerTrack; ++s) {
      std::string d = fuzzing::sector(t, s);
      f += {char(t), 0, char(s + 1), 2, 0, 0};
      if (fuzzing::uniform(d))
        f += fuzzing::word(5) + "\x01" + fuzzing::word(256) + d.substr(0, 2);
      else
        f += fuzzing::word(513) + '\0' + d;
    }
  }
  return f + '\xFF';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = tdfile();
  if (size > 0 && data[0] == 't') {
    std::string packed =
        "td" + file.substr(2, 10) + std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
    return fuzzing::run(packed, "TeleDisk", reinterpret_cast<const uint8_t*>("P"), 1);
  }
  return fuzzing::run(file, "TeleDisk", data, size);
}
