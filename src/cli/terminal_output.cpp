#include "cli/terminal_output.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include <string>

#include "text/encodings.h"
#include "text/format_controls.h"
#include "workflow/captions.h"

namespace idr::cli {

Text fromArgument(const std::string& utf8) {
  return textFromUtf8(utf8);
}

std::string toUtf8(const Text& text) {
  return std::move(textToUtf8(text)).str();
}

std::optional<Text> pathArgument(const std::string& utf8) {
  return utf8ToTextExactly(utf8);
}

std::string shown(const Text& text, LineEnds lineEnds) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Bidi overrides and other invisible format characters could make a line read otherwise.
  const std::string utf8 = formatControlsShownUtf8(toUtf8(text));
  std::string out;
  out.reserve(utf8.size());
  auto escape = [&out](unsigned char b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (lineEnds == LineEnds::keepCrLf && b == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
      out += "\r\n";
      ++i;
    } else if (b < 0x20 || b == 0x7F) {
      escape(b);
    } else if (b == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // U+0080 to U+009F, the C1 controls (CSI among them).
      escape(static_cast<unsigned char>(utf8[++i]));
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = count - 1; wide && i > 0; --i) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    if (length > 0)
      WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8.data(), length, nullptr, nullptr);
    utf8.pop_back();  // the terminating zero
    arguments.push_back(std::move(utf8));
  }
  if (wide) LocalFree(wide);
#else
  for (int i = argc - 1; i > 0; --i) arguments.emplace_back(argv[i]);
#endif
  return arguments;
}

void prepareTerminal() {
#ifdef _WIN32
  SetConsoleOutputCP(CP_UTF8);
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(error, &mode))
    SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#endif
}

void write(std::FILE* stream, std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
  std::fflush(stream);
}

#ifdef _WIN32
ProgressBar::ProgressBar() : enabled_(_isatty(_fileno(stderr)) != 0) {
#else
ProgressBar::ProgressBar() : enabled_(isatty(STDERR_FILENO) == 1) {
#endif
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
  line += "] " + toUtf8(captions::filled(captions::progressCount(),
                                         {Text::fromInteger(done), Text::fromInteger(total)}));
  write(stderr, line);
  drawn_ = true;
}

void ProgressBar::clear() {
  if (!enabled_ || !drawn_) return;
  write(stderr, "\r\x1b[2K");
  drawn_ = false;
}

}  // namespace idr::cli
