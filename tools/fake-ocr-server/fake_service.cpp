/*
 * Imitates an OAuth token endpoint and an identity-card recognition endpoint, and adds control
 * routes that change how both behave while the server runs. Every request enters handle. Under one
 * mutex it may be recorded, the current settings are copied, counters are bumped, and a card
 * request is admitted or refused. Outside the lock, answerToken or answerIdcard builds the reply
 * body, and deliver then shapes how that body leaves according to the path's mode. handleControl
 * reads and edits the same settings, records and stats under that mutex, so each request works
 * from a single consistent copy of the settings even if they change while it is being answered.
 */
#include "fake_service.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "replies.h"

namespace fake_ocr {

namespace {

constexpr const char* kJsonType = "application/json;charset=utf-8";
// Modes accepted by both the token and the card path. They change how a built reply travels rather
// than what it says: deliver handles most of them, and handle takes the two redirect ones before
// any body is built.
const std::array<const char*, 11> kTransportModes{
    "slow",         "drop", "drop-mid",           "oversized", "malformed-json",  "truncated-json",
    "server-error", "drip", "status-with-result", "redirect",  "redirect-to-http"};
constexpr const char* kTokenPath = "/oauth/2.0/token";
constexpr const char* kCardPath = "/rest/2.0/ocr/v1/idcard";

bool isTransportMode(const std::string& mode) {
  return std::find(kTransportModes.begin(), kTransportModes.end(), mode) != kTransportModes.end();
}

// Standard Base64 with "=" padding. Each group of three bytes becomes one 24-bit number cut into
// four 6-bit indices. Example: "Ma" gives n = 0x4D6100, the indices 19, 22 and 4 give "TWE", and
// the missing third byte gives "=", so the result is "TWE=".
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
  // Dumps the body as a JSON string literal. Invalid UTF-8 sequences are replaced instead of
  // making dump throw, so record can parse the result back into a JSON string for any body.
  return nlohmann::json(bytes).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Reads the port in host byte order for IPv4 and IPv6 addresses and gives -1 for any other family.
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
  // A TLS connection exposes its descriptor through the SSL object, so that descriptor is shut
  // down directly.
  if (req.ssl != nullptr) {
    ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
    return;
  }
  // On a plain connection the socket is found by scanning this process's open descriptors. If the
  // directory cannot be opened, nothing is cut and the normal reply path continues.
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    // "." and ".." read as 0 through atoi, so the test below skips them together with the three
    // standard streams.
    int fd = std::atoi(entry->d_name);
    struct stat info {};
    if (fd <= 2 || fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
    sockaddr_storage peer{}, local{};
    socklen_t peerLength = sizeof peer, localLength = sizeof local;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
    // Both ports must match: the peer's port identifies the client, and the local port identifies
    // which listener accepted it. shutdown ends both directions but leaves the descriptor open for
    // the server that owns it to close.
    if (portOf(peer) == req.remote_port && portOf(local) == req.local_port) {
      ::shutdown(fd, SHUT_RDWR);
      break;
    }
  }
  closedir(dir);
}

}  // namespace

// Exact text match only, so " 302" or "0302" is refused before the command line or the control
// path turns the value into a number.
bool isRedirectStatus(const std::string& status) {
  return status == "301" || status == "302" || status == "303" || status == "307" ||
         status == "308";
}

// Called from handleControl with mutex_ held. ordered_json keeps the keys in the order written
// here.
std::string FakeService::statsJson() const {
  nlohmann::ordered_json perSecond = stats_.cardArrivals.perSecond();
  nlohmann::ordered_json stats{
      {"token_requests", stats_.tokenRequests},
      {"card_requests", stats_.cardRequests},
      {"qps_refusals", stats_.qpsRefusals},
      {"quota_refusals", stats_.quotaRefusals},
      {"expired_tokens", stats_.expiredTokens},
      {"peak_card_requests_per_second", stats_.cardArrivals.peakPerSecond()},
      {"card_requests_per_second", perSecond}};
  return stats.dump();
}

// Shared by the command line and POST /__control, so both accept the same token modes.
bool isTokenMode(const std::string& mode) {
  return mode == "normal" || mode == "bad-key" || mode == "bad-secret" || isTransportMode(mode);
}

bool isIdcardMode(const std::string& mode) {
  return mode == "normal" || mode == "token-invalid" || mode == "token-expired" ||
         mode == "qps-limit" || mode == "no-card" || mode == "empty-result" || mode == "canned" ||
         isTransportMode(mode);
}

// The HTTP and HTTPS listeners both register routes on this one object, so settings, records,
// stats and issued tokens are shared between them. scheme only labels recorded requests.
void FakeService::addRoutes(httplib::Server& server, const std::string& scheme) {
  auto handler = [this, scheme](const httplib::Request& req, httplib::Response& res) {
    handle(req, res, scheme);
  };
  // Bodies are read through a content reader: cpp-httplib's own reading refuses form bodies
  // over 8 KB (413), and a picture's form body is hundreds of kilobytes.
  auto readingHandler = [this, scheme](const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& reader) {
    // The incoming request is const, so a copy is made to collect the body chunk by chunk.
    // Returning true from the chunk callback keeps the reading going.
    httplib::Request whole = req;
    reader([&](const char* data, std::size_t length) {
      whole.body.append(data, length);
      return true;
    });
    handle(whole, res, scheme);
  };
  server.set_tcp_nodelay(true);  // replies go out in pieces; no waiting for delayed ACKs
  // Every path matches ".*", so handle decides everything. GET and OPTIONS get no content reader
  // and keep whatever body cpp-httplib read itself.
  server.Get(".*", handler);
  server.Options(".*", handler);
  server.Post(".*", readingHandler);
  server.Put(".*", readingHandler);
  server.Delete(".*", readingHandler);
  server.Patch(".*", readingHandler);
}

// Called with mutex_ held, from a DELETE of /__requests or a reset.
void FakeService::forgetRecords() {
  records_ = nlohmann::ordered_json::array();
  recordedBodyBytes_.clear();
  recordedBytes_ = 0;
}

// The caller must hold mutex_. Pre-increment means the first id handed out is one above the
// starting value.
std::uint64_t FakeService::nextLogId() {
  return ++logId_;
}

// Called from handle with mutex_ held. Headers are kept as [name, value] pairs so repeated header
// names survive. The body is stored both as readable text and as Base64 for the exact bytes.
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
  // A long session (a benchmark without --no-record) would otherwise keep every body it was sent.
  recordedBodyBytes_.push_back(req.body.size());
  recordedBytes_ += req.body.size();
  // Oldest records go first until the total body size fits the budget, but the newest record is
  // always kept even if it alone exceeds it. Example with a budget of 256 MiB: bodies of 200 MiB
  // and then 100 MiB total 300 MiB, so the first is dropped and 100 MiB remains.
  while (recordedBytes_ > kRecordedBodyBudget && records_.size() > 1) {
    records_.erase(records_.begin());
    recordedBytes_ -= recordedBodyBytes_.front();
    recordedBodyBytes_.pop_front();
  }
}

void FakeService::handle(const httplib::Request& req, httplib::Response& res,
                         const std::string& scheme) {
  // Control paths are never recorded or counted.
  if (req.path == "/__control" || req.path == "/__requests" || req.path == "/__stats") {
    handleControl(req, res);
    return;
  }
  const bool token = req.path == kTokenPath;
  const bool card = req.path == kCardPath;
  Settings settings;
  int refusal = 0;
  {
    std::lock_guard lock(mutex_);
    if (settings_.record) record(req, scheme);
    settings = settings_;
    const std::string& mode = token ? settings.tokenMode : settings.idcardMode;
    const bool redirected = mode == "redirect" || mode == "redirect-to-http";
    if (token) ++stats_.tokenRequests;
    if (card) ++stats_.cardRequests;
    // Admission happens at arrival, before the added latency. Redirected card requests skip it, so
    // they consume neither quota nor rate-window arrivals.
    if (card && !redirected) refusal = admitCard(req, settings);
  }
  // The sleep happens outside the lock so other requests keep moving. Control paths have already
  // returned, and other paths are never delayed.
  if (settings.latencyMs > 0 && (token || card))
    std::this_thread::sleep_for(std::chrono::milliseconds(settings.latencyMs));
  const std::string& mode = token ? settings.tokenMode : settings.idcardMode;
  if ((token || card) && (mode == "redirect" || mode == "redirect-to-http")) {
    // The same request target on another listener: the address given by the control path, or
    // this service's plain-HTTP listener.
    const std::string base = mode == "redirect" ? settings.redirectTo : plainBase_;
    res.status = settings.redirectStatus;
    // The target includes the query string, so an access_token in the query follows the redirect.
    res.set_header("Location", base + req.target);
    res.set_content("{\"moved\":\"" + base + "\"}", kJsonType);
    return;
  }
  if (token) {
    deliver(req, res, settings.tokenMode, settings, answerToken(req, settings));
  } else if (card) {
    deliver(req, res, settings.idcardMode, settings, answerIdcard(req, settings, refusal));
  } else {
    // The lock is needed because nextLogId changes the shared counter. Unknown paths get service
    // error code 3.
    std::lock_guard lock(mutex_);
    res.status = 404;
    res.set_content(serviceError(3, nextLogId()), kJsonType);
  }
}

// Body fields come first. emplace never overwrites, so when a name appears in both the body and
// the query, the body's value wins.
std::string FakeService::answerToken(const httplib::Request& req, const Settings& settings) {
  auto form = parseForm(req.body);
  for (const auto& [name, value] : req.params) form.emplace(name, value);  // query works too
  // A missing grant_type reads as empty through operator[] and is refused like any other value.
  // The client id is checked before the secret.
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
  // Precedence is an explicit expires_in, then the token lifetime, then 2592000. Example: with
  // tokenExpiresIn unset and a lifetime of 60, the reply says 60.
  const long long expiresIn = settings.tokenExpiresIn       ? *settings.tokenExpiresIn
                              : settings.tokenLifetimeS > 0 ? settings.tokenLifetimeS
                                                            : 2592000;
  return tokenReply(issueToken(settings), expiresIn);
}

// Runs after handle has released mutex_, so it locks on its own. Without a lifetime, every caller
// gets the same fixed token. With one, each call appends a new serial (for example "TOKEN.1", then
// "TOKEN.2") and remembers its issue time until a reset.
std::string FakeService::issueToken(const Settings& settings) {
  if (settings.tokenLifetimeS <= 0) return settings.accessToken;
  std::lock_guard lock(mutex_);
  std::string token = settings.accessToken + "." + std::to_string(++tokenSerial_);
  issuedTokens_[token] = Clock::now();
  return token;
}

// Called from handle with mutex_ held. The arrival is counted before any check, so refused
// requests also fill the rate window. Checks run in a fixed order: forced invalid token, token
// lookup, forced expiry, forced QPS error, rate limit, then quota.
int FakeService::admitCard(const httplib::Request& req, const Settings& settings) {
  const Clock::time_point now = Clock::now();
  const int arrivals =
      stats_.cardArrivals.arrive(now, std::chrono::milliseconds(settings.qpsWindowMs));
  const std::string token = req.get_param_value("access_token");
  const std::string& mode = settings.idcardMode;
  if (mode == "token-invalid") return 110;
  if (settings.tokenLifetimeS > 0) {
    auto issued = issuedTokens_.find(token);
    if (issued == issuedTokens_.end()) return 110;
    // With a lifetime of 60 s, a token issued at t is refused from t + 60 s onward.
    if (now - issued->second >= std::chrono::seconds(settings.tokenLifetimeS)) {
      ++stats_.expiredTokens;
      return 111;
    }
  } else if (token != settings.accessToken) {
    return 110;
  }
  if (mode == "token-expired") return 111;
  if (mode == "qps-limit") return 18;
  // Refused with error 18 once the window reports more arrivals than qpsLimit.
  if (settings.qpsLimit > 0 && arrivals > settings.qpsLimit) {
    ++stats_.qpsRefusals;
    return 18;
  }
  if (settings.dailyQuota > 0 && quotaUsed_ >= settings.dailyQuota) {
    ++stats_.quotaRefusals;
    return 17;
  }
  // Quota is spent only by requests that pass every check, and it is reset only by the control
  // path.
  ++quotaUsed_;
  return 0;
}

std::string FakeService::answerIdcard(const httplib::Request& req, const Settings& settings,
                                      int refusal) {
  // A log id is taken for every answer, including refusals. The lock is taken only around
  // nextLogId, because handle has already released it.
  std::uint64_t logId;
  {
    std::lock_guard lock(mutex_);
    logId = nextLogId();
  }
  if (refusal != 0) return serviceError(refusal, logId);
  const std::string& mode = settings.idcardMode;
  auto form = parseForm(req.body);
  // Field checks run in order: both fields present, a valid side, a non-empty image, then
  // decodable Base64. Each failure returns its own service error code.
  if (!form.contains("image") || !form.contains("id_card_side")) return serviceError(216101, logId);
  if (form["id_card_side"] != "front" && form["id_card_side"] != "back")
    return serviceError(216100, logId);
  if (form["image"].empty()) return serviceError(216200, logId);
  auto picture = base64Decode(form["image"]);
  if (!picture) return serviceError(216201, logId);
  if (mode == "no-card") return serviceError(216633, logId);
  if (mode == "empty-result") return emptyRecognitionReply(logId);
  // The canned body is returned exactly as set and ignores the picture and the log id.
  if (mode == "canned") return settings.cardReply;
  // The marker is searched in the decoded picture bytes. Only when none is found does the
  // configured default identity apply.
  auto identity = findIdentityMarker(*picture);
  if (!identity) identity = settings.defaultIdentity;
  if (!identity) return serviceError(216633, logId);
  return recognitionReply(*identity, logId);
}

// mode is the current path's mode. Only the branches that return early replace the normal
// set_content at the end.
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
                               // Content-Length announces the whole body, but the provider writes
                               // only the first half (50 of 100 bytes, for example) and then
                               // returns false, which makes cpp-httplib stop and close.
                               sink.write(shared->data(), shared->size() / 2);
                               return false;
                             });
    return;
  } else if (mode == "oversized") {
    // A valid JSON object of the configured size, streamed in pieces.
    static const std::string head = R"({"log_id": 1, "padding": ")";
    static const std::string tail = "\"}";
    // The size never goes below head plus tail, so even a tiny setting yields the smallest valid
    // JSON object.
    std::size_t size = std::max(settings.oversizeBytes, head.size() + tail.size());
    res.set_content_provider(
        size, kJsonType, [size](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          static const std::string spaces(std::size_t{64} * 1024, ' ');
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
          // A head or tail substring can run past the requested length, so the piece is trimmed
          // before writing.
          piece.resize(std::min(piece.size(), length));
          return sink.write(piece.data(), piece.size());
        });
    return;
  } else if (mode == "drip") {
    // Headers at once, then the body one byte per interval: bytes keep moving, so only a
    // deadline on the whole exchange ends it.
    auto shared = std::make_shared<std::string>(std::move(body));
    const auto interval = std::chrono::milliseconds(settings.dripIntervalMs);
    res.set_content_provider(
        shared->size(), kJsonType,
        [shared, interval](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          // One byte per call at the current offset, which cpp-httplib advances by what was
          // written. A failed write, such as a client that has gone, stops the stream.
          if (!sink.write(shared->data() + offset, 1)) return false;
          std::this_thread::sleep_for(interval);
          return true;
        });
    return;
  } else if (mode == "status-with-result") {
    // The normal, well-formed body is sent with a configured status, 500 by default.
    res.status = settings.replyStatus;
  } else if (mode == "malformed-json") {
    // Only the first colon becomes a space. A body without a colon is left unchanged.
    std::size_t colon = body.find(':');
    if (colon != std::string::npos) body[colon] = ' ';
  } else if (mode == "truncated-json") {
    // Integer halving: a 7-byte body keeps 3 bytes.
    body.resize(body.size() / 2);
  } else if (mode == "server-error") {
    // The prepared body is thrown away and replaced by a service error. The lock covers the log
    // id.
    res.status = 500;
    std::lock_guard lock(mutex_);
    body = serviceError(282000, nextLogId());
  }
  res.set_content(body, kJsonType);
}

void FakeService::handleControl(const httplib::Request& req, httplib::Response& res) {
  // The whole control request runs under mutex_, so service requests wait until it has finished.
  std::lock_guard lock(mutex_);
  if (req.path == "/__stats") {
    if (req.method == "DELETE") {
      stats_ = Stats{};
      res.set_content("ok\n", "text/plain");
    } else {
      res.set_content(statsJson(), kJsonType);
    }
    return;
  }
  if (req.path == "/__requests") {
    if (req.method == "DELETE") {
      forgetRecords();
      res.set_content("ok\n", "text/plain");
    } else {
      res.set_content(records_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                      kJsonType);
    }
    return;
  }
  // /__control takes POST only. Any other method gets 405 with an empty body.
  if (req.method != "POST") {
    res.status = 405;
    return;
  }
  // Settings are edited on a copy and stored only if no field was refused. The reset below clears
  // records, tokens, quota and stats at once, even when a later field is refused.
  Settings next = settings_;
  std::string problem;
  bool newDay = false;  // a quota given anew starts counting from zero
  auto form = parseForm(req.body);
  // The form is a std::map and iterates in name order rather than request order, so reset is taken
  // out and applied before everything else.
  if (form.erase("reset") > 0) {  // first, so that the other settings of the call apply after it
    next = initial_;
    forgetRecords();
    issuedTokens_.clear();
    quotaUsed_ = 0;
    stats_ = Stats{};
  }
  // Whole non-negative numbers only; anything else is refused.
  auto count = [&](const std::string& name, const std::string& value, int& target) {
    if (value.empty() || value.size() > 9 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
      problem = "bad number: " + name + "=" + value;
      return;
    }
    target = std::atoi(value.c_str());
  };
  for (const auto& [name, value] : form) {
    // An unknown mode name fails this test and falls through to the unknown-setting error.
    if (name == "token" && isTokenMode(value)) {
      next.tokenMode = value;
    } else if (name == "idcard" && isIdcardMode(value)) {
      next.idcardMode = value;
    } else if (name == "delay_ms") {
      next.delayMs = std::atoi(value.c_str());
    } else if (name == "oversize_bytes") {
      next.oversizeBytes = std::strtoull(value.c_str(), nullptr, 10);
    } else if (name == "latency_ms") {
      count(name, value, next.latencyMs);
    } else if (name == "qps_limit") {
      count(name, value, next.qpsLimit);
    } else if (name == "qps_window_ms") {
      count(name, value, next.qpsWindowMs);
      // Checked after parsing, so "0" or "1001" is refused even though it is a valid number.
      if (next.qpsWindowMs < 1 || next.qpsWindowMs > 1000) problem = "qps_window_ms: 1 to 1000";
    } else if (name == "token_lifetime_s") {
      count(name, value, next.tokenLifetimeS);
    } else if (name == "daily_quota") {
      count(name, value, next.dailyQuota);
      // Setting a new quota, even the same value, starts the count from zero once the call
      // succeeds.
      newDay = true;
    } else if (name == "redirect_status" && isRedirectStatus(value)) {
      next.redirectStatus = std::atoi(value.c_str());
    } else if (name == "redirect_to") {
      next.redirectTo = value;
    } else if (name == "reply_status") {
      count(name, value, next.replyStatus);
    } else if (name == "drip_interval_ms") {
      count(name, value, next.dripIntervalMs);
    } else if (name == "card_reply") {
      next.cardReply = value;
    } else if (name == "token_expires_in") {
      // Up to the 64-bit maximum: a client must survive any lifetime the service names.
      if (value.empty()) {
        next.tokenExpiresIn.reset();
      } else if (value.size() > 19 || value.find_first_not_of("0123456789") != std::string::npos) {
        problem = "bad number: " + name + "=" + value;
      } else {
        next.tokenExpiresIn = std::strtoll(value.c_str(), nullptr, 10);
      }
    } else if (name == "default_identity") {
      // An empty value clears the default identity. A non-empty value that does not parse is
      // refused.
      next.defaultIdentity = parseIdentity(value);
      if (!value.empty() && !next.defaultIdentity) problem = "bad identity: " + value;
    } else {
      problem = "unknown setting or mode: " + name + "=" + value;
    }
  }
  // Only the last refused field is reported, and nothing of settings_ changes.
  if (!problem.empty()) {
    res.status = 400;
    res.set_content(problem + "\n", "text/plain");
    return;
  }
  settings_ = next;
  if (newDay) quotaUsed_ = 0;
  res.set_content("ok\n", "text/plain");
}

}  // namespace fake_ocr
