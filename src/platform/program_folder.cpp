#include "platform/program_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/native_path.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/wide_path_win.h"
#endif

namespace idr {

namespace {

std::filesystem::path programFile() {
#ifdef _WIN32
  wchar_t buffer[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
  return std::filesystem::path(std::wstring(buffer, n));
#else
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
#endif
}

// The folder as a UTF-8 native path (path::string() would give the ANSI code page on Windows).
std::string nativeFolderOf(const std::filesystem::path& file) {
  const std::u8string folder = file.parent_path().u8string();
  return std::string(folder.begin(), folder.end());
}

Text workOutProgramFolder() {
  // A folder whose name is no text is left unknown rather than mistaken for another one.
  Text text = textFromNativeName(nativeFolderOf(programFile())).value_or(Text());
  // A program in a root folder keeps its root without a trailing separator ("" for "/").
  while (text.length() > 0 &&
         text.byteAt(text.length()) == static_cast<unsigned char>(kPathSeparator))
    text = text.left(text.length() - 1);
  return text;
}

}  // namespace

Text programFolder() {
  static const Text folder = workOutProgramFolder();
  return folder;
}

bool enterProgramFolder() {
  const Text folder = programFolder();
#ifdef _WIN32
  // "C:" alone would mean the current folder of drive C, not its root.
  const bool driveOnly = folder.length() > 0 && folder.byteAt(folder.length()) == ':';
  return SetCurrentDirectoryW(
             widePath(driveOnly ? folder + pathSeparatorText() : folder).c_str()) != 0;
#else
  std::error_code error;
  std::filesystem::current_path(
      std::filesystem::path(folder.empty() ? std::string(1, kPathSeparator) : nativePath(folder)),
      error);
  return !error;
#endif
}

}  // namespace idr
