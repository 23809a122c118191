#pragma once

// A batch run over person folders in a test's own folder, against the stand-in service, with the
// log lines collected as the log box would hold them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_ocr_server.h"
#include "person_tree.h"
#include "recognition/cloud/cloud_card_reader.h"
#include "temp_dir.h"
#include "workflow/batch_renaming.h"
#include "workflow/picture_listing.h"

namespace idr::test {

class BatchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.path() / u8Path("人员");
    sur = dir.path() / "sur";
    options.service.baseUrl = gbk(server.httpUrl());
    options.copyFolder = textPath(sur);
    options.keys = {"K", "S"};
    options.dataFolder = textPath(dir.path() / "data");
    options.requestsPerSecond = 0;  // the stand-in has no limit unless a test gives it one
  }

  // Collects the log lines as the log box would hold them, and one by one.
  struct LogRecorder : RunObserver {
    void logLine(const Text& line) override {
      text += utf8(line) + "\r\n";
      lines.push_back(utf8(line));
    }
    std::string text;
    std::vector<std::string> lines;
  };

  // Lists the tree and runs over the rows, as they would stand in the window's list, with a
  // reader paced as `options` say.
  BatchSummary run(LogRecorder& into) {
    options.unopenedFolders.clear();
    rows = listedRows(textPath(root), options.suffix, nullptr, nullptr, &options.unopenedFolders);
    options.listedFolder = textPath(root);
    CloudCardReader reader(options.service, options.keys, std::make_shared<TokenCache>(),
                           options.requestsPerSecond, retries);
    return runBatchRenaming(rows, options, reader, into, stop);
  }
  BatchSummary run() { return run(recorder); }

  std::string log() { return recorder.text; }

  // What a person's line ends with: the folder under the listed one.
  static std::string inFolder(const std::string& folder) { return "（文件夹：" + folder + "）"; }

  TempDir dir;
  FakeOcrServer server;
  fs::path root;
  fs::path sur;
  RunOptions options;
  RetryPolicy retries;
  LogRecorder recorder;
  StopFlag stop;
  std::vector<Text> rows;
};

}  // namespace idr::test
