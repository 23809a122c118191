#include "fake_service.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "replies.h"

namespace fake_ocr {

namespace {

constexpr const char* kJsonType = "application/json;charset=utf-8";
const std::array<const char*, 7> kTransportModes{
    "slow", "drop", "drop-mid", "oversized", "malformed-json", "truncated-json", "server-error"};

bool isTransportMode(const std::string& mode) {
  return std::find(kTransportModes.begin(), kTransportModes.end(), mode) != kTransportModes.end();
}

std::string base64Encode(std::string_view data) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    unsigned n = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) n |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (i + 2 < data.size()) n |= static_cast<unsigned char>(data[i + 2]);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += i + 1 < data.size() ? alphabet[(n >> 6) & 63] : '=';
    out += i + 2 < data.size() ? alphabet[n & 63] : '=';
  }
  return out;
}

// The request's body arrives in whatever encoding the client used; JSON wants UTF-8.
std::string printable(const std::string& bytes) {
  return nlohmann::json(bytes).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// cpp-httplib gives a handler no socket; find the connection by its two ports and cut it, so
// the client sees the connection close without any reply.
void dropConnection(const httplib::Request& req) {
  if (req.ssl != nullptr) {
    ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
    return;
  }
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    int fd = std::atoi(entry->d_name);
    struct stat info {};
    if (fd <= 2 || fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
    sockaddr_storage peer{}, local{};
    socklen_t peerLength = sizeof peer, localLength = sizeof local;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
    if (portOf(peer) == req.remote_port && portOf(local) == req.local_port) {
      ::shutdown(fd, SHUT_RDWR);
      break;
    }
  }
  closedir(dir);
}

}  // namespace

bool isTokenMode(const std::string& mode) {
  return mode == "normal" || mode == "bad-key" || mode == "bad-secret" || isTransportMode(mode);
}

bool isIdcardMode(const std::string& mode) {
  return mode == "normal" || mode == "token-invalid" || mode == "token-expired" ||
         mode == "qps-limit" || mode == "no-card" || mode == "empty-result" ||
         isTransportMode(mode);
}

void FakeService::addRoutes(httplib::Server& server, const std::string& scheme) {
  auto handler = [this, scheme](const httplib::Request& req, httplib::Response& res) {
    handle(req, res, scheme);
  };
  // Bodies are read through a content reader: cpp-httplib's own reading refuses form bodies
  // over 8 KB (413), and a picture's form body is hundreds of kilobytes.
  auto readingHandler = [this, scheme](const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& reader) {
    httplib::Request whole = req;
    reader([&](const char* data, std::size_t length) {
      whole.body.append(data, length);
      return true;
    });
    handle(whole, res, scheme);
  };
  server.set_tcp_nodelay(true);  // replies go out in pieces; no waiting for delayed ACKs
  server.Get(".*", handler);
  server.Options(".*", handler);
  server.Post(".*", readingHandler);
  server.Put(".*", readingHandler);
  server.Delete(".*", readingHandler);
  server.Patch(".*", readingHandler);
}

std::uint64_t FakeService::nextLogId() {
  return ++logId_;
}

void FakeService::record(const httplib::Request& req, const std::string& scheme) {
  nlohmann::ordered_json headers = nlohmann::ordered_json::array();
  for (const auto& [name, value] : req.headers) {
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT")
      continue;  // cpp-httplib's own additions, not sent by the client
    headers.push_back(nlohmann::ordered_json::array({name, value}));
  }
  nlohmann::ordered_json entry{{"scheme", scheme},
                               {"method", req.method},
                               {"target", req.target},
                               {"path", req.path},
                               {"version", req.version},
                               {"headers", headers},
                               {"body", nlohmann::ordered_json::parse(printable(req.body))},
                               {"body_base64", base64Encode(req.body)}};
  records_.push_back(std::move(entry));
}

void FakeService::handle(const httplib::Request& req, httplib::Response& res,
                         const std::string& scheme) {
  if (req.path == "/__control" || req.path == "/__requests") {
    handleControl(req, res);
    return;
  }
  Settings settings;
  {
    std::lock_guard lock(mutex_);
    if (settings_.record) record(req, scheme);
    settings = settings_;
  }
  if (req.path == "/oauth/2.0/token") {
    deliver(req, res, settings.tokenMode, settings, answerToken(req, settings));
  } else if (req.path == "/rest/2.0/ocr/v1/idcard") {
    deliver(req, res, settings.idcardMode, settings, answerIdcard(req, settings));
  } else {
    std::lock_guard lock(mutex_);
    res.status = 404;
    res.set_content(serviceError(3, nextLogId()), kJsonType);
  }
}

std::string FakeService::answerToken(const httplib::Request& req, const Settings& settings) {
  auto form = parseForm(req.body);
  for (const auto& [name, value] : req.params) form.emplace(name, value);  // query works too
  if (form["grant_type"] != "client_credentials")
    return tokenError("unsupported_grant_type", "The authorization grant type is not supported");
  const std::string& clientId = form["client_id"];
  const std::string& secret = form["client_secret"];
  if (settings.tokenMode == "bad-key" || clientId.empty() ||
      (!settings.apiKey.empty() && clientId != settings.apiKey))
    return tokenError("invalid_client", "unknown client id");
  if (settings.tokenMode == "bad-secret" || secret.empty() ||
      (!settings.secretKey.empty() && secret != settings.secretKey))
    return tokenError("invalid_client", "Client authentication failed");
  return tokenReply(settings.accessToken);
}

std::string FakeService::answerIdcard(const httplib::Request& req, const Settings& settings) {
  std::uint64_t logId;
  {
    std::lock_guard lock(mutex_);
    logId = nextLogId();
  }
  std::string token = req.get_param_value("access_token");
  const std::string& mode = settings.idcardMode;
  if (mode == "token-invalid" || token != settings.accessToken) return serviceError(110, logId);
  if (mode == "token-expired") return serviceError(111, logId);
  if (mode == "qps-limit") return serviceError(18, logId);
  auto form = parseForm(req.body);
  if (!form.contains("image") || !form.contains("id_card_side")) return serviceError(216101, logId);
  if (form["id_card_side"] != "front" && form["id_card_side"] != "back")
    return serviceError(216100, logId);
  if (form["image"].empty()) return serviceError(216200, logId);
  auto picture = base64Decode(form["image"]);
  if (!picture) return serviceError(216201, logId);
  if (mode == "no-card") return serviceError(216633, logId);
  if (mode == "empty-result") return emptyRecognitionReply(logId);
  auto identity = findIdentityMarker(*picture);
  if (!identity) identity = settings.defaultIdentity;
  if (!identity) return serviceError(216633, logId);
  return recognitionReply(*identity, logId);
}

void FakeService::deliver(const httplib::Request& req, httplib::Response& res,
                          const std::string& mode, const Settings& settings, std::string body) {
  if (mode == "slow") {
    std::this_thread::sleep_for(std::chrono::milliseconds(settings.delayMs));
  } else if (mode == "drop") {
    dropConnection(req);
    return;
  } else if (mode == "drop-mid") {
    // The headers promise the whole reply; half of it is sent, then the connection is cut.
    auto shared = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(shared->size(), kJsonType,
                             [shared](std::size_t, std::size_t, httplib::DataSink& sink) {
                               sink.write(shared->data(), shared->size() / 2);
                               return false;
                             });
    return;
  } else if (mode == "oversized") {
    // A valid JSON object of the configured size, streamed in pieces.
    static const std::string head = R"({"log_id": 1, "padding": ")";
    static const std::string tail = "\"}";
    std::size_t size = std::max(settings.oversizeBytes, head.size() + tail.size());
    res.set_content_provider(
        size, kJsonType, [size](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          static const std::string spaces(64 * 1024, ' ');
          std::string piece;
          while (piece.size() < std::min<std::size_t>(length, spaces.size())) {
            std::size_t at = offset + piece.size();
            if (at < head.size()) {
              piece += head.substr(at);
            } else if (at >= size - tail.size()) {
              piece += tail.substr(at - (size - tail.size()));
            } else {
              piece.append(std::min(size - tail.size() - at, spaces.size() - piece.size()), ' ');
            }
          }
          piece.resize(std::min(piece.size(), length));
          return sink.write(piece.data(), piece.size());
        });
    return;
  } else if (mode == "malformed-json") {
    std::size_t colon = body.find(':');
    if (colon != std::string::npos) body[colon] = ' ';
  } else if (mode == "truncated-json") {
    body.resize(body.size() / 2);
  } else if (mode == "server-error") {
    res.status = 500;
    std::lock_guard lock(mutex_);
    body = serviceError(282000, nextLogId());
  }
  res.set_content(body, kJsonType);
}

void FakeService::handleControl(const httplib::Request& req, httplib::Response& res) {
  std::lock_guard lock(mutex_);
  if (req.path == "/__requests") {
    if (req.method == "DELETE") {
      records_ = nlohmann::ordered_json::array();
      res.set_content("ok\n", "text/plain");
    } else {
      res.set_content(records_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                      kJsonType);
    }
    return;
  }
  if (req.method != "POST") {
    res.status = 405;
    return;
  }
  Settings next = settings_;
  std::string problem;
  auto form = parseForm(req.body);
  if (form.erase("reset") > 0) {  // first, so that the other settings of the call apply after it
    next = initial_;
    records_ = nlohmann::ordered_json::array();
  }
  for (const auto& [name, value] : form) {
    if (name == "token" && isTokenMode(value)) {
      next.tokenMode = value;
    } else if (name == "idcard" && isIdcardMode(value)) {
      next.idcardMode = value;
    } else if (name == "delay_ms") {
      next.delayMs = std::atoi(value.c_str());
    } else if (name == "oversize_bytes") {
      next.oversizeBytes = std::strtoull(value.c_str(), nullptr, 10);
    } else if (name == "default_identity") {
      next.defaultIdentity = parseIdentity(value);
      if (!value.empty() && !next.defaultIdentity) problem = "bad identity: " + value;
    } else {
      problem = "unknown setting or mode: " + name + "=" + value;
    }
  }
  if (!problem.empty()) {
    res.status = 400;
    res.set_content(problem + "\n", "text/plain");
    return;
  }
  settings_ = next;
  res.set_content("ok\n", "text/plain");
}

}  // namespace fake_ocr
