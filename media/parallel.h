// Independent jobs, the tracks of a capture: they decode apart from each
// other and their sectors are gathered in order afterwards, so the result is
// the same whoever runs them. Media parsing runs them one after another;
// the host hands down a runner that spreads them over threads.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

/// Runs job(0) .. job(n - 1), which share nothing, in any order or at once.
using Jobs = std::function<void(size_t n, const std::function<void(size_t)>& job)>;

/// The jobs one after another on the calling thread.
inline void serial(size_t n, const std::function<void(size_t)>& job) {
  for (size_t i = 0; i < n; ++i) job(i);
}

}  // namespace platform
