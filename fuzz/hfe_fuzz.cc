// The HFE reader over hostile files: track lists past the end, odd lengths,
// version 3 opcodes anywhere (inputs starting with 'P' patch a version 3 file).
#include "fuzz/capturefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzzing;
  static const std::string file =
      platform::testing::hfefile(templateimage(), capturegeometry(), true);
  return run(file, "HFE", data, size);
}
