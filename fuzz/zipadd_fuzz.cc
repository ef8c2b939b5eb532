// Any bytes as a .ZIP file: see members_fuzz.h.
#include "fuzz/members_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::walkarchive("T.ZIP", data, size);
}
