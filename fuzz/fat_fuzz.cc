// The FAT reader over arbitrary bytes: boot sector, FAT and directories as a
// damaged or hostile medium may hold them. Every walk must end cleanly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fatwalk.h"
#include "media/fat.h"
#include "testing/memsource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size > 0 && data[0] == 'P') {
    static const std::string base = fuzzing::templateimage();
    bytes = fuzzing::patched(base, data, size);
  }
  std::string written;
  platform::Status st;
  auto v =
      platform::Volume::mount(platform::memsource(bytes, &written), st, [](const std::string&) {});
  if (!v) return 0;
  if (v->bpb().clusters < 70000) v->diskfree();
  v->label();
  std::vector<std::string> dirs;
  int budget = 2000;
  fuzzing::walk(*v, dirs, budget);
  if (size > 0 && data[0] & 1) v->writelabel(std::nullopt, "FUZZ       ", platform::now());
  return 0;
}
