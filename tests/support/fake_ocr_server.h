#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "temp_dir.h"

namespace idr::test {

// One request as the fake OCR service received it.
struct RecordedRequest {
  std::string scheme;  // "http" or "https"
  std::string method;
  std::string target;                                        // path and query as sent
  std::string path;                                          // without the query
  std::vector<std::pair<std::string, std::string>> headers;  // sorted by name, not wire order
  std::string body;                                          // exact bytes

  // The value of the first header of that name (ASCII case ignored), or "" when absent.
  std::string header(const std::string& name) const;
  bool hasHeader(const std::string& name) const;
};

// What the fake OCR service counted since start, reset or clearStats().
struct ServiceStats {
  int tokenRequests = 0;
  int cardRequests = 0;
  int qpsRefusals = 0;                     // error 18 from the rate limit
  int quotaRefusals = 0;                   // error 17
  int expiredTokens = 0;                   // error 111 from a token's lifetime
  int peakCardRequestsPerSecond = 0;       // most arrivals within any one second
  std::vector<int> cardRequestsPerSecond;  // arrivals in each second since the first
};

// Starts tools/fake-ocr-server on free ports of 127.0.0.1 and stops it when destroyed.
// The process also ends by itself when the test process dies.
// Under Wine (a Windows build of the tests) it is the build machine's Linux program, started
// through Wine's support for Unix programs (its certificate made there too); there it ends by
// itself after ten minutes at the latest if a test dies.
class FakeOcrServer {
 public:
  struct Options {
    bool https = false;                  // also serve HTTPS with a throwaway certificate
    std::vector<std::string> args = {};  // further command-line options (see the README)
  };
  FakeOcrServer();
  explicit FakeOcrServer(Options options);
  ~FakeOcrServer();
  FakeOcrServer(const FakeOcrServer&) = delete;
  FakeOcrServer& operator=(const FakeOcrServer&) = delete;

  int port() const { return port_; }
  int tlsPort() const { return tlsPort_; }
  std::string httpUrl() const;   // "http://127.0.0.1:PORT", no final "/"
  std::string httpsUrl() const;  // "https://127.0.0.1:PORT"; needs Options::https
  // Full addresses in the form the recognition procedure builds them.
  std::string tokenAddress(bool https = false) const;   // .../oauth/2.0/token?
  std::string idcardAddress(bool https = false) const;  // ...?access_token=
  // PEM file of the certificate (for WebRequestArgs::caFile); "" without Options::https.
  const std::string& caFile() const { return caFile_; }

  // The token the service issues and accepts (unless --access-token changes it).
  static std::string accessToken();
  // The marker that gives a picture an identity: "FAKE-ID:" NUMBER ":" NAME "\n" (name UTF-8).
  static std::string identityMarker(const std::string& number, const std::string& utf8Name);

  // Run-time switches; each returns after the service has taken it. Modes: see the README.
  void setTokenMode(const std::string& mode);
  void setIdcardMode(const std::string& mode);
  void setDelayMs(int milliseconds);
  void setOversizeBytes(std::size_t bytes);
  void setDefaultIdentity(const std::string& number, const std::string& utf8Name);
  void clearDefaultIdentity();
  void setLatencyMs(int milliseconds);  // before every reply
  // 0: none. The limit counts arrivals within the window (800 ms unless given, 1000: strict).
  void setQpsLimit(int requestsPerSecond, int windowMs = 800);
  void setTokenLifetimeSeconds(int seconds);  // 0: the one fixed token, never expiring
  void setDailyQuota(int cardCalls);          // 0: none; setting it starts a new day
  // The "redirect" mode's Location base (e.g. "http://localhost:PORT") and status.
  void setRedirect(const std::string& base, int status = 302);
  // The "canned" mode: identity-card requests that pass the account checks get `body` as it is.
  void setCardReply(const std::string& body);
  // expires_in of every token reply, as digits (up to 2^63-1); "" goes back to the lifetime.
  void setTokenExpiresIn(const std::string& digits);
  void reset();  // start-up settings back, records and counters cleared
  // Any control form, e.g. "idcard=slow&delay_ms=500"; fails the test on a refusal.
  void control(const std::string& form);

  std::vector<RecordedRequest> requests() const;
  void clearRequests();
  ServiceStats stats() const;
  void clearStats();

 private:
  void stop();
  std::string get(const std::string& path) const;

  std::unique_ptr<TempDir> workDir_;  // certificate and key
  std::string caFile_;
#ifdef _WIN32
  std::string runFolder_;  // Unix folder with the server's output and process id
#endif
  pid_t pid_ = -1;
  int stdinFd_ = -1;  // closing it tells the server to exit
  int port_ = -1;
  int tlsPort_ = -1;
};

}  // namespace idr::test
