#include "platform/user_folders.h"

#include <cstdlib>
#include <string>

#include "platform/native_path.h"

namespace idr {

namespace {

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

}  // namespace

Text userDataFolder() {
  return xdgFolder("XDG_DATA_HOME", ".local/share");
}

Text userSettingsFolder() {
  return xdgFolder("XDG_CONFIG_HOME", ".config");
}

}  // namespace idr
