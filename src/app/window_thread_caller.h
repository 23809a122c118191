#pragma once

#include <QObject>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace idr {

// Runs a piece of code on the window's thread and waits for it: directly when called on that
// thread, as a queued call otherwise. The caller blocks until the window's thread has run it.
//
// Unlike a plain blocking queued connection, a waiting worker is released by shutDown(), so the
// window's thread may wait for workers while tearing the window down without a deadlock. After
// shutDown() nothing more runs on the window's thread and every call gives a default value.
class WindowThreadCaller {
 public:
  explicit WindowThreadCaller(QObject* context) : context_(context) {}
  WindowThreadCaller(const WindowThreadCaller&) = delete;
  WindowThreadCaller& operator=(const WindowThreadCaller&) = delete;

  template <class Function>
  std::invoke_result_t<Function> call(Function function) {
    using Result = std::invoke_result_t<Function>;
    if (QThread::currentThread() == context_->thread()) {
      if (isShutDown()) return Result();
      return function();
    }
    auto state = std::make_shared<CallState<Result>>();
    {
      std::lock_guard lock(mutex_);
      if (shutDown_) return Result();
      QMetaObject::invokeMethod(
          context_,
          [this, state, function = std::move(function)]() mutable {
            // On the window's thread, as is shutDown(): once it has run, the waiter is gone
            // and its arguments may be too, so nothing runs.
            if (isShutDown()) return;
            if constexpr (std::is_void_v<Result>) {
              function();
            } else {
              state->result = function();
            }
            std::lock_guard done(mutex_);
            state->done = true;
            finished_.notify_all();
          },
          Qt::QueuedConnection);
    }
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return state->done || shutDown_; });
    if constexpr (!std::is_void_v<Result>) {
      if (!state->done) return Result();
      return std::move(state->result);
    }
  }

  // Called on the window's thread before it waits for workers or destroys the controls.
  void shutDown() {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    finished_.notify_all();
  }

  bool isShutDown() const {
    std::lock_guard lock(mutex_);
    return shutDown_;
  }

 private:
  struct NoResult {};
  template <class Result>
  struct CallState {
    std::conditional_t<std::is_void_v<Result>, NoResult, Result> result{};
    bool done = false;
  };

  QObject* context_;
  mutable std::mutex mutex_;
  std::condition_variable finished_;
  bool shutDown_ = false;
};

}  // namespace idr
