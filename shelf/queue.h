// A bounded queue between threads: put waits while it is full, take while it
// is empty; after close(), take drains what is left and then says so.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace shelf {

template <typename T>
class Queue {
 public:
  explicit Queue(size_t room) : room_(room) {}
  void put(T v) {
    std::unique_lock lock(mu_);
    notfull_.wait(lock, [&] { return items_.size() < room_; });
    items_.push_back(std::move(v));
    notempty_.notify_one();
  }
  /// None once the queue is closed and empty.
  std::optional<T> take() {
    std::unique_lock lock(mu_);
    notempty_.wait(lock, [&] { return !items_.empty() || closed_; });
    if (items_.empty()) return std::nullopt;
    T v = std::move(items_.front());
    items_.pop_front();
    notfull_.notify_one();
    return v;
  }
  void close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    notempty_.notify_all();
  }

 private:
  size_t room_;
  std::mutex mu_;
  std::condition_variable notfull_, notempty_;
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace shelf
