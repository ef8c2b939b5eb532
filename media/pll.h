// From flux to cells: a phase-locked loop over the intervals between flux
// transitions, as a controller's data separator does it. The nominal cell
// comes from the data rate; each transition pulls the period and the phase
// toward it, within a drive's tolerance, and a long gap without flux (a
// damaged or unformatted stretch) lets the loop start again from the nominal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/mfm.h"
#include "media/parallel.h"

namespace platform {

class Pll {
 public:
  /// cell: the nominal cell, in the intervals' ticks.
  explicit Pll(double cell);
  /// The cells of one interval of ticks appended to out.
  void feed(uint32_t ticks, Cells& out) {
    float t = t_ + float(ticks);
    if (t < half_) {  // too close to the last transition: one with it
      t_ = t;
      return;
    }
    // Rounded to the nearest cell by the float adder, without a conversion;
    // the period's reciprocal lags one transition behind, which keeps the
    // division out of the loop's critical path (the period moves little).
    float k = (t * inv_ + kRound) - kRound;
    if (k > float(kRun)) {
      clock_ = centre_, next_ = 1.0f / centre_, inv_ = next_;
      t_ = 0;
      out.push(1, kRun + 1);
      half_ = clock_ * 0.5f;
      return;
    }
    float phase = t - k * clock_;
    t_ = phase * (1.0f - kPhase);
    inv_ = next_;
    clock_ += phase * kPeriod;
    clock_ = clock_ < low_ ? low_ : clock_ > high_ ? high_ : clock_;
    next_ = 1.0f / clock_;
    half_ = clock_ * 0.5f;
    out.push(1, unsigned(k));
  }

 private:
  static constexpr int kRun = 16;               // cells without flux that lose the lock
  static constexpr float kPeriod = 0.05f;       // of the phase error taken into the period
  static constexpr float kPhase = 0.6f;         // of the phase error corrected at once
  static constexpr float kRound = 12582912.0f;  // 1.5 * 2^23
  float centre_, clock_, inv_, next_, low_, high_, half_, t_ = 0;
};

/// Data rates a PC controller reads at, in kbit/s.
constexpr unsigned kRates[] = {250, 300, 500, 1000};

/// Every revolution of one track's flux (intervals in ticks of tickns
/// nanoseconds, revolutions back to back) decoded into g. rate is the data
/// rate the tracks before were read at, 0 at first; when it is 0 or loses a
/// sector, every rate is tried and rate becomes the one that read most.
void decodeflux(Gather& g, uint32_t cyl, uint32_t head, const std::vector<uint32_t>& flux,
                double tickns, unsigned& rate);

/// One track's flux, as decodeflux() takes it.
struct FluxTrack {
  uint32_t cyl = 0, head = 0;
  std::vector<uint32_t> flux;
  double tickns = 0;
  /// The container's own bytes, and what makes flux of them on the
  /// decoding thread (when set).
  std::vector<uint8_t> raw;
  void (*parse)(FluxTrack&) = nullptr;
};

/// Collects tracks of flux and decodes them a batch at a time as jobs,
/// their sectors added to the Gather in the order the tracks came.
class FluxBatch {
 public:
  FluxBatch(Gather& g, const Jobs& jobs) : g_(g), jobs_(jobs) {}
  ~FluxBatch() { flush(); }
  /// The next track, its flux to be filled in.
  FluxTrack& add();
  /// Decodes the tracks collected.
  void flush();

 private:
  static constexpr size_t kBatch = 16;  // tracks in memory at once
  Gather& g_;
  const Jobs& jobs_;
  std::vector<FluxTrack> tracks_;
  size_t used_ = 0;
  unsigned rate_ = 0;
};

}  // namespace platform
