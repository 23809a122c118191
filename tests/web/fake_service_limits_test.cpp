// The fake OCR service's account limits: request rate, token lifetime, daily quota, latency,
// and the counters tests read. The exchanges go through webExchange like the recognition's.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "fake_ocr_server.h"
#include "web/web_request.h"

namespace idr::test {
namespace {

using Clock = std::chrono::steady_clock;

// Posts the body to the address through webExchange and keeps only the reply body, so status and
// outcome are dropped and every check below reads the JSON text.
std::string post(const std::string& address, const std::string& body) {
  WebRequestArgs args;
  args.method = HttpMethod::post;
  args.body = Text(body);
  return webExchange(Text(address), args).body.str();
}

// Asks the token endpoint for a token with a client-credentials form; with no lifetime configured,
// the reply carries the one fixed token.
std::string requestToken(const FakeOcrServer& server) {
  return post(server.tokenAddress(), "grant_type=client_credentials&client_id=k&client_secret=s");
}

// A tiny form: the checks of interest come before the picture is looked at.
std::string readCard(const FakeOcrServer& server, const std::string& token) {
  // The token is appended as it stands to idcardAddress(), so an altered token such as token + "x"
  // reaches the server unchanged.
  return post(server.idcardAddress() + token, "image=AAAA&id_card_side=front");
}

// Returns the text after "access_token":" up to the next quote, or an empty string when the key is
// absent; a reply cut before the closing quote yields the rest of the reply.
std::string tokenIn(const std::string& reply) {
  const std::string key = "\"access_token\":\"";
  std::size_t at = reply.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  return reply.substr(at, reply.find('"', at) - at);
}

// The comma after the number keeps codes apart: hasError(reply, 1) does not match "error_code":18,
// and 18 does not match "error_code":180,.
bool hasError(const std::string& reply, int code) {
  return reply.find("\"error_code\":" + std::to_string(code) + ",") != std::string::npos;
}

TEST(FakeServiceLimits, RateLimitRefusesBurstsButNotAPacedClient) {
  // Two requests per second are allowed; the third in the same second is refused with error 18.
  FakeOcrServer server({.args = {"--qps-limit", "2"}});
  const std::string token = FakeOcrServer::accessToken();
  std::vector<std::string> burst;
  burst.reserve(3);
  // The three reads are sent back to back, so they fall well inside one second.
  for (int i = 0; i < 3; ++i) burst.push_back(readCard(server, token));
  EXPECT_FALSE(hasError(burst[0], 18)) << burst[0];
  EXPECT_FALSE(hasError(burst[1], 18)) << burst[1];
  EXPECT_TRUE(hasError(burst[2], 18)) << burst[2];
  EXPECT_NE(burst[2].find("\"error_msg\":\"Open api qps request limit reached\""),
            std::string::npos);

  // Waiting past the burst's second keeps it from counting against the paced run, and clearStats
  // makes the counters below cover only the six paced reads.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  server.clearStats();
  // Exactly two starts per second by the client's clock.
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < 6; ++i) {
    // Starts are at 0, 500, 1000, …, 2500 ms after start, so no one-second span of the client's
    // clock holds more than two of them.
    std::this_thread::sleep_until(start + i * std::chrono::milliseconds(500));
    const std::string reply = readCard(server, token);
    EXPECT_FALSE(hasError(reply, 18)) << i << ": " << reply;
  }
  const test::ServiceStats stats = server.stats();
  EXPECT_EQ(stats.cardRequests, 6);
  EXPECT_EQ(stats.qpsRefusals, 0);
  // The fixed accessToken() is used directly, so no token request is counted.
  EXPECT_EQ(stats.tokenRequests, 0);
  int total = 0;
  // The per-second buckets must add up to the six reads, so no request is left out of the buckets.
  for (int count : stats.cardRequestsPerSecond) total += count;
  EXPECT_EQ(total, 6);
}

TEST(FakeServiceLimits, ExpiringTokens) {
  // With a one-second lifetime, each token request issues a new token that the reply reports as
  // "expires_in":1.
  FakeOcrServer server({.args = {"--token-lifetime-s", "1"}});
  const std::string reply = requestToken(server);
  EXPECT_NE(reply.find("\"expires_in\":1,"), std::string::npos) << reply;
  const std::string token = tokenIn(reply);
  ASSERT_FALSE(token.empty());
  EXPECT_NE(tokenIn(requestToken(server)), token);  // every request issues its own

  EXPECT_TRUE(hasError(readCard(server, token), 216633));  // accepted: no identity in "AAAA"
  // Adding one character makes the token unknown, which gives error 110 rather than the expiry
  // error.
  EXPECT_TRUE(hasError(readCard(server, token + "x"), 110));
  EXPECT_TRUE(hasError(readCard(server, FakeOcrServer::accessToken()), 110));  // never issued
  // Sleeping 1100 ms outlasts the 1 s lifetime, so the same token now gets error 111.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const std::string expired = readCard(server, token);
  EXPECT_TRUE(hasError(expired, 111)) << expired;
  EXPECT_NE(expired.find("\"error_msg\":\"Access token expired\""), std::string::npos);
  EXPECT_EQ(server.stats().expiredTokens, 1);
  // A freshly requested token passes the token check again and reaches the picture check (216633).
  EXPECT_TRUE(hasError(readCard(server, tokenIn(requestToken(server))), 216633));
}

TEST(FakeServiceLimits, DailyQuotaAndCounters) {
  FakeOcrServer server;
  // Two card reads are allowed; the third is refused with error 17.
  server.setDailyQuota(2);
  const std::string token = tokenIn(requestToken(server));
  EXPECT_EQ(token, FakeOcrServer::accessToken());  // no lifetime: the one fixed token
  EXPECT_FALSE(hasError(readCard(server, token), 17));
  EXPECT_FALSE(hasError(readCard(server, token), 17));
  const std::string refused = readCard(server, token);
  EXPECT_TRUE(hasError(refused, 17)) << refused;
  EXPECT_NE(refused.find("\"error_msg\":\"Open api daily request limit reached\""),
            std::string::npos);
  test::ServiceStats stats = server.stats();
  EXPECT_EQ(stats.tokenRequests, 1);
  // The refused read is still counted as a card request, so 2 accepted plus 1 refused gives 3.
  EXPECT_EQ(stats.cardRequests, 3);
  EXPECT_EQ(stats.quotaRefusals, 1);
  // The test expects all three reads to land in the same second, so the peak equals the total.
  EXPECT_EQ(stats.peakCardRequestsPerSecond, 3);

  server.setDailyQuota(2);  // a new day
  EXPECT_FALSE(hasError(readCard(server, token), 17));
  // After reset, a read goes through with no quota and every counter starts from zero.
  server.reset();  // no quota, counters cleared
  EXPECT_EQ(server.stats().cardRequests, 0);
}

TEST(FakeServiceLimits, LatencyComesBeforeEveryReply) {
  FakeOcrServer server;
  // Each reply is held back 300 ms, so even the token request takes at least that long.
  server.setLatencyMs(300);
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(tokenIn(requestToken(server)), FakeOcrServer::accessToken());
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
}

}  // namespace
}  // namespace idr::test
