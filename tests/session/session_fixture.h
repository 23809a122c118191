#pragma once

// A session driven as a view would drive it, without a window: the calls it posts to its thread
// wait in a queue the test drains, so every state between two reports can be looked at.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "marker_reading.h"
#include "person_tree.h"
#include "session/session.h"
#include "temp_dir.h"
#include "utf8_text.h"

namespace idr::test {

// The session's thread: posted calls wait here until the test runs them.
class PostedCalls {
 public:
  SessionPoster poster() {
    return [this](std::function<void()> call) {
      {
        const std::lock_guard guard(lock_);
        calls_.push_back(std::move(call));
      }
      posted_.notify_all();
    };
  }

  // Runs the posted calls, in order, until `done` holds; false when it has not within 15 s.
  bool runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done()) {
      std::function<void()> call;
      {
        std::unique_lock guard(lock_);
        if (!posted_.wait_until(guard, deadline, [this] { return !calls_.empty(); })) return false;
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      call();
    }
    return true;
  }

 private:
  std::mutex lock_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> calls_;
};

// Reads the identity the test pictures carry (markerReading). While `held` is set, a read waits
// for it to be let go or for the stop.
class MarkerReader final : public CardReader {
 public:
  explicit MarkerReader(std::atomic<bool>& held) : held_(held) {}
  CardReading read(const Bytes& picture, const StopFlag& stop) override {
    while (held_ && !stop.requested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (stop.requested()) {
      CardReading reading;
      reading.failure = ReadFailure::cancelled;
      return reading;
    }
    return markerReading(picture);
  }

 private:
  std::atomic<bool>& held_;
};

// What the view would have been told.
struct ToldView final : SessionObserver {
  struct Line {
    std::string text;  // UTF-8
    LogKind kind;
  };
  void logLine(const Text& line, LogKind kind, LogRecord) override {
    lines.push_back({utf8(line), kind});
  }
  void clipboardSet(const Text& text) override { clipboard.push_back(utf8(text)); }
  void closed() override { closedTold = true; }

  int linesHolding(const std::string& words) const {
    int count = 0;
    for (const Line& line : lines) count += line.text.find(words) != std::string::npos ? 1 : 0;
    return count;
  }

  std::vector<Line> lines;
  std::vector<std::string> clipboard;  // each text given, "" for emptied
  bool closedTold = false;
};

inline const Person kZhang{"张三", "11010519491231002X", "张三"};
inline const Person kLi{"李四", "110105194912310038", "李四"};
inline const Person kWang{"王五", "110105198001010016", "王五"};

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    options.copyFolder = textPath(dir.path() / "sur");
    options.dataFolder = textPath(dir.path() / "data");
    open();
  }

  // A session anew on the same folders, as at the next start of the program.
  void open(std::map<CardEngine, CardReaderFactory> engines = {}) {
    session.reset();
    if (engines.empty()) {
      engines[CardEngine::cloud] = makeCardReader;
      engines[CardEngine::offline] = [this](const RunOptions&, const std::shared_ptr<TokenCache>&) {
        return std::make_shared<MarkerReader>(held);
      };
    }
    SessionServices services;
    services.post = calls.poster();
    services.engines = std::move(engines);
    session = std::make_unique<Session>(told, std::move(services), options);
  }

  const SessionSnapshot& shown() const { return session->snapshot(); }
  SessionState state() const { return shown().state; }
  bool runUntil(const std::function<bool()>& done) { return calls.runUntil(done); }
  bool runUntilIn(SessionState wanted) {
    return runUntil([&] { return state() == wanted; });
  }
  // Lists `folder` and waits for the listing to end.
  bool list(const fs::path& folder) {
    session->listFolders({textPath(folder)});
    return runUntil([&] { return state() != SessionState::listing; });
  }
  bool previewAndWait() {
    if (!session->preview().accepted) return false;
    return runUntil([&] { return state() != SessionState::previewing; });
  }
  bool applyAndWait() {
    if (!session->apply().accepted) return false;
    return runUntil([&] { return state() != SessionState::applying; });
  }
  std::vector<std::string> rowStatuses() const {
    std::vector<std::string> statuses;
    for (const PlanRow& row : shown().rows) statuses.push_back(utf8(row.status));
    return statuses;
  }

  TempDir dir;
  fs::path root = dir.path() / "root";
  RunOptions options;
  std::atomic<bool> held{false};
  PostedCalls calls;
  ToldView told;
  std::unique_ptr<Session> session;
};

}  // namespace idr::test
