#include "media/pll.h"

namespace platform {

Pll::Pll(double cell) {
  centre_ = clock_ = float(cell);
  inv_ = next_ = 1.0f / clock_;
  low_ = centre_ * 0.9f, high_ = centre_ * 1.1f;  // a drive's speed and a PLL's range
  half_ = clock_ * 0.5f;
}

namespace {

// The sectors of the flux read at one data rate, in a Gather of their own.
void cellsof(Gather& g, uint32_t cyl, uint32_t head, const std::vector<uint32_t>& flux, double cell,
             Cells& cells) {
  cells.clear();
  Pll pll(cell);
  for (uint32_t t : flux) {
    pll.feed(t, cells);
    if (cells.full()) break;
  }
  cells.done();
  g.scan(cyl, head, cells.data(), cells.size());
}

}  // namespace

void decodeflux(Gather& g, uint32_t cyl, uint32_t head, const std::vector<uint32_t>& flux,
                double tickns, unsigned& rate) {
  if (flux.empty() || tickns <= 0) return;
  Cells cells;
  // MFM cells are half a bit: 2 µs at 250 kbit/s.
  auto cell = [&](unsigned r) { return 1e6 / (2.0 * r) / tickns; };
  Gather first;
  if (rate) cellsof(first, cyl, head, flux, cell(rate), cells);
  // A loop near the edge of its range may read a rate a fifth off now and
  // then: the first track, and a track with any sector lost, is read at
  // every rate, and the rate that reads most is taken.
  if (rate && first.good() && !first.bad()) {
    g.take(first);
    return;
  }
  Gather best = std::move(first);
  for (unsigned r : kRates) {
    if (r == rate) continue;
    Gather other;
    cellsof(other, cyl, head, flux, cell(r), cells);
    if (other.good() > best.good()) {
      best = std::move(other);
      rate = r;
    }
  }
  g.take(best);
}

}  // namespace platform
