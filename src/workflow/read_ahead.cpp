/*
 * Worker threads read the card files in list order, run the inner reader on each and store the
 * picture and its reading in a slot by index. read() hands out the first stored reading whose
 * bytes match the request, and otherwise reads the picture directly. consumed_ and a window of
 * twice the worker count bound how far ahead the workers may get, and each time read() advances
 * consumed_ they can continue.
 */
#include "workflow/read_ahead.h"

#include <algorithm>

#include "platform/files.h"

namespace idr {

ReadAheadCardReader::ReadAheadCardReader(CardReader& inner, std::vector<Text> cardPaths,
                                         int workers, const StopFlag& stop)
    : inner_(inner),
      paths_(std::move(cardPaths)),
      stop_(stop),
      window_(static_cast<std::size_t>(std::max(workers, 1)) * 2),
      slots_(paths_.size()) {
  for (int i = 0; i < std::max(workers, 1); ++i) threads_.emplace_back([this] { work(); });
}

ReadAheadCardReader::~ReadAheadCardReader() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void ReadAheadCardReader::work() {
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] {
        // A worker waits while it is a full window ahead of the run; with 2 workers the window is
        // 4, so with consumed_ at 3, slots up to index 6 may be started.
        return closing_ || nextToStart_ >= paths_.size() || nextToStart_ < consumed_ + window_;
      });
      if (closing_ || nextToStart_ >= paths_.size()) return;
      index = nextToStart_++;
    }
    Bytes picture = readWholeFile(paths_[index]);
    CardReading reading = stop_.requested() ? CardReading{} : inner_.read(picture, stop_);
    // A reading made while a stop was requested is marked cancelled, so read() never hands it out
    // and reads that picture itself.
    if (stop_.requested()) reading.failure = ReadFailure::cancelled;
    {
      std::lock_guard lock(mutex_);
      slots_[index].picture = std::move(picture);
      slots_[index].reading = std::move(reading);
    }
    changed_.notify_all();
  }
}

CardReading ReadAheadCardReader::read(const Bytes& picture, const StopFlag& stop) {
  {
    std::unique_lock lock(mutex_);
    // The card the run is at, or one a little further on when it passed over some.
    const std::size_t end = std::min(slots_.size(), consumed_ + window_);
    for (std::size_t i = consumed_; i < end; ++i) {
      changed_.wait(lock, [&] { return slots_[i].reading.has_value(); });
      if (slots_[i].picture == picture && slots_[i].reading->failure != ReadFailure::cancelled) {
        CardReading reading = std::move(*slots_[i].reading);
        // Slots passed over are cleared to free their bytes, and the notify wakes workers held
        // back by the window.
        for (std::size_t k = consumed_; k <= i; ++k) slots_[k] = Slot{};
        consumed_ = i + 1;
        lock.unlock();
        changed_.notify_all();
        return reading;
      }
    }
  }
  return inner_.read(picture, stop);
}

}  // namespace idr
