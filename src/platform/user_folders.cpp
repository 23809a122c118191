#include "platform/user_folders.h"

#include <cstdlib>
#include <string>

#include "platform/native_path.h"

#ifdef _WIN32
#include "platform/wide_path_win.h"
#endif

namespace idr {

namespace {

#ifdef _WIN32
// An environment variable as UTF-8 (the narrow getenv gives the ANSI code page).
std::string variable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? utf8FromWide(value) : std::string();
}

// "C:\..." or "\\server\share\...": anything else would depend on the current folder.
bool isAbsolute(const std::string& path) {
  const bool drive = path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  return drive || path.starts_with("\\\\");
}

// The XDG variable when it holds an absolute path (as the tests and portable set-ups give it),
// else the user's own folder from Windows (the profile's AppData).
Text userFolder(const wchar_t* xdgVariable, const wchar_t* windowsVariable) {
  std::string base = variable(xdgVariable);
  if (!isAbsolute(base)) base = variable(windowsVariable);
  if (!isAbsolute(base)) return {};
  // The system's own separator throughout, as the paths joined to it will have.
  for (char& c : base)
    if (c == '/') c = '\\';
  while (base.ends_with('\\')) base.pop_back();
  return textFromNativeName(base + "\\idcard-renamer").value_or(Text());
}
#else
// The XDG variable when it holds an absolute path (the specification says to ignore a relative
// one), else the home folder with the fallback below it.
Text xdgFolder(const char* variable, const char* belowHome) {
  std::string base;
  const char* xdg = std::getenv(variable);
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/" + belowHome;
  } else {
    return {};
  }
  const std::optional<Text> text = textFromNativeName(base + "/idcard-renamer");
  return text.value_or(Text());
}
#endif

}  // namespace

Text userDataFolder() {
#ifdef _WIN32
  // The local (not roaming) profile: journals and kept originals stay on this machine.
  return userFolder(L"XDG_DATA_HOME", L"LOCALAPPDATA");
#else
  return xdgFolder("XDG_DATA_HOME", ".local/share");
#endif
}

Text userSettingsFolder() {
#ifdef _WIN32
  return userFolder(L"XDG_CONFIG_HOME", L"APPDATA");
#else
  return xdgFolder("XDG_CONFIG_HOME", ".config");
#endif
}

}  // namespace idr
