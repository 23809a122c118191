#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_ocr_server.h"
#include "headless_controls.h"
#include "person_tree.h"
#include "temp_dir.h"
#include "workflow/workflows.h"

namespace idr::test {
namespace {

const Person kZhang{"张三", "11010519491231002X", "张三"};
const Person kLi{"李四", "110105198001010016", "李四"};
const Person kWang{"王五", "110105198001010032", "王五"};

TEST(HeadlessControls, StartInTheWindowsInitialState) {
  HeadlessControls controls;
  EXPECT_EQ(controls.suffixIndex(), 0);
  EXPECT_TRUE(controls.isRadioSelected(Radio::idFirst));
  EXPECT_FALSE(controls.isRadioSelected(Radio::nameFirst));
  EXPECT_EQ(utf8(controls.editText(EditBox::separator)), "-");
  EXPECT_EQ(utf8(controls.editText(EditBox::idKeyword)), "身份证正面");
  EXPECT_EQ(utf8(controls.editText(EditBox::portraitKeyword)), "人脸");
  EXPECT_EQ(utf8(controls.labelCaption(Label::status)), "等待识别   此处支持直接拖拽单证件照识别");
  EXPECT_TRUE(controls.isLabelVisible(Label::status));
  for (EditBox box : {EditBox::result, EditBox::log, EditBox::apiKey, EditBox::secretKey})
    EXPECT_TRUE(controls.editText(box).empty());
  EXPECT_EQ(controls.pictureCount(), 0);
  EXPECT_TRUE(controls.pictureAt(0).empty());
}

class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.path() / "root";
    options.service.baseUrl = gbk(server.httpUrl());
    options.copyFolder = textPath(dir.path() / "sur");
    options.parallelReads = 1;  // cards reach the service in the order of the rows
    options.requestsPerSecond = 0;
    options.dataFolder = textPath(dir.path() / "data");
    controls.setEditText(EditBox::apiKey, "K");
    controls.setEditText(EditBox::secretKey, "S");
  }

  // The picture bytes each recognition request carried, in the order the service got them.
  std::vector<std::string> recognisedPictures() {
    std::vector<std::string> pictures;
    for (const auto& request : server.requests()) {
      if (request.path == "/rest/2.0/ocr/v1/idcard") pictures.push_back(request.body);
    }
    return pictures;
  }

  std::string bodyOf(const fs::path& picture) {
    std::string encoded(
        urlEncode(base64Encode(Bytes(readFile(picture))), Unreserved::keep, PercentBytes::utf8)
            .view());
    return "image=" + encoded + "&id_card_side=front";
  }

  void waitForRequests(std::size_t count) {
    while (server.requests().size() < count)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  TempDir dir;
  FakeOcrServer server;
  fs::path root;
  RunOptions options;
  HeadlessControls controls;
};

TEST_F(Queue, DropsAndBatchRunsAreRecognisedOneAfterAnotherInOrder) {
  server.control("idcard=slow&delay_ms=60");  // long enough for overlapping runs to interleave
  writePerson(root, kZhang);
  writePerson(root, kLi);
  const fs::path dropA = dir.path() / "a" / kIdName;
  const fs::path dropB = dir.path() / "b" / kIdName;
  writeFile(dropA, jpegPicture(40, 30, "FAKE-ID:" + kWang.number + ":A\n"));
  writeFile(dropB, jpegPicture(40, 30, "FAKE-ID:" + kWang.number + ":B\n"));
  listPictureFolder(controls, textPath(root));
  std::vector<fs::path> cards;  // the batch's identity-card rows, top first
  for (int i = 0; i < controls.pictureCount(); ++i) {
    const fs::path row = utf8(controls.pictureAt(i));
    if (row.filename() == kIdName) cards.push_back(row);
  }
  ASSERT_EQ(cards.size(), 2u);

  Workflows workflows(controls, options);
  workflows.onPictureDropped({textPath(dropA)});
  std::future<BatchSummary> batch = workflows.onStartClicked();
  workflows.onPictureDropped({textPath(dropB), textPath(dropA)});  // two files at once
  ASSERT_TRUE(workflows.waitUntilIdle(std::chrono::seconds(30)));

  EXPECT_EQ(batch.get().succeeded, 2);
  EXPECT_EQ(recognisedPictures(),
            (std::vector<std::string>{bodyOf(dropA), bodyOf(cards[0]), bodyOf(cards[1]),
                                      bodyOf(dropB), bodyOf(dropA)}));
  const std::string last = kWang.number + "-A\r\n\r\n\r\n\r\n\r\n\r\n";
  EXPECT_EQ(utf8(controls.editText(EditBox::result)), last);
  EXPECT_EQ(utf8(controls.clipboardText()), last);
}

TEST_F(Queue, ABatchRunWorksOnTheRowsAsTheyWereWhenItWasStarted) {
  server.control("idcard=slow&delay_ms=200");
  writePerson(root, kZhang);
  const fs::path lateFolder = dir.path() / "late";
  writePerson(lateFolder, kLi);
  const fs::path busy = dir.path() / "busy.jpg";
  writeFile(busy, jpegPicture(40, 30, "FAKE-ID:" + kWang.number + ":busy\n"));
  listPictureFolder(controls, textPath(root));

  Workflows workflows(controls, options);
  workflows.onPictureDropped({textPath(busy)});  // keeps the worker busy while rows change
  std::future<BatchSummary> batch = workflows.onStartClicked();
  listPictureFolder(controls, textPath(lateFolder));
  const BatchSummary summary = batch.get();
  EXPECT_EQ(summary.persons, 1);
  EXPECT_EQ(utf8(controls.editText(EditBox::log)), kZhang.result() + " 处理成功\r\n");
  EXPECT_TRUE(fs::exists(lateFolder / kLi.folder / kPortraitName));
}

TEST_F(Queue, AStopEndsABatchRunWithinItsReadAndDropsQueuedWork) {
  server.control("idcard=slow&delay_ms=300");
  for (const Person& person : {kZhang, kLi, kWang}) writePerson(root, person);
  const fs::path dropped = dir.path() / "dropped.jpg";
  writeFile(dropped, jpegPicture(40, 30, "FAKE-ID:" + kWang.number + ":x\n"));
  listPictureFolder(controls, textPath(root));

  BatchSummary summary;
  {
    Workflows workflows(controls, options);
    std::future<BatchSummary> batch = workflows.onStartClicked();
    workflows.onPictureDropped({textPath(dropped)});
    waitForRequests(2);  // the first person's recognition request is under way
    workflows.requestStop();
    summary = batch.get();
  }
  EXPECT_TRUE(summary.stopped);
  EXPECT_EQ(summary.persons, 3);
  // The read under way is ended, not waited for: nobody is renamed, everybody is reported.
  EXPECT_EQ(summary.succeeded, 0);
  EXPECT_EQ(summary.notAttempted, 3);
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_FALSE(controls.clipboardWasSet());
}

}  // namespace
}  // namespace idr::test
