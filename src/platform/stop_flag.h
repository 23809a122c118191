#pragma once

#include <atomic>

namespace idr {

// Asked by a long job between its steps, and by a transfer while it waits: true once a stop
// was requested. Set from any thread.
class StopFlag {
 public:
  StopFlag() = default;
  // A flag that also reads as raised once `outer` is: a part of a job (the reads of a batch run)
  // can be stopped on its own while the whole job's stop still reaches it.
  explicit StopFlag(const StopFlag* outer) : outer_(outer) {}
  StopFlag(const StopFlag&) = delete;
  StopFlag& operator=(const StopFlag&) = delete;

  bool requested() const { return requested_.load() || (outer_ && outer_->requested()); }
  void request() { requested_ = true; }
  void reset() { requested_ = false; }

 private:
  std::atomic<bool> requested_{false};
  const StopFlag* outer_ = nullptr;
};

}  // namespace idr
