#include "platform/content_hash.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/files.h"

namespace idr {

namespace {

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::string sha256Hex(std::string_view data) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
    return {};
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

std::optional<std::string> fileSha256(const Text& path) {
  if (fileKind(path) != FileKind::regular) return std::nullopt;
  const Bytes content = readWholeFile(path);
  // An empty result is also what a failed read gives: tell them apart by the file's kind above
  // and accept the empty file only when it really is empty.
  if (content.empty() && fileSize(path) != 0) return std::nullopt;
  return sha256Hex(content.view());
}

}  // namespace idr
