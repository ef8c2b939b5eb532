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

namespace platform {

class Pll {
 public:
  /// cell: the nominal cell, in the intervals' ticks.
  explicit Pll(double cell);
  /// The cells of one interval of ticks appended to out.
  void feed(uint32_t ticks, Cells& out) {
    t_ += float(ticks);
    if (t_ < half_) return;  // too close to the last transition: one with it
    float k = float(int64_t(t_ * inv_ + 0.5f));
    float phase = t_ - k * clock_;
    if (k > kRun) {
      clock_ = centre_, inv_ = 1.0f / centre_;
      phase = 0;
      k = kRun + 1;
    } else {
      clock_ += phase * kPeriod;
      clock_ = clock_ < low_ ? low_ : clock_ > high_ ? high_ : clock_;
      inv_ = 1.0f / clock_;
    }
    half_ = clock_ * 0.5f;
    t_ = phase * (1.0f - kPhase);
    out.pulse(size_t(k) - 1);
  }

 private:
  static constexpr float kRun = 16;        // cells without flux that lose the lock
  static constexpr float kPeriod = 0.05f;  // of the phase error taken into the period
  static constexpr float kPhase = 0.6f;    // of the phase error corrected at once
  float centre_, clock_, inv_, low_, high_, half_, t_ = 0;
};

/// Data rates a PC controller reads at, in kbit/s.
constexpr unsigned kRates[] = {250, 300, 500, 1000};

/// Every revolution of one track's flux (intervals in ticks of tickns
/// nanoseconds, revolutions back to back) decoded into g. rate is the data
/// rate the tracks before were read at, 0 at first; when it is 0 or loses a
/// sector, every rate is tried and rate becomes the one that read most.
void decodeflux(Gather& g, uint32_t cyl, uint32_t head, const std::vector<uint32_t>& flux,
                double tickns, unsigned& rate);

}  // namespace platform
