/*
 * Decides whether a redirect may be followed. It parses both addresses with libcurl's URL API into
 * scheme, host and port, then compares them. originOf gives nothing for an address that does not
 * parse, has an empty host or has a scheme other than http or https, and a missing origin refuses
 * the redirect.
 */
#include "web/redirect_policy.h"

#include <memory>
#include <optional>

#include <curl/curl.h>

namespace idr {
namespace {

struct Origin {
  std::string scheme;
  std::string host;
  long port = 0;
};

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Copies the part out and frees libcurl's buffer; any error or null value becomes nullopt.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags) {
  char* value = nullptr;
  if (curl_url_get(url, which, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string text(value);
  curl_free(value);
  return text;
}

std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// libcurl's own parser, so that the address is read exactly as the transfer will read it.
std::optional<Origin> originOf(const std::string& address) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  auto scheme = part(url.get(), CURLUPART_SCHEME, 0);
  auto host = part(url.get(), CURLUPART_HOST, 0);
  auto port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port || host->empty()) return std::nullopt;
  Origin origin{lowerAscii(*scheme), lowerAscii(*host), std::atol(port->c_str())};
  if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
  return origin;
}

}  // namespace

bool isRedirectAllowed(const std::string& from, const std::string& to) {
  const std::optional<Origin> source = originOf(from);
  const std::optional<Origin> target = originOf(to);
  if (!source || !target || source->host != target->host) return false;
  if (source->scheme == target->scheme) return source->port == target->port;
  // Only the upgrade remains: http to https.
  return source->scheme == "http" && (target->port == source->port || target->port == 443);
}

}  // namespace idr
