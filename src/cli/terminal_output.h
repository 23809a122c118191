#pragma once

#include <cstdio>
#include <string_view>

#include "text/text.h"

namespace idr::cli {

// Command-line texts are UTF-8; the system's texts are GB 18030.
Text fromArgument(const std::string& utf8);
std::string toUtf8(const Text& text);

// Writes UTF-8 bytes to a stream as they come.
void write(std::FILE* stream, std::string_view utf8);

// A one-line bar on stderr, redrawn in place; silent when stderr is not a terminal.
class ProgressBar {
 public:
  ProgressBar();
  ~ProgressBar();  // finishes the line
  void show(int done, int total);
  // Clears the bar so a line printed on the same terminal is not mixed with it.
  void clear();

 private:
  bool enabled_;
  bool drawn_ = false;
  int done_ = 0;
  int total_ = 0;
};

}  // namespace idr::cli
