// The DMK reader over hostile files: pointers anywhere, marks, sizes and CRCs that lie.
#include "fuzz/imagefuzz.h"
#include "testing/trackimages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = [] {
    platform::testing::DmkSpec spec;
    spec.g = {1, fuzzing::kPerTrack, fuzzing::kSector};
    return platform::testing::dmkimage(fuzzing::templateimage(), spec);
  }();
  return fuzzing::run(file, "DMK", data, size);
}
