/*
 * Tests CloudCardReader's token handling, request pacing, retries and the ways an exchange can
 * end, all against a FakeOcrServer whose statistics count token and card requests. Readers made
 * through reader() share the fixture's TokenCache and the short kQuickRetries pauses, so retry
 * paths finish quickly. A reset of the server clears both its issued tokens and its counters.
 * Several tests read from many threads at once to check that one token request serves them all and
 * that pacing keeps the server's rate limit from refusing. Others check that keys and tokens
 * containing unexpected characters are rejected before or instead of any request.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "canned_service.h"
#include "fake_ocr_server.h"
#include "person_tree.h"
#include "recognition/cloud/cloud_card_reader.h"

namespace idr::test {
namespace {

constexpr char kNumber[] = "11010519491231002X";

// Short pauses between tries, so the retry paths run in a test's time.
constexpr RetryPolicy kQuickRetries{.rateLimitRetries = 5,
                                    .transientRetries = 3,
                                    .rateLimitPause = std::chrono::milliseconds(20),
                                    .transientPause = std::chrono::milliseconds(20)};

class CloudService : public ::testing::Test {
 protected:
  ServiceEndpoint endpoint() const {
    ServiceEndpoint service;
    service.baseUrl = gbk(server.httpUrl());
    return service;
  }

  // A requestsPerSecond of 0 leaves reads unpaced, as every test here uses except the rate-limit
  // one.
  CloudCardReader reader(int requestsPerSecond = 0) {
    return CloudCardReader(endpoint(), {"K", "S"}, tokens, requestsPerSecond, kQuickRetries);
  }

  int cardRequests() const { return server.stats().cardRequests; }
  int tokenRequests() const { return server.stats().tokenRequests; }

  FakeOcrServer server;
  // Shared by every reader the fixture makes, so a token fetched once serves later reads.
  std::shared_ptr<TokenCache> tokens = std::make_shared<TokenCache>();
  StopFlag stop;
  Bytes picture{jpegPicture(60, 40, std::string("FAKE-ID:") + kNumber + ":张三\n")};
};

TEST_F(CloudService, OneTokenServesEveryReadUntilTheServiceRefusesIt) {
  server.setTokenLifetimeSeconds(600);
  CloudCardReader cards = reader();
  // With a 600-second lifetime, three reads make one token request and three card requests.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(cards.read(picture, stop).ok());
  EXPECT_EQ(tokenRequests(), 1);
  EXPECT_EQ(cardRequests(), 3);

  // The service forgets every token it issued: the next read is refused with 110, fetches one
  // new token and sends the card again.
  server.reset();
  const CardReading reading = cards.read(picture, stop);
  EXPECT_TRUE(reading.ok()) << utf8(reading.reason);
  // After the reset, the counters restart: one new token request, and two card requests, the
  // refused one and its resend.
  EXPECT_EQ(tokenRequests(), 1);
  EXPECT_EQ(cardRequests(), 2);

  // A token refused again right after a fresh one is not fetched a third time.
  server.reset();
  server.setIdcardMode("token-expired");
  EXPECT_EQ(cards.read(picture, stop).failure, ReadFailure::tokenInvalid);
  // Both card requests are refused, and the counts show no second token request after the fresh
  // one.
  EXPECT_EQ(tokenRequests(), 1);
  EXPECT_EQ(cardRequests(), 2);
}

TEST_F(CloudService, AnExpiredTokenIsRenewedBeforeItIsSent) {
  server.setTokenLifetimeSeconds(1);
  CloudCardReader cards = reader();
  ASSERT_TRUE(cards.read(picture, stop).ok());
  // The sleep of 1100 ms outlasts the one-second lifetime, so the second read must notice the
  // expiry itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_TRUE(cards.read(picture, stop).ok());
  EXPECT_EQ(tokenRequests(), 2);
  // The server never saw an expired token, so the renewal happened before sending, not after a
  // refusal.
  EXPECT_EQ(server.stats().expiredTokens, 0);
}

TEST_F(CloudService, ReadsOnManyThreadsShareOneTokenRequest) {
  // Each exchange takes 100 ms, so all six reads arrive while the first token request is still
  // pending.
  server.setLatencyMs(100);
  CloudCardReader cards = reader();
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&] { ok += cards.read(picture, stop).ok() ? 1 : 0; });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(ok, 6);
  EXPECT_EQ(tokenRequests(), 1);
}

TEST_F(CloudService, ATokenLifetimeAtTheLargestNumberStillServesEveryRead) {
  // The largest signed 64-bit value. Adding it to a clock reading would go past the 64-bit range,
  // yet the token must stay in use for all six reads.
  server.setTokenExpiresIn("9223372036854775807");
  server.setLatencyMs(100);
  CloudCardReader cards = reader();
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] { ok += cards.read(picture, stop).ok() ? 1 : 0; });
  for (std::thread& thread : threads) thread.join();
  // Two more reads after the threads finish must reuse the same token.
  for (int i = 0; i < 2; ++i) ok += cards.read(picture, stop).ok() ? 1 : 0;
  EXPECT_EQ(ok, 6);
  EXPECT_EQ(tokenRequests(), 1);
}

TEST_F(CloudService, ErrorEighteenIsWaitedForABoundedTimeInAll) {
  server.setIdcardMode("qps-limit");
  // With 1000 allowed retries, only the 200 ms total wait can end the loop.
  CloudCardReader cards(endpoint(), {"K", "S"}, tokens, 0,
                        {.rateLimitRetries = 1000,
                         .rateLimitPause = std::chrono::milliseconds(20),
                         .rateLimitTotalWait = std::chrono::milliseconds(200)});
  EXPECT_EQ(cards.read(picture, stop).failure, ReadFailure::rateLimit);
  // Pauses of at least 10, 20, 40, 80, 80 ... ms reach 200 ms within a handful of tries.
  EXPECT_LE(cardRequests(), 10);
}

TEST_F(CloudService, KeysWithAControlCharacterAreRefusedBeforeAnyRequest) {
  // A CR LF in the key and a tab in the secret must each give badKeys at the token step.
  for (const KeyPair& keys : {KeyPair{"K\r\nX-Evil: 1", "S"}, KeyPair{"K", Text("S\tT")}}) {
    CloudCardReader cards(endpoint(), keys);
    const CardReading reading = cards.read(picture, stop);
    EXPECT_EQ(reading.failure, ReadFailure::badKeys);
    EXPECT_EQ(reading.failedStep, ServiceStep::token);
  }
  // Neither key pair reached the server.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CloudService, ATokenWithCharactersNoTokenHasIsNeverSent) {
  // Each token holds characters the reader does not accept in a token: escaped CR LF, &, #, a
  // space, percent escapes, or slashes with dots.
  for (const char* token : {"abc\\r\\nX-Injected: 1", "a&b#c", "a b", "a%0D%0Ab", "t/../x"}) {
    SCOPED_TRACE(token);
    // CannedService answers the token exchange with the given token, and the card exchange with an
    // empty result that is never reached.
    CannedService canned(std::string(R"({"access_token": ")") + token + R"(", "expires_in": 60})",
                         R"({"words_result": {}})");
    ServiceEndpoint service;
    service.baseUrl = gbk(canned.url());
    CloudCardReader cards(service, {"K", "S"});
    const CardReading reading = cards.read(picture, stop);
    EXPECT_EQ(reading.failure, ReadFailure::badReply);
    EXPECT_EQ(reading.failedStep, ServiceStep::token);
  }
}

TEST_F(CloudService, TheTokenGoesIntoTheAddressAsIssued) {
  CloudCardReader cards = reader();
  ASSERT_TRUE(cards.read(picture, stop).ok());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The token appears unchanged as the access_token query parameter of the card request.
  EXPECT_EQ(requests[1].target,
            "/rest/2.0/ocr/v1/idcard?access_token=" + FakeOcrServer::accessToken());
}

TEST_F(CloudService, ARequestLimitThatMatchesTheAccountDrawsNoRefusal) {
  // The server refuses more than 4 requests a second, and the reader is paced at the same 4.
  server.setQpsLimit(4);
  CloudCardReader cards = reader(4);
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // Four threads of three reads give 12 reads in all.
      for (int i = 0; i < 3; ++i) ok += cards.read(picture, stop).ok() ? 1 : 0;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(ok, 12);
  // Unpaced, the twelve reads would arrive together and draw refusals. Arrival times themselves
  // are not compared with the limit: a loaded machine delays one send and bunches it with the next.
  EXPECT_EQ(server.stats().qpsRefusals, 0);
}

TEST_F(CloudService, PassingFaultsAreTriedAgainABoundedNumberOfTimes) {
  struct Case {
    const char* control;
    ReadFailure failure;
    int cardRequests;  // the first try and its retries
  } cases[] = {
      {"idcard=qps-limit", ReadFailure::rateLimit, 6},
      {"idcard=server-error", ReadFailure::httpStatus, 4},
      {"idcard=drop", ReadFailure::network, 4},
      {"idcard=no-card", ReadFailure::notACard, 1},  // a verdict, not a fault: no retry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    server.reset();
    server.control(c.control);
    CloudCardReader cards = reader();
    const CardReading reading = cards.read(picture, stop);
    EXPECT_EQ(reading.failure, c.failure);
    // retries counts only the repeats, one fewer than the card requests.
    EXPECT_EQ(reading.retries, c.cardRequests - 1);
    EXPECT_EQ(cardRequests(), c.cardRequests);
  }
}

TEST_F(CloudService, AnAnswerWithAnErrorStatusIsAFailureWhateverItsBody) {
  // The fake server answers 404 while still sending a result body.
  server.control("idcard=status-with-result&reply_status=404");
  const CardReading reading = reader().read(picture, stop);
  EXPECT_EQ(reading.failure, ReadFailure::httpStatus);
  // No number is taken from the body of an error status.
  EXPECT_TRUE(reading.number.empty());
  EXPECT_EQ(reading.problem.kind, ReadProblemKind::httpStatus);
  EXPECT_EQ(reading.problem.code, 404);
}

TEST_F(CloudService, ARedirectIsAFailureNamingWhereItPointedWithoutFollowingIt) {
  FakeOcrServer elsewhere;
  server.setIdcardMode("redirect");
  // A second server is the redirect target, with status 307.
  server.setRedirect("http://localhost:" + std::to_string(elsewhere.port()), 307);
  const CardReading reading = reader().read(picture, stop);
  EXPECT_EQ(reading.failure, ReadFailure::redirected);
  // Where it pointed, but not the token in the address it named.
  EXPECT_EQ(reading.problem.kind, ReadProblemKind::redirected);
  EXPECT_EQ(utf8(reading.problem.words), "http://localhost:" + std::to_string(elsewhere.port()));
  // The second server received nothing, so the redirect was not followed.
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_EQ(cardRequests(), 1);
}

TEST_F(CloudService, AReplyDrippingInEndsAtTheExchangesDeadline) {
  // A byte arrives every 200 ms, so the reply never finishes before the 1000 ms deadline, even
  // though the connection never goes silent.
  server.control("idcard=drip&drip_interval_ms=200");
  ServiceEndpoint service = endpoint();
  service.deadlineMs = 1000;
  CloudCardReader cards(service, {"K", "S"}, tokens, 0, kQuickRetries);
  const CardReading reading = cards.read(picture, stop);
  EXPECT_EQ(reading.failure, ReadFailure::network);
  EXPECT_EQ(reading.problem.kind, ReadProblemKind::pastDeadline);
  EXPECT_EQ(cardRequests(), 1);  // an endless reply is not tried again
}

TEST_F(CloudService, AStopEndsAReadThatTheServiceNeverAnswers) {
  // The delay is 600000 ms, far beyond the test's run, so only the stop can end the read.
  server.control("idcard=slow&delay_ms=600000");
  CloudCardReader cards = reader();
  CardReading reading;
  std::thread read([&] { reading = cards.read(picture, stop); });
  while (cardRequests() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  stop.request();
  read.join();
  EXPECT_EQ(reading.failure, ReadFailure::cancelled);
  // The cancelled read is not tried again.
  EXPECT_EQ(cardRequests(), 1);
}

}  // namespace
}  // namespace idr::test
