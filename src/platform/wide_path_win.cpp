#include "platform/wide_path_win.h"

#include <windows.h>

#include "text/encodings.h"

namespace idr {

namespace {

// Below the limit of CreateDirectoryW (MAX_PATH less room for an 8.3 name), so that folders
// and files switch to the long form at the same length.
constexpr std::size_t kLongPathFrom = 248;

bool hasLongPrefix(const std::wstring& path) {
  return path.rfind(L"\\\\?\\", 0) == 0;
}

std::wstring withLongPrefix(std::wstring path) {
  if (path.size() < kLongPathFrom || hasLongPrefix(path)) return path;
  // "\\?\" paths are taken literally: make the path absolute, with "\" only and no "." or "..".
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
  return L"\\\\?\\" + full;
}

}  // namespace

std::wstring widePath(const Text& path) {
  const Bytes utf16 = textToUtf16(path);  // little-endian units with a terminating zero
  std::wstring wide;
  const std::size_t units = utf16.size() / 2;
  wide.reserve(units);
  for (std::size_t i = 0; i + 1 < units; ++i)
    wide.push_back(static_cast<wchar_t>(utf16.bytes()[2 * i] | (utf16.bytes()[2 * i + 1] << 8)));
  return withLongPrefix(std::move(wide));
}

std::wstring widePathFromUtf8(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0)
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
  return withLongPrefix(std::move(wide));
}

std::string utf8FromWide(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), bytes,
                        nullptr, nullptr);
  return utf8;
}

}  // namespace idr
