// The D88 reader over hostile files: track tables, sector counts and data sizes that lie.
#include "fuzz/imagefuzz.h"
#include "testing/trackimages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = [] {
    platform::testing::D88Spec spec;
    spec.g = {1, fuzzing::kPerTrack, fuzzing::kSector};
    return platform::testing::d88image(fuzzing::templateimage(), spec);
  }();
  return fuzzing::run(file, "D88", data, size);
}
