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

FluxTrack& FluxBatch::add() {
  if (used_ == kBatch) flush();
  if (tracks_.size() <= used_) tracks_.resize(used_ + 1);
  FluxTrack& t = tracks_[used_++];
  t.flux.clear();
  t.raw.clear();
  t.parse = nullptr;
  return t;
}

void FluxBatch::flush() {
  size_t n = used_, from = 0;
  used_ = 0;
  if (n == 0) return;
  std::vector<Gather> found(n);
  // The first track that reads finds the rate the others start from.
  auto parse = [](FluxTrack& t) {
    if (t.parse) t.parse(t);
    t.parse = nullptr;
  };
  for (; from < n && rate_ == 0; ++from) {
    FluxTrack& t = tracks_[from];
    parse(t);
    decodeflux(found[from], t.cyl, t.head, t.flux, t.tickns, rate_);
  }
  std::vector<unsigned> rates(n, rate_);
  jobs_(n - from, [&](size_t i) {
    FluxTrack& t = tracks_[from + i];
    parse(t);
    decodeflux(found[from + i], t.cyl, t.head, t.flux, t.tickns, rates[from + i]);
  });
  for (size_t i = 0; i < n; ++i) {
    g_.take(found[i]);
    if (rates[i] != rate_ && i >= from) rate_ = rates[i];
  }
}

}  // namespace platform
