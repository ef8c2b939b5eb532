// Independent jobs on a few threads: the tracks of a capture decode apart
// from each other, and their sectors are gathered in order afterwards, so
// the result is the same as one thread's.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

/// The most threads a capture is decoded on.
constexpr unsigned kMaxThreads = 4;

/// job(0) .. job(n - 1), on up to kMaxThreads threads; the jobs share nothing.
template <class Job>
void parallel(size_t n, const Job& job) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < n;) job(i);
  };
  unsigned want =
      std::min<size_t>({kMaxThreads, std::max(1u, std::thread::hardware_concurrency()), n});
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < want; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads, the same work
    }
  }
  work();
  for (std::thread& t : pool) t.join();
}

}  // namespace platform
