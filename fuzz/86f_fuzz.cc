// The 86F reader over hostile files: track tables, flags, extra cell
// counts and surface descriptions that do not fit the file.
#include "fuzz/capturefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzzing;
  static const std::string file = platform::testing::f86file(templateimage(), capturegeometry());
  return run(file, "86F", data, size);
}
