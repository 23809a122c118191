/*
 * Decodes the pieces of a request: URL-encoded form bodies into a name-to-value map, standard
 * Base64 text into bytes, and an identity from "NUMBER:NAME" text. parseForm runs percentDecode on
 * each name and value. The image field goes through base64Decode and then findIdentityMarker,
 * which relies on parseIdentity, the same parser used for identities given as settings.
 */
#include "form.h"

#include <array>

namespace fake_ocr {

namespace {

// Returns -1 for anything that is not a hex digit, which makes percentDecode keep the "%"
// literally.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::map<std::string, std::string> parseForm(std::string_view body) {
  std::map<std::string, std::string> fields;
  while (!body.empty()) {
    std::size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    // Empty pairs from "&&" or a trailing "&" are skipped. A pair without "=" gets an empty value.
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    std::string name = percentDecode(pair.substr(0, eq));
    std::string value = eq == std::string_view::npos ? "" : percentDecode(pair.substr(eq + 1));
    // emplace keeps the first value when a name repeats.
    fields.emplace(std::move(name), std::move(value));
  }
  return fields;
}

std::optional<std::string> base64Decode(std::string_view text) {
  static const std::array<int, 256> table = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
    return t;
  }();
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      // "=" counts as padding only in the third or fourth place of the last quad. Any other "="
      // fails the table lookup, and a data character after padding is refused.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0) return std::nullopt;  // data after padding
      v[k] = table[static_cast<unsigned char>(c)];
      if (v[k] < 0) return std::nullopt;
    }
    // Example: "TWE=" gives the indices 19, 22, 4 and padding 1, so two bytes come out: "Ma".
    unsigned triple = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out += static_cast<char>((triple >> 16) & 0xFF);
    if (padding < 2) out += static_cast<char>((triple >> 8) & 0xFF);
    if (padding < 1) out += static_cast<char>(triple & 0xFF);
  }
  return out;
}

std::optional<Identity> parseIdentity(std::string_view text) {
  // Needs exactly 18 characters, a ":" at index 18 and a name of at least one character.
  if (text.size() < 20 || text[18] != ':') return std::nullopt;
  return Identity{std::string(text.substr(0, 18)), std::string(text.substr(19))};
}

std::optional<Identity> findIdentityMarker(std::string_view bytes) {
  static constexpr std::string_view kMarker = "FAKE-ID:";
  for (std::size_t at = bytes.find(kMarker); at != std::string_view::npos;
       at = bytes.find(kMarker, at + 1)) {
    std::string_view rest = bytes.substr(at + kMarker.size());
    // The field ends at the first line feed or zero byte, or at the end of the data. A trailing
    // carriage return is dropped.
    std::size_t end = rest.find_first_of(std::string_view("\n\0", 2));
    std::string_view field = rest.substr(0, end);
    if (!field.empty() && field.back() == '\r') field.remove_suffix(1);
    if (auto identity = parseIdentity(field)) return identity;
  }
  return std::nullopt;
}

}  // namespace fake_ocr
