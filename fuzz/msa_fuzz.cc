// The MSA reader over hostile files: lying geometry, runs past their track.
#include "fuzz/imagefuzz.h"
#include "testing/trackimages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = platform::testing::msaimage(
      fuzzing::templateimage(), {1, fuzzing::kPerTrack, fuzzing::kSector});
  return fuzzing::run(file, "MSA", data, size);
}
