// The SCP reader over hostile files: revolution counts, flux counts and
// offsets past the end, runs of zero values, odd resolutions.
#include "fuzz/capturefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzzing;
  static const std::string file =
      platform::testing::scpfile(templateimage(), capturegeometry(), onerevolution());
  return run(file, "SCP", data, size);
}
