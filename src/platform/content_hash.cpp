/*
 * Computes SHA-256 and HMAC-SHA-256 as lowercase hex, and makes random bytes, using CNG on Windows
 * and OpenSSL's libcrypto elsewhere. Each platform supplies sha256, hmacSha256 and fillRandom,
 * which write raw bytes. The public functions wrap them and return an empty string when the
 * platform call fails. fileSha256 hashes a whole regular file.
 */
#include "platform/content_hash.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#endif

#include <memory>

#include "platform/files.h"

namespace idr {

namespace {

// Both algorithms give 32-byte digests, and the buffers and length checks below rely on this.
constexpr unsigned int kDigestSize = 32;

#ifdef _WIN32
struct AlgorithmClose {
  void operator()(void* algorithm) const { BCryptCloseAlgorithmProvider(algorithm, 0); }
};
struct HashDestroy {
  void operator()(void* hash) const { BCryptDestroyHash(hash); }
};

// The system's own hash (CNG), as curl on Windows uses it; the create/hash/finish calls exist
// since Windows Vista, unlike the one-call BCryptHash.
bool digest(std::string_view key, std::string_view data, unsigned char* out, bool keyed) {
  BCRYPT_ALG_HANDLE opened = nullptr;
  // A nonzero status means failure. The HMAC flag opens a keyed provider, and the key is then
  // passed to BCryptCreateHash.
  if (BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr,
                                  keyed ? BCRYPT_ALG_HANDLE_HMAC_FLAG : 0) != 0)
    return false;
  // Each handle is owned as soon as it is created. Declared in this order, the hash is destroyed
  // before its provider is closed, on every return path.
  const std::unique_ptr<void, AlgorithmClose> algorithm(opened);
  BCRYPT_HASH_HANDLE created = nullptr;
  if (BCryptCreateHash(opened, &created, nullptr, 0,
                       keyed ? reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())) : nullptr,
                       keyed ? static_cast<ULONG>(key.size()) : 0, 0) != 0)
    return false;
  const std::unique_ptr<void, HashDestroy> hash(created);
  return BCryptHashData(created, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                        static_cast<ULONG>(data.size()), 0) == 0 &&
         BCryptFinishHash(created, out, kDigestSize, 0) == 0;
}

bool sha256(std::string_view data, unsigned char* out) {
  return digest({}, data, out, false);
}

bool hmacSha256(std::string_view key, std::string_view data, unsigned char* out) {
  return digest(key, data, out, true);
}

bool fillRandom(unsigned char* out, std::size_t size) {
  return BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) ==
         0;
}
#else
struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// libcrypto, which curl brings along anyway.
bool sha256(std::string_view data, unsigned char* digest) {
  const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  unsigned int length = 0;
  // Each step runs only when the previous one succeeded, and a digest of any length but 32 counts
  // as failure.
  return context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1 &&
         EVP_DigestUpdate(context.get(), data.data(), data.size()) == 1 &&
         EVP_DigestFinal_ex(context.get(), digest, &length) == 1 && length == kDigestSize;
}

bool hmacSha256(std::string_view key, std::string_view data, unsigned char* out) {
  unsigned int length = 0;
  // The one-call HMAC returns null on failure and writes the digest length.
  return HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), out,
              &length) != nullptr &&
         length == kDigestSize;
}

bool fillRandom(unsigned char* out, std::size_t size) {
  return RAND_bytes(out, static_cast<int>(size)) == 1;
}
#endif

std::string hexOf(const unsigned char* digest, std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // The high four bits come first, so a byte 0xA7 becomes "a7".
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace

std::string sha256Hex(std::string_view data) {
  unsigned char digest[kDigestSize];
  // A failed hash gives an empty string, which a success never does: a digest always gives 64 hex
  // characters.
  return sha256(data, digest) ? hexOf(digest, kDigestSize) : std::string();
}

std::string hmacSha256Hex(std::string_view key, std::string_view data) {
  unsigned char digest[kDigestSize];
  return hmacSha256(key, data, digest) ? hexOf(digest, kDigestSize) : std::string();
}

std::string randomBytes(std::size_t size) {
  std::string bytes(size, '\0');
  // A request for zero bytes makes no call to the generator. A failed fill returns an empty string
  // rather than the zeros already in place.
  if (size > 0 && !fillRandom(reinterpret_cast<unsigned char*>(bytes.data()), size)) return {};
  return bytes;
}

std::optional<std::string> fileSha256(const Text& path) {
  // Anything but a regular file gives nothing.
  if (fileKind(path) != FileKind::regular) return std::nullopt;
  const Bytes content = readWholeFile(path);
  // An empty result is also what a failed read gives: tell them apart by the file's kind above
  // and accept the empty file only when it really is empty.
  if (content.empty() && fileSize(path) != 0) return std::nullopt;
  return sha256Hex(content.view());
}

}  // namespace idr
