/*
 * Tests Workflows, which queues dropped pictures and batch runs and recognises them one at a time,
 * against a FakeOcrServer. The Queue fixture points the run options at the fake server, with a
 * copy folder and a data folder in a temporary directory. One read runs at a time and
 * requestsPerSecond is 0, so the server's request log shows the order work was done in.
 * ShownReports records what the workflows show and put on the clipboard.
 */
#include "workflow/workflows.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake_ocr_server.h"
#include "person_tree.h"
#include "shown_reports.h"
#include "temp_dir.h"
#include "workflow/picture_listing.h"

namespace idr::test {
namespace {

const Person kZhang{"张三", "11010519491231002X", "张三"};
const Person kLi{"李四", "110105198001010016", "李四"};
const Person kWang{"王五", "110105198001010032", "王五"};

class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.path() / "root";
    options.service.baseUrl = gbk(server.httpUrl());
    options.copyFolder = textPath(dir.path() / "sur");
    options.parallelReads = 1;  // cards reach the service in the order of the rows
    options.requestsPerSecond = 0;
    options.dataFolder = textPath(dir.path() / "data");
    options.keys = {"K", "S"};
  }

  // The picture bytes each recognition request carried, in the order the service got them.
  std::vector<std::string> recognisedPictures() {
    std::vector<std::string> pictures;
    for (const auto& request : server.requests()) {
      // Only recognition requests are collected; requests on other paths are skipped.
      if (request.path == "/rest/2.0/ocr/v1/idcard") pictures.push_back(request.body);
    }
    return pictures;
  }

  // Rebuilds the body sent for a picture, the URL-encoded base64 of its bytes, so it can be
  // compared with what the server received.
  std::string bodyOf(const fs::path& picture) {
    std::string encoded(
        urlEncode(base64Encode(Bytes(readFile(picture))), Unreserved::keep, PercentBytes::utf8)
            .view());
    return "image=" + encoded + "&id_card_side=front";
  }

  // Polls every 5 ms, with no time limit, until the server has seen count requests.
  void waitForRequests(std::size_t count) {
    while (server.requests().size() < count)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  TempDir dir;
  FakeOcrServer server;
  fs::path root;
  RunOptions options;
  ShownReports shown;
};

TEST_F(Queue, DropsAndBatchRunsAreRecognisedOneAfterAnotherInOrder) {
  server.control("idcard=slow&delay_ms=60");  // long enough for overlapping runs to interleave
  writePerson(root, kZhang);
  writePerson(root, kLi);
  const fs::path dropA = dir.path() / "a" / u8Path(kIdName);
  const fs::path dropB = dir.path() / "b" / u8Path(kIdName);
  writeFile(dropA, jpegPicture(40, 30, "FAKE-ID:" + kWang.number + ":A\n"));
  writeFile(dropB, jpegPicture(40, 30, "FAKE-ID:" + kWang.number + ":B\n"));
  // listedRows gives the batch rows; only the identity-card files among them are recognised.
  const std::vector<Text> rows = listedRows(textPath(root), options.suffix);
  std::vector<fs::path> cards;  // the batch's identity-card rows, top first
  for (const Text& path : rows) {
    const fs::path row = u8Path(utf8(path));
    if (row.filename() == u8Path(kIdName)) cards.push_back(row);
  }
  ASSERT_EQ(cards.size(), 2u);

  Workflows workflows(shown);
  // The first drop, the batch and the second drop are queued in that order, and the server sees
  // them in that order, each finished before the next begins.
  workflows.onPictureDropped({textPath(dropA)}, options);
  std::future<std::optional<BatchSummary>> batch = workflows.onStartClicked(rows, options);
  workflows.onPictureDropped({textPath(dropB), textPath(dropA)}, options);  // two files at once
  ASSERT_TRUE(workflows.waitUntilIdle(std::chrono::seconds(30)));

  const std::optional<BatchSummary> done = batch.get();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->succeeded, 2);
  EXPECT_EQ(recognisedPictures(),
            (std::vector<std::string>{bodyOf(dropA), bodyOf(cards[0]), bodyOf(cards[1]),
                                      bodyOf(dropB), bodyOf(dropA)}));
  // The result shown last comes from the last picture recognised, dropA, whose fake text ends in
  // A.
  const std::string last = kWang.number + "-A\r\n\r\n\r\n\r\n\r\n\r\n";
  EXPECT_EQ(utf8(shown.result()), last);
  EXPECT_EQ(utf8(shown.clipboard()), last);
}

TEST_F(Queue, AStopEndsABatchRunWithinItsReadAndDropsQueuedWork) {
  // A 300 ms reply delay keeps the first read under way when the stop comes.
  server.control("idcard=slow&delay_ms=300");
  for (const Person& person : {kZhang, kLi, kWang}) writePerson(root, person);
  const fs::path dropped = dir.path() / "dropped.jpg";
  writeFile(dropped, jpegPicture(40, 30, "FAKE-ID:" + kWang.number + ":x\n"));
  const std::vector<Text> rows = listedRows(textPath(root), options.suffix);

  BatchSummary summary;
  {
    Workflows workflows(shown);
    std::future<std::optional<BatchSummary>> batch = workflows.onStartClicked(rows, options);
    workflows.onPictureDropped({textPath(dropped)}, options);
    std::future<std::optional<BatchSummary>> queued = workflows.onStartClicked(rows, options);
    waitForRequests(2);  // the first person's recognition request is under way
    // The stop ends the running batch and drops the queued drop and the second batch.
    workflows.requestStop();
    summary = batch.get().value_or(BatchSummary{});
    // The run still queued was dropped: its result says so, without an exception.
    EXPECT_EQ(queued.get(), std::nullopt);
  }
  EXPECT_TRUE(summary.stopped);
  EXPECT_EQ(summary.persons, 3);
  // The read under way is ended, not waited for: nobody is renamed, everybody is reported.
  EXPECT_EQ(summary.succeeded, 0);
  EXPECT_EQ(summary.notAttempted, 3);
  // The server sees no request after the two awaited before the stop.
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_FALSE(shown.clipboardWasSet());
}

}  // namespace
}  // namespace idr::test
