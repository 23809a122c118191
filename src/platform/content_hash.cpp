#include "platform/content_hash.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

#include <memory>

#include "platform/files.h"

namespace idr {

namespace {

constexpr unsigned int kDigestSize = 32;

#ifdef _WIN32
// The system's own hash (CNG), as curl on Windows uses it.
bool sha256(std::string_view data, unsigned char* digest) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
    return false;
  const bool ok =
      BCryptHash(algorithm, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                 static_cast<ULONG>(data.size()), digest, kDigestSize) == 0;
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return ok;
}
#else
struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// libcrypto, which curl brings along anyway.
bool sha256(std::string_view data, unsigned char* digest) {
  const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  unsigned int length = 0;
  return context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1 &&
         EVP_DigestUpdate(context.get(), data.data(), data.size()) == 1 &&
         EVP_DigestFinal_ex(context.get(), digest, &length) == 1 && length == kDigestSize;
}
#endif

}  // namespace

std::string sha256Hex(std::string_view data) {
  static constexpr char kHex[] = "0123456789abcdef";
  unsigned char digest[kDigestSize];
  const unsigned int length = kDigestSize;
  if (!sha256(data, digest)) return {};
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
