#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/stop_flag.h"

namespace idr {

// Runs `count` reads on up to `jobs` threads, in index order of starting, and hands their
// results out strictly in index order: the caller acts on result 0, then 1, ..., exactly as a
// loop doing one read after another would, while later reads are already under way. Reads run
// at most `jobs + 2` ahead of the results taken, which bounds what waits in memory. `stop` is
// given to every read; once it is raised no further read starts.
template <class Result>
class OrderedReads {
 public:
  using Read = std::function<Result(std::size_t index, const StopFlag& stop)>;

  OrderedReads(std::size_t count, int jobs, Read read, const StopFlag& stop)
      : read_(std::move(read)), stop_(stop), results_(count), ahead_(std::max(jobs, 1) + 2) {
    const std::size_t threads = std::min<std::size_t>(std::max(jobs, 1), count);
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
  }

  // Waits for the reads under way (a raised stop makes them short) and starts no others.
  ~OrderedReads() {
    {
      std::lock_guard guard(lock_);
      ending_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  OrderedReads(const OrderedReads&) = delete;
  OrderedReads& operator=(const OrderedReads&) = delete;

  // The result of read `index`, waiting for it; indexes are taken in order, each once.
  Result take(std::size_t index) {
    std::unique_lock guard(lock_);
    taken_ = index;
    changed_.notify_all();
    changed_.wait(guard, [&] { return results_[index].has_value(); });
    Result result = std::move(*results_[index]);
    results_[index].reset();
    taken_ = index + 1;
    changed_.notify_all();
    return result;
  }

 private:
  void work() {
    std::unique_lock guard(lock_);
    for (;;) {
      changed_.wait(guard, [&] {
        return ending_ || stop_.requested() || next_ >= results_.size() || next_ < taken_ + ahead_;
      });
      if (ending_ || stop_.requested() || next_ >= results_.size()) break;
      const std::size_t index = next_++;
      guard.unlock();
      Result result = read_(index, stop_);
      guard.lock();
      results_[index] = std::move(result);
      changed_.notify_all();
    }
    // Reads that will never start still get a result, so take() never waits for them.
    if (ending_ || stop_.requested()) {
      while (next_ < results_.size()) {
        const std::size_t index = next_++;
        guard.unlock();
        Result result = read_(index, stop_);
        guard.lock();
        results_[index] = std::move(result);
      }
      changed_.notify_all();
    }
  }

  Read read_;
  const StopFlag& stop_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::optional<Result>> results_;
  std::size_t next_ = 0;   // the next read to start
  std::size_t taken_ = 0;  // results handed out so far
  std::size_t ahead_;
  bool ending_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace idr
