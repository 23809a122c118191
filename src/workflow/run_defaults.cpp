/*
 * Holds the built-in key pair and the helpers that turn a suffix index into its text and test
 * whether a file name is a keyword plus one spelling of a suffix, ignoring ASCII case.
 */
#include "workflow/run_defaults.h"

#include <string>

namespace idr::defaults {

namespace {

constexpr char kBuiltInApiKey[] = "Rk3tQ8vNw2LmZp7XcJ4dHs9a";
constexpr char kBuiltInSecretKey[] = "b6YtG1qWn8RzK3pVx5LcM0sDfJ7hUe2A";
// The lengths are checked at compile time, so a key of the wrong size fails the build.
static_assert(std::string_view(kBuiltInApiKey).size() == 24);
static_assert(std::string_view(kBuiltInSecretKey).size() == 32);

}  // namespace

Text pictureSuffix(int index) {
  if (index < 0 || index >= static_cast<int>(kPictureSuffixes.size())) return {};
  return Text(std::string(kPictureSuffixes[static_cast<std::size_t>(index)]));
}

std::vector<Text> suffixSpellings(const Text& suffix) {
  if (suffix.empty()) return {};
  // Example: ".JPG" gives ".JPG" and ".jpeg".
  if (suffix.toLower() == Text(".jpg")) return {suffix, ".jpeg"};
  return {suffix};
}

bool isNamed(const Text& name, const Text& keyword, const Text& suffix) {
  for (const Text& spelling : suffixSpellings(suffix)) {
    const Text wanted = keyword + spelling;
    // A character-wise search folds ASCII letters only, never the second byte of a character.
    if (name.length() == wanted.length() && name.find(wanted, 1, true) == 1) return true;
  }
  return false;
}

KeyPair builtInKeyPair() {
  return {kBuiltInApiKey, kBuiltInSecretKey};
}

}  // namespace idr::defaults
