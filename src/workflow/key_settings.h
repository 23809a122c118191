#pragma once

#include <functional>
#include <optional>

#include "recognition/cloud/service_endpoint.h"
#include "text/text.h"

namespace idr {

// Where a key pair may come from besides the window or the command line (which show it to anyone
// who lists the processes): the environment variables IDR_API_KEY and IDR_SECRET_KEY, or a
// settings file only its owner can read, with the lines
//   api_key = <API key>
//   secret_key = <secret key>
// ("#" starts a comment line).

inline constexpr char kApiKeyVariable[] = "IDR_API_KEY";
inline constexpr char kSecretKeyVariable[] = "IDR_SECRET_KEY";

// The settings file: "settings" in the user's settings folder; empty when that is unknown.
Text defaultSettingsFile();

// Why a settings file that is there was not used.
enum class SettingsProblem { none, othersMayRead, notOwned, unreadable, incomplete };

struct StoredKeys {
  std::optional<KeyPair> keys;  // absent when neither place holds a whole pair
  SettingsProblem problem = SettingsProblem::none;
};

// The pair from the environment when both variables are set, else from `settingsFile`. `lookUp`
// reads one environment variable (absent when unset); tests pass their own.
StoredKeys storedKeyPair(const Text& settingsFile,
                         const std::function<std::optional<Text>(const char*)>& lookUp);

// The same with the process environment.
StoredKeys storedKeyPair(const Text& settingsFile);

}  // namespace idr
