// The jobs of a capture's decoding on a few threads.
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "host/host.h"

namespace platform {

namespace {

constexpr unsigned kMaxThreads = 4;  // a fair share of a shared machine

}  // namespace

void hostjobs(size_t n, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  std::mutex m;
  std::exception_ptr failed;
  // A job that throws (out of memory) stops the rest; the caller hears of it
  // once every thread has ended, as it would with the jobs run serially.
  auto work = [&] {
    for (size_t i; (i = next++) < n;) {
      try {
        job(i);
      } catch (...) {
        std::lock_guard<std::mutex> hold(m);
        if (!failed) failed = std::current_exception();
        next = n;
      }
    }
  };
  unsigned want = unsigned(
      std::min<size_t>({kMaxThreads, std::max(1u, std::thread::hardware_concurrency()), n}));
  std::vector<std::thread> pool;
  pool.reserve(want);
  for (unsigned t = 1; t < want; ++t) {
    try {
      pool.emplace_back(work);
    } catch (...) {
      break;  // fewer threads, the same work
    }
  }
  work();
  for (std::thread& t : pool) t.join();
  if (failed) std::rethrow_exception(failed);
}

}  // namespace platform
