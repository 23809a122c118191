#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "form.h"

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
};

bool isTokenMode(const std::string& mode);
bool isIdcardMode(const std::string& mode);

// The service's routes plus the control routes, shared by the HTTP and the HTTPS listener.
class FakeService {
 public:
  explicit FakeService(Settings settings) : initial_(settings), settings_(std::move(settings)) {}
  void addRoutes(httplib::Server& server, const std::string& scheme);

 private:
  void handle(const httplib::Request& req, httplib::Response& res, const std::string& scheme);
  void handleControl(const httplib::Request& req, httplib::Response& res);
  void record(const httplib::Request& req, const std::string& scheme);
  std::string answerToken(const httplib::Request& req, const Settings& settings);
  std::string answerIdcard(const httplib::Request& req, const Settings& settings);
  void deliver(const httplib::Request& req, httplib::Response& res, const std::string& mode,
               const Settings& settings, std::string body);
  std::uint64_t nextLogId();

  const Settings initial_;  // what "reset" goes back to
  std::mutex mutex_;        // guards everything below
  Settings settings_;
  nlohmann::ordered_json records_ = nlohmann::ordered_json::array();
  std::uint64_t logId_ = 1700000000000000;
};

}  // namespace fake_ocr
