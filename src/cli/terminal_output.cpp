#include "cli/terminal_output.h"

#include <unistd.h>
#include <string>

#include "text/encodings.h"

namespace idr::cli {

Text fromArgument(const std::string& utf8) {
  return textFromUtf8(utf8);
}

std::string toUtf8(const Text& text) {
  return std::move(textToUtf8(text)).str();
}

void write(std::FILE* stream, std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
  std::fflush(stream);
}

ProgressBar::ProgressBar() : enabled_(isatty(STDERR_FILENO) == 1) {
}

ProgressBar::~ProgressBar() {
  if (enabled_ && drawn_) write(stderr, "\n");
}

void ProgressBar::show(int done, int total) {
  done_ = done;
  total_ = total;
  if (!enabled_ || total <= 0) return;
  constexpr int kWidth = 40;
  const int filled = done >= total ? kWidth : done * kWidth / total;
  std::string line = "\r[";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kWidth - filled), ' ');
  line += "] " + std::to_string(done) + "/" + std::to_string(total);
  write(stderr, line);
  drawn_ = true;
}

void ProgressBar::clear() {
  if (!enabled_ || !drawn_) return;
  write(stderr, "\r\x1b[2K");
  drawn_ = false;
}

}  // namespace idr::cli
