#pragma once

#include <future>
#include <optional>
#include <utility>

namespace idr {

// The promise of a queued task's result that is always kept: when the task is dropped before it
// runs (a stop empties the queue), its destruction delivers "nothing" instead of leaving the
// waiting side with a broken promise, which would reach it as an exception.
template <class Result>
class DeliveredResult {
 public:
  DeliveredResult() = default;
  DeliveredResult(const DeliveredResult&) = delete;
  DeliveredResult& operator=(const DeliveredResult&) = delete;
  ~DeliveredResult() {
    if (!delivered_) promise_.set_value(std::nullopt);
  }

  std::future<std::optional<Result>> future() { return promise_.get_future(); }

  void deliver(Result result) {
    promise_.set_value(std::move(result));
    delivered_ = true;
  }

 private:
  std::promise<std::optional<Result>> promise_;
  bool delivered_ = false;
};

}  // namespace idr
