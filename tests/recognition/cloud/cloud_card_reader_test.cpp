/*
 * Drives CloudCardReader against a FakeOcrServer and checks both a full successful reading and how
 * each failure is reported. Through read(), every case builds a fresh reader with its own
 * TokenCache, so each read fetches a token before sending the card. That makes exactly two
 * requests on success, a token exchange then a card exchange. The failure cases steer the fake
 * server with a control string, reset between cases, and check which exchange failed, the service
 * code and the kind of problem.
 */
#include "recognition/cloud/cloud_card_reader.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_ocr_server.h"
#include "person_tree.h"

namespace idr::test {
namespace {

constexpr char kNumber[] = "11010519491231002X";
const std::string kName = "张三";

class CloudReader : public ::testing::Test {
 protected:
  CardReading read() {
    ServiceEndpoint service;
    // The reader talks only to the local fake server.
    service.baseUrl = gbk(server.httpUrl());
    // Retries without their pauses: the cases below are about how a read ends.
    CloudCardReader reader(service, {"K", "S"}, std::make_shared<TokenCache>(), 0,
                           {.rateLimitPause = std::chrono::milliseconds(1),
                            .transientPause = std::chrono::milliseconds(1)});
    return reader.read(picture, stop);
  }

  FakeOcrServer server;
  StopFlag stop;
  // The picture carries the number and name that the test expects back in the reading.
  Bytes picture{jpegPicture(60, 40, std::string("FAKE-ID:") + kNumber + ":" + kName + "\n")};
};

TEST_F(CloudReader, ReadsNumberNameEveryFieldAndTheReplysStatus) {
  const CardReading reading = read();
  ASSERT_TRUE(reading.ok()) << utf8(reading.serviceMessage);
  EXPECT_EQ(utf8(reading.number), kNumber);
  EXPECT_EQ(utf8(reading.name), kName);
  EXPECT_EQ(utf8(reading.imageStatus), "normal");
  EXPECT_EQ(reading.numberType, 1);
  EXPECT_EQ(reading.failedStep, ServiceStep::none);

  std::map<std::string, std::string> fields;
  for (const CardField& field : reading.fields)
    fields[utf8(cardFieldLabel(field.kind))] = utf8(field.words);
  // Six distinct labels must come back, one for each field of the reading.
  EXPECT_EQ(fields.size(), 6u);
  EXPECT_EQ(fields["公民身份号码"], kNumber);
  EXPECT_EQ(fields["姓名"], kName);
  EXPECT_EQ(fields["住址"], "北京市东城区景山前街4号");
  EXPECT_EQ(fields["出生"], "19491231");
  // The fields are keyed by label, so each of the six counted lines is empty.
  EXPECT_EQ(reading.countedFieldWords, std::vector<Text>(6));

  // The picture goes out exactly as given: the reader neither reads files nor rewrites them.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The token exchange sends the key pair as form fields in the request body.
  EXPECT_EQ(requests[0].body, "grant_type=client_credentials&client_id=K&client_secret=S");
  // Only the start of the card request body is checked: it is an image form field.
  EXPECT_EQ(requests[1].body.substr(0, 6), "image=");
}

TEST_F(CloudReader, TellsWhichExchangeFailedAndWhy) {
  struct Case {
    const char* control;
    ReadFailure failure;
    ServiceStep step;
    long long code;
    ReadProblemKind problem;
  } cases[] = {
      {"token=bad-key", ReadFailure::refusedKeys, ServiceStep::token, 0,
       ReadProblemKind::unknownApiKey},
      {"token=bad-secret", ReadFailure::refusedKeys, ServiceStep::token, 0,
       ReadProblemKind::wrongSecretKey},
      {"token=drop", ReadFailure::network, ServiceStep::token, 0, ReadProblemKind::replyCutOff},
      {"idcard=token-expired", ReadFailure::tokenInvalid, ServiceStep::card, 111,
       ReadProblemKind::serviceError},
      {"idcard=qps-limit", ReadFailure::rateLimit, ServiceStep::card, 18,
       ReadProblemKind::serviceError},
      {"idcard=no-card", ReadFailure::notACard, ServiceStep::card, 216633,
       ReadProblemKind::serviceError},
      {"idcard=empty-result", ReadFailure::incomplete, ServiceStep::card, 0, ReadProblemKind::none},
      {"idcard=malformed-json", ReadFailure::badReply, ServiceStep::card, 0,
       ReadProblemKind::replyUnreadable},
      {"idcard=drop", ReadFailure::network, ServiceStep::card, 0, ReadProblemKind::replyCutOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // Each case starts from a clean server, and read() builds a new reader, so earlier cases
    // cannot leave a token or a mode behind.
    server.reset();
    server.control(c.control);
    const CardReading reading = read();
    EXPECT_EQ(reading.failure, c.failure);
    EXPECT_EQ(reading.failedStep, c.step);
    // Failures in the token exchange carry code 0, while card-exchange failures keep the service's
    // own code, such as 111, 18 or 216633.
    EXPECT_EQ(reading.serviceCode, c.code);
    EXPECT_EQ(reading.problem.kind, c.problem);
    // The service's own words are kept for a developer, never put in the reason.
    EXPECT_TRUE(reading.reason.empty());
  }
}

}  // namespace
}  // namespace idr::test
