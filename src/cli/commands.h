#pragma once

#include <optional>
#include <string>

namespace idr::cli {

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct ServiceOptions {
  std::string serviceUrl = "https://aip.baidubce.com";
  std::string caFile;
};

struct ListCommand {
  std::string folder;
  int suffixIndex = 0;
};

struct BatchCommand {
  std::string folder;
  std::string apiKey;
  std::string secretKey;
  int suffixIndex = 0;
  std::optional<std::string> idKeyword;  // the window's initial text when not given
  std::optional<std::string> portraitKeyword;
  std::optional<std::string> separator;
  bool nameFirst = false;
  std::string surDir;  // empty: the folder "sur" beside the program
  bool dryRun = false;
  ServiceOptions service;
};

struct RecognizeCommand {
  std::string file;
  std::string apiKey;  // both empty: the built-in pair
  std::string secretKey;
  ServiceOptions service;
};

int runList(const ListCommand& command);
int runBatch(const BatchCommand& command);
int runRecognize(const RecognizeCommand& command);

}  // namespace idr::cli
