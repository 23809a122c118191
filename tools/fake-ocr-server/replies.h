#pragma once

#include <cstdint>
#include <string>

#include "form.h"

namespace fake_ocr {

// Reply bodies in the service's own format (UTF-8 JSON, members in the service's order).
std::string tokenReply(const std::string& accessToken, long long expiresIn);
std::string tokenError(const std::string& error, const std::string& description);
std::string recognitionReply(const Identity& identity, std::uint64_t logId);
// words_result without members: what the service gives for a picture it finds no card in.
std::string emptyRecognitionReply(std::uint64_t logId);
std::string serviceError(int code, std::uint64_t logId);  // error_msg from the code table

}  // namespace fake_ocr
