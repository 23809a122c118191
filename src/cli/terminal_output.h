#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace idr::cli {

// Command-line texts are UTF-8; the system's texts are GB 18030.
Text fromArgument(const std::string& utf8);
std::string toUtf8(const Text& text);

// An argument that names a file or folder: converted exactly, or nothing when it is not UTF-8
// (a "?" in its place could name another file).
std::optional<Text> pathArgument(const std::string& utf8);

// Whether the CR LF pairs that end the lines of a result stay as they are.
enum class LineEnds { escape, keepCrLf };

// A text made safe to print: control characters (C0, DEL and C1), which could move the cursor,
// clear the screen or fake a line of their own, are shown as \xNN; format characters (bidi
// overrides, zero-width characters), which could turn the text round, as \uNNNN.
std::string shown(const Text& text, LineEnds lineEnds = LineEnds::escape);

// The program's arguments as UTF-8, without the program name and last first (the order
// CLI::App::parse takes). Windows hands main() the ANSI code page, which may not hold a Chinese
// name: there they come from the UTF-16 command line.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Makes a Windows console show UTF-8 output and the bar's control sequences; nothing elsewhere.
void prepareTerminal();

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
