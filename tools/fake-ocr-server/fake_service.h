#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "form.h"
#include "rate_window.h"

namespace fake_ocr {

// What the service does; switched at start by options and at run time by POST /__control.
struct Settings {
  std::string tokenMode = "normal";   // how the token path answers
  std::string idcardMode = "normal";  // how the identity-card path answers
  int delayMs = 3000;                 // for the "slow" mode
  std::size_t oversizeBytes = (std::size_t{64} << 20) + (std::size_t{1} << 20);  // "oversized"
  std::optional<Identity> defaultIdentity;  // for pictures without a marker
  std::string accessToken = "24.fake0123456789abcdef0123456789ab.2592000.1700000000.282335-1";
  std::string apiKey;     // expected client_id; empty accepts any non-empty key
  std::string secretKey;  // expected client_secret; empty accepts any non-empty key
  bool record = true;     // keep every request for /__requests (off for benchmarks)

  int latencyMs = 0;  // added before every reply of the service's paths
  int qpsLimit = 0;   // identity-card requests per second; more answer error 18; 0: none
  int qpsWindowMs = static_cast<int>(RateWindow::kDefaultLimitWindow.count());  // 1..1000
  int tokenLifetimeS = 0;     // > 0: every token request issues a new token that expires (111)
  int dailyQuota = 0;         // identity-card calls answered before error 17; 0: none
  int redirectStatus = 302;   // status of the redirect modes
  std::string redirectTo;     // "redirect" mode: Location is this base plus the request target
  int replyStatus = 500;      // "status-with-result" mode: this status, the normal body
  int dripIntervalMs = 1000;  // "drip" mode: one byte of the reply per interval
  std::string cardReply;      // "canned" mode: the identity-card path answers this body as it is
  std::optional<long long> tokenExpiresIn;  // expires_in of token replies instead of the lifetime
};

// What the service has seen since start or the last reset (GET /__stats).
struct Stats {
  int tokenRequests = 0;
  int cardRequests = 0;
  int qpsRefusals = 0;    // error 18 from the rate limit
  int quotaRefusals = 0;  // error 17
  int expiredTokens = 0;  // error 111 from a token's lifetime
  RateWindow cardArrivals;
};

bool isTokenMode(const std::string& mode);
bool isIdcardMode(const std::string& mode);
bool isRedirectStatus(const std::string& status);

// The service's routes plus the control routes, shared by the HTTP and the HTTPS listener.
class FakeService {
 public:
  explicit FakeService(Settings settings) : initial_(settings), settings_(std::move(settings)) {}
  void addRoutes(httplib::Server& server, const std::string& scheme);
  // Where the plain-HTTP listener is, for the "redirect-to-http" mode.
  void setPlainBase(std::string base) { plainBase_ = std::move(base); }

 private:
  void handle(const httplib::Request& req, httplib::Response& res, const std::string& scheme);
  void handleControl(const httplib::Request& req, httplib::Response& res);
  void record(const httplib::Request& req, const std::string& scheme);
  std::string answerToken(const httplib::Request& req, const Settings& settings);
  std::string answerIdcard(const httplib::Request& req, const Settings& settings, int refusal);
  // Token, rate and quota checks of an identity-card request at its arrival; an error code or 0.
  int admitCard(const httplib::Request& req, const Settings& settings);
  std::string issueToken(const Settings& settings);
  std::string statsJson() const;
  void deliver(const httplib::Request& req, httplib::Response& res, const std::string& mode,
               const Settings& settings, std::string body);
  std::uint64_t nextLogId();
  void forgetRecords();

  const Settings initial_;  // what "reset" goes back to
  std::mutex mutex_;        // guards everything below
  Settings settings_;
  nlohmann::ordered_json records_ = nlohmann::ordered_json::array();
  // The body sizes of the kept records, oldest first: the oldest go once they pass the budget.
  static constexpr std::size_t kRecordedBodyBudget = std::size_t{256} << 20;
  std::deque<std::size_t> recordedBodyBytes_;
  std::size_t recordedBytes_ = 0;
  std::uint64_t logId_ = 1700000000000000;
  std::map<std::string, Clock::time_point> issuedTokens_;  // with a token lifetime only
  int tokenSerial_ = 0;
  int quotaUsed_ = 0;
  Stats stats_;
  std::string plainBase_;  // "http://host:port"
};

}  // namespace fake_ocr
