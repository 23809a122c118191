#include "workflow/read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "person_tree.h"
#include "temp_dir.h"

namespace idr::test {
namespace {

// Answers with the picture's own bytes as the number and counts what it was asked.
class EchoReader : public CardReader {
 public:
  CardReading read(const Bytes& picture, const StopFlag&) override {
    std::lock_guard lock(mutex_);
    asked.push_back(picture.str());
    CardReading reading;
    reading.number = Text(picture.str());
    return reading;
  }
  std::vector<std::string> asked;

 private:
  std::mutex mutex_;
};

class ReadAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 7; ++i) {
      const fs::path path = dir.path() / ("card" + std::to_string(i));
      writeFile(path, "card " + std::to_string(i));
      paths.push_back(Text(path.string()));
    }
  }
  Bytes picture(int i) { return Bytes("card " + std::to_string(i)); }

  TempDir dir;
  std::vector<Text> paths;
  EchoReader inner;
  StopFlag stop;
};

TEST_F(ReadAhead, EachAnswerIsTheReadingOfTheBytesAskedAbout) {
  {
    ReadAheadCardReader reader(inner, paths, 2, stop);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(reader.read(picture(i), stop).number, Text("card " + std::to_string(i)));
    }
  }
  EXPECT_EQ(inner.asked.size(), 7u);  // every card read once, ahead of the run
}

TEST_F(ReadAhead, APictureThatChangedOrWasPassedOverIsStillRightlyRead) {
  ReadAheadCardReader reader(inner, paths, 2, stop);
  EXPECT_EQ(reader.read(picture(0), stop).number, Text("card 0"));
  // The run passes over card 1 (its picture could not be opened) and goes on with card 2.
  EXPECT_EQ(reader.read(picture(2), stop).number, Text("card 2"));
  // Card 3 changed after it was read ahead: the bytes the run holds are read.
  EXPECT_EQ(reader.read(Bytes(std::string("card 3, new")), stop).number, Text("card 3, new"));
  EXPECT_EQ(reader.read(picture(4), stop).number, Text("card 4"));
  // A picture that is not among the cards at all.
  EXPECT_EQ(reader.read(Bytes(std::string("elsewhere")), stop).number, Text("elsewhere"));
}

TEST_F(ReadAhead, EndsWithoutWaitingForCardsNobodyAskedFor) {
  ReadAheadCardReader reader(inner, paths, 2, stop);
  EXPECT_EQ(reader.read(picture(0), stop).number, Text("card 0"));
  // Leaving the scope joins the workers; at most a window's worth was read.
}

}  // namespace
}  // namespace idr::test
