#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/stop_flag.h"
#include "recognition/card_reader.h"
#include "text/text.h"

namespace idr {

// Reads the cards of a batch run ahead on worker threads, so that a run that handles one person
// at a time still keeps every core busy with an engine that works on this machine. The run asks
// for the cards in the order given; each answer is the reading of exactly the bytes it passes
// (a picture that differs from the one read ahead, or is not among them, is read there and
// then). Nothing is renamed here: the run stays in charge of every file.
class ReadAheadCardReader : public CardReader {
 public:
  ReadAheadCardReader(CardReader& inner, std::vector<Text> cardPaths, int workers,
                      const StopFlag& stop);
  ~ReadAheadCardReader() override;
  ReadAheadCardReader(const ReadAheadCardReader&) = delete;
  ReadAheadCardReader& operator=(const ReadAheadCardReader&) = delete;

  CardReading read(const Bytes& picture, const StopFlag& stop) override;

 private:
  struct Slot {
    Bytes picture;
    std::optional<CardReading> reading;  // set once the worker is done
  };
  void work();

  CardReader& inner_;
  const std::vector<Text> paths_;
  const StopFlag& stop_;
  const std::size_t window_;  // cards read ahead of the run at most
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t nextToStart_ = 0;
  std::size_t consumed_ = 0;  // every slot before this one was handed out or passed over
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace idr
