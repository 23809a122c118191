#pragma once

#include <functional>
#include <future>
#include <optional>
#include <utility>

namespace idr {

// Told a queued task's result (or nothing) on the thread that ends the task: a listener that
// needs it elsewhere carries it over itself.
template <class Result>
using ResultListener = std::function<void(const std::optional<Result>&)>;

// The promise of a queued task's result that is always kept: when the task is dropped before it
// runs (a stop empties the queue), its destruction delivers "nothing" instead of leaving the
// waiting side with a broken promise, which would reach it as an exception. `then`, when given,
// is told the same once the future holds it, so the end of a task is known without waiting.
template <class Result>
class DeliveredResult {
 public:
  explicit DeliveredResult(ResultListener<Result> then = {}) : then_(std::move(then)) {}
  DeliveredResult(const DeliveredResult&) = delete;
  DeliveredResult& operator=(const DeliveredResult&) = delete;
  ~DeliveredResult() {
    if (!delivered_) settle(std::nullopt);
  }

  std::future<std::optional<Result>> future() { return promise_.get_future(); }

  void deliver(Result result) {
    delivered_ = true;
    settle(std::optional<Result>(std::move(result)));
  }

 private:
  void settle(const std::optional<Result>& result) {
    promise_.set_value(result);
    if (then_) then_(result);
  }

  std::promise<std::optional<Result>> promise_;
  ResultListener<Result> then_;
  bool delivered_ = false;
};

}  // namespace idr
