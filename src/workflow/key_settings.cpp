/*
 * Finds the key pair: environment variables first, then a settings file, used only when
 * readPrivateFile reports it owned and private. The file is parsed line by line as name = value,
 * and a pair missing either part counts as incomplete.
 */
#include "workflow/key_settings.h"

#include <cstdlib>

#include "platform/files.h"
#include "platform/user_folders.h"
#include "text/encodings.h"

namespace idr {

namespace {

Text trimmedLine(const Text& line) {
  // Carriage returns are dropped so CRLF files parse, and tabs become spaces before trimming.
  return line.replaced("\r", "").replaced("\t", " ").trimmed();
}

StoredKeys fromSettingsFile(const Text& path) {
  StoredKeys stored;
  if (path.empty()) return stored;
  const PrivateFile file = readPrivateFile(path);
  // Every state other than read returns at once; missing reports no problem, and the others name
  // why the file was not used.
  switch (file.state) {
    case PrivateFileState::missing:
      return stored;
    case PrivateFileState::othersMayRead:
      stored.problem = SettingsProblem::othersMayRead;
      return stored;
    case PrivateFileState::notOwned:
      stored.problem = SettingsProblem::notOwned;
      return stored;
    case PrivateFileState::unreadable:
      stored.problem = SettingsProblem::unreadable;
      return stored;
    case PrivateFileState::read:
      break;
  }
  KeyPair keys;
  const Text content = utf8ToText(file.content);
  for (const Text& raw : content.split("\n")) {
    const Text line = trimmedLine(raw);
    if (line.empty() || line.startsWith("#")) continue;
    const int equals = line.find("=");
    // A line with nothing before its "=" is skipped.
    if (equals < 1) continue;
    const Text name = line.left(equals - 1).trimmed();
    const Text value = line.mid(equals + 1).trimmed();
    // A later line with the same name overrides an earlier one.
    if (name == Text("api_key")) keys.apiKey = value;
    if (name == Text("secret_key")) keys.secretKey = value;
  }
  if (keys.apiKey.empty() || keys.secretKey.empty()) {
    stored.problem = SettingsProblem::incomplete;
    return stored;
  }
  stored.keys = keys;
  return stored;
}

}  // namespace

Text defaultSettingsFile() {
  const Text folder = userSettingsFolder();
  // An unknown settings folder gives an empty path, which fromSettingsFile treats as no file.
  return folder.empty() ? Text() : folder + "/settings";
}

StoredKeys storedKeyPair(const Text& settingsFile,
                         const std::function<std::optional<Text>(const char*)>& lookUp) {
  const std::optional<Text> apiKey = lookUp(kApiKeyVariable);
  const std::optional<Text> secretKey = lookUp(kSecretKeyVariable);
  // Both variables must be set and non-empty; one alone falls through to the file.
  if (apiKey && secretKey && !apiKey->empty() && !secretKey->empty())
    return {KeyPair{*apiKey, *secretKey}, {}};
  return fromSettingsFile(settingsFile);
}

StoredKeys storedKeyPair(const Text& settingsFile) {
  return storedKeyPair(settingsFile, [](const char* name) -> std::optional<Text> {
    const char* value = std::getenv(name);
    // An unset variable reads as absent; a set one is taken as UTF-8.
    if (!value) return std::nullopt;
    return textFromUtf8(value);
  });
}

}  // namespace idr
