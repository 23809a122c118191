#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fake_ocr {

// application/x-www-form-urlencoded: "+" is a space, %XX a byte. Later duplicates are ignored.
std::string percentDecode(std::string_view text);
std::map<std::string, std::string> parseForm(std::string_view body);

// Standard Base64 (with "=" padding, no white space); nullopt for anything else.
std::optional<std::string> base64Decode(std::string_view text);

// The identity a picture carries: "FAKE-ID:" + 18 characters + ":" + UTF-8 name, ended by a
// line feed, a zero byte or the end of the data.
struct Identity {
  std::string number;
  std::string name;
};
std::optional<Identity> findIdentityMarker(std::string_view pictureBytes);
// "NUMBER:NAME" as given on the command line or the control path.
std::optional<Identity> parseIdentity(std::string_view text);

}  // namespace fake_ocr
