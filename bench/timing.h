// The benchmarks' clock: the median of a number of timed rounds.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

/// Seconds op takes, the median of rounds runs; setup runs before each, untimed.
inline double seconds(const std::function<void()>& setup, const std::function<void()>& op,
                      int rounds) {
  std::vector<double> t;
  for (int i = 0; i < rounds; i++) {
    setup();
    auto a = std::chrono::steady_clock::now();
    op();
    auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double>(b - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}
