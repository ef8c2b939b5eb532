// The data separator and the sector finder over hostile flux and cells:
// the input is read as 16-bit flux intervals through the PLL at every data
// rate, and as cells straight into the sector finder. Inputs starting with
// 'P' patch the cells of the template's first track.
#include "fuzz/capturefuzz.h"
#include "media/pll.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzzing;
  static const std::string track = [] {
    std::vector<uint8_t> c =
        platform::testing::trackcells(templateimage(), 0, 0, capturegeometry());
    std::string packed((c.size() + 7) / 8, '\0');
    for (size_t i = 0; i < c.size(); ++i) packed[i / 8] = char(packed[i / 8] | c[i] << (7 - i % 8));
    return packed;
  }();
  std::string cells = input(track, data, size);
  platform::Gather g;
  std::vector<uint8_t> padded(cells.begin(), cells.end());
  padded.resize(padded.size() + platform::Cells::kPad);
  g.scan(0, 0, padded.data(), cells.size() * 8, size % 2 ? padded.data() : nullptr);
  std::vector<uint32_t> flux;
  for (size_t i = 0; i + 1 < size; i += 2) flux.push_back(uint32_t(data[i]) << 8 | data[i + 1]);
  for (unsigned rate : platform::kRates) {
    unsigned r = rate;
    platform::decodeflux(g, 0, 1, flux, 25.0 * (1 + size % 3), r);
  }
  return walkimage(g.contents(), "SCP");
}
