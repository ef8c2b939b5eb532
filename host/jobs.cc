// The jobs of a capture's decoding on a few threads.
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "host/host.h"

namespace platform {

namespace {

constexpr unsigned kMaxThreads = 4;  // a fair share of a shared machine

}  // namespace

void hostjobs(size_t n, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < n;) job(i);
  };
  unsigned want = unsigned(
      std::min<size_t>({kMaxThreads, std::max(1u, std::thread::hardware_concurrency()), n}));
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
