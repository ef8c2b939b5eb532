// The KryoFlux reader over hostile streams: out-of-band blocks cut short or
// of any length, clocks in KFInfo, overflows without an end. The input is
// the stream of cylinder 0; the template's other tracks come with it.
#include "fuzz/capturefuzz.h"
#include "media/captures.h"
#include "testing/memsource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzzing;
  static const auto files =
      platform::testing::kryofluxfiles(templateimage(), capturegeometry(), onerevolution());
  std::vector<platform::StreamFile> in;
  for (const auto& [name, bytes] : files) {
    platform::StreamFile f;
    platform::streamname(name, f.cyl, f.head);
    f.name = name;
    f.bytes = platform::memsource(f.cyl == 0 ? input(bytes, data, size) : bytes);
    in.push_back(f);
  }
  return walkimage(platform::readkryoflux(in), "KryoFlux");
}
