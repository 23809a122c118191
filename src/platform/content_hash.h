#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace idr {

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view data);

// HMAC-SHA-256 of the bytes under `key`, as 64 lower-case hexadecimal digits; empty on failure.
std::string hmacSha256Hex(std::string_view key, std::string_view data);

// `size` bytes from the system's cryptographic random source; empty on failure.
std::string randomBytes(std::size_t size);

// SHA-256 of a regular file's content; nothing when it cannot be read.
std::optional<std::string> fileSha256(const Text& path);

}  // namespace idr
