/*
 * Tests reading one card picture against a fake recognition service, through both the batch run's
 * step and the dropped-picture path. The fixture starts a FakeOcrServer and points the service
 * endpoint at it. Each test recognises a picture written into a temporary folder, then checks
 * three things: the requests the server recorded, the outcome returned, and what the ShownReports
 * double received for result, status, preview and clipboard. Tests that loop over cases reset the
 * server or swap the service address between cases, so each case starts from a clean exchange.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canned_service.h"
#include "fake_ocr_server.h"
#include "person_tree.h"
#include "platform/content_hash.h"
#include "recognition/cloud/cloud_card_reader.h"
#include "shown_reports.h"
#include "temp_dir.h"
#include "workflow/card_recognition.h"
#include "workflow/run_plan.h"

namespace idr::test {
namespace {

constexpr char kNumber[] = "11010519491231002X";
const std::string kName = "张三";
// The result text ends with one CRLF per field the reply counts. The fake service's successful
// replies count six, a reply counting one gives a single line, and a huge count is held to one
// hundred.
const std::string kSixLines = "\r\n\r\n\r\n\r\n\r\n\r\n";

// Base64 with "+", "/" and "=" percent-encoded, as the form body carries it.
std::string formPicture(const std::string& bytes) {
  // Only "+", "/" and "=" are escaped because the other base64 characters pass through a form body
  // unchanged. For example, the byte 0xFB encodes to "+w==" and becomes "%2Bw%3D%3D".
  std::string encoded(base64Encode(Bytes(bytes)).view());
  std::string out;
  for (char c : encoded) {
    if (c == '+')
      out += "%2B";
    else if (c == '/')
      out += "%2F";
    else if (c == '=')
      out += "%3D";
    else
      out += c;
  }
  return out;
}

// Retries without their pauses: these tests are about what a recognition shows.
constexpr RetryPolicy kQuickRetries{.rateLimitPause = std::chrono::milliseconds(1),
                                    .transientPause = std::chrono::milliseconds(1)};

class Recognition : public ::testing::Test {
 protected:
  // Every test starts against the shared fake server with the key pair "K"/"S"; tests that need
  // other keys or another server override these fields.
  void SetUp() override {
    service.baseUrl = gbk(server.httpUrl());
    options.keys = {"K", "S"};
  }

  fs::path card(int width = 120) {
    fs::path path = dir.path() / u8Path(kIdName);
    // The picture's payload carries kNumber and kName after a "FAKE-ID:" marker, and successful
    // tests expect exactly these two values back.
    writeFile(path, jpegPicture(width, 80, std::string("FAKE-ID:") + kNumber + ":" + kName + "\n"));
    return path;
  }

  // The batch run's step for one picture, with the key pair, order and separator of `options`:
  // read on one of its reading threads, then shown in the order of the list.
  RecognitionOutcome recognize(const fs::path& path) {
    // A fresh TokenCache per call means every recognition first asks for a token, so one
    // recognition records two requests: token, then idcard.
    CloudCardReader reader(service, options.keys, std::make_shared<TokenCache>(), 0, kQuickRetries);
    // readingStarted comes before the read and pictureOpened after it, the order in which a batch
    // run reports to the display. ResultCopy::none keeps the clipboard out of the batch path.
    shown.readingStarted();
    const CardPictureRead read = readCardPicture(textPath(path), reader, stop);
    shown.pictureOpened(read.picture);
    return showCardRead(read, {options.order, options.separator}, ResultCopy::none, shown);
  }

  // A dropped picture, recognised with the built-in key pair.
  RecognitionOutcome drop(const fs::path& path) {
    CloudCardReader reader(service, defaults::builtInKeyPair(), std::make_shared<TokenCache>(), 0,
                           kQuickRetries);
    // The dropped-picture path ignores options entirely, using the built-in key pair and its own
    // fixed order and separator.
    return recognizeDroppedFile(textPath(path), reader, shown, stop);
  }

  TempDir dir;
  FakeOcrServer server;
  ServiceEndpoint service;
  RunOptions options;
  ShownReports shown;
  StopFlag stop;
};

TEST_F(Recognition, SendsTheTokenAndRecognitionRequestsByteForByte) {
  const fs::path path = card();
  // The keys are sent exactly as typed; this service accepts only these two, verbatim.
  FakeOcrServer keyed({false, {"--api-key", "my key", "--secret-key", " secret "}});
  service.baseUrl = gbk(keyed.httpUrl());
  options.keys = {"my key", " secret "};
  EXPECT_TRUE(recognize(path).recognised());

  const auto requests = keyed.requests();
  ASSERT_EQ(requests.size(), 2u);
  const auto& token = requests[0];
  EXPECT_EQ(token.method, "POST");
  EXPECT_EQ(token.target, "/oauth/2.0/token?");
  // The token form body is built without percent-encoding, so the space inside "my key" stays a
  // literal space.
  EXPECT_EQ(token.body, "grant_type=client_credentials&client_id=my key&client_secret= secret ");

  const auto& recognition = requests[1];
  EXPECT_EQ(recognition.method, "POST");
  EXPECT_EQ(recognition.target,
            "/rest/2.0/ocr/v1/idcard?access_token=" + FakeOcrServer::accessToken());
  EXPECT_EQ(recognition.body, "image=" + formPicture(readFile(path)) + "&id_card_side=front");
  for (const auto& request : requests) {
    const std::string address = keyed.httpUrl() + request.target;
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.header("Accept"), "*/*");
    EXPECT_EQ(request.header("Accept-Language"), "zh-cn");
    // Referer repeats the full address of the request itself, which is the base URL followed by
    // the target.
    EXPECT_EQ(request.header("Referer"), address);
    EXPECT_EQ(request.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  }

  // Not encoded either: an "&" in a key splits the form, as typed.
  keyed.clearRequests();
  // Changing only the API key reuses the keyed server's recorded log after clearRequests, so at(0)
  // is this run's token request.
  options.keys.apiKey = "a&b";
  recognize(path);
  EXPECT_EQ(keyed.requests().at(0).body,
            "grant_type=client_credentials&client_id=a&b&client_secret= secret ");
}

TEST_F(Recognition, OrdersNumberAndNameWithTheSeparatorThenOneLinePerCountedField) {
  const fs::path path = card();
  struct Case {
    NameOrder order;
    const char* separator;
    std::string expected;
  } cases[] = {
      {NameOrder::numberFirst, "-", std::string(kNumber) + "-" + kName},
      {NameOrder::nameFirst, "_", kName + "_" + kNumber},
      {NameOrder::numberFirst, "", std::string(kNumber) + kName},
  };
  for (const Case& c : cases) {
    options.order = c.order;
    options.separator = c.separator;
    const RecognitionOutcome outcome = recognize(path);
    EXPECT_TRUE(outcome.recognised()) << utf8(outcome.failure);
    EXPECT_EQ(utf8(outcome.resultText), c.expected + kSixLines);
    EXPECT_EQ(utf8(shown.result()), c.expected + kSixLines);
    // After a success the status is hidden but keeps its waiting caption, ready to be shown on the
    // next reading.
    EXPECT_FALSE(shown.statusVisible());
    EXPECT_EQ(utf8(shown.statusCaption()), "识别中 请等待");
  }
  EXPECT_EQ(shown.preview(), Bytes(readFile(path)));
  EXPECT_FALSE(shown.clipboardWasSet());  // only dropped pictures go to the clipboard
}

TEST_F(Recognition, WithNeitherOrderSelectedTheOldResultStaysAndTheRunFails) {
  const fs::path path = card();
  // With no order chosen, nothing is formatted, so the previous result stays and only the six line
  // ends are appended.
  options.order = NameOrder::unselected;
  shown.setResult("old");
  const RecognitionOutcome outcome = recognize(path);
  EXPECT_EQ(utf8(shown.result()), "old" + kSixLines);
  EXPECT_FALSE(outcome.recognised());
  EXPECT_TRUE(shown.statusVisible());
}

TEST_F(Recognition, DroppedPictureIgnoresOrderAndSeparatorAndFillsTheClipboard) {
  const fs::path path = card();
  options.order = NameOrder::nameFirst;
  options.separator = "+";
  const RecognitionOutcome outcome = drop(path);
  const std::string expected = std::string(kNumber) + "-" + kName + kSixLines;
  EXPECT_EQ(utf8(outcome.resultText), expected);
  EXPECT_EQ(utf8(shown.clipboard()), expected);
  EXPECT_FALSE(shown.statusVisible());
  // The built-in key pair goes into the token request.
  const KeyPair builtIn = defaults::builtInKeyPair();
  // requests()[0] is the token request, because the fresh cache in drop() fetches a token before
  // recognising.
  EXPECT_EQ(server.requests()[0].body,
            "grant_type=client_credentials&client_id=" + builtIn.apiKey.str() +
                "&client_secret=" + builtIn.secretKey.str());
}

TEST_F(Recognition, AWidePictureIsSentAndLeftAsItIs) {
  // Shrinking the card is the batch run's journaled step after a success, never the reading's.
  const fs::path path = card(900);
  const std::string original = readFile(path);
  EXPECT_TRUE(recognize(path).recognised());
  EXPECT_TRUE(drop(path).recognised());
  EXPECT_EQ(readFile(path), original);
  int recognitions = 0;
  for (const auto& request : server.requests()) {
    // Token requests lack "/ocr/" in their target and are skipped, leaving one idcard request from
    // recognize() and one from drop().
    if (request.target.find("/ocr/") == std::string::npos) continue;
    ++recognitions;
    EXPECT_EQ(request.body, "image=" + formPicture(original) + "&id_card_side=front");
  }
  EXPECT_EQ(recognitions, 2);
}

TEST_F(Recognition, FailedExchangesShowTheirReasonAndLeaveTheClipboardAlone) {
  const fs::path path = card();
  struct Case {
    const char* control;  // switch of the fake service
    std::string reason;
  } cases[] = {
      {"token=bad-key", "取访问令牌失败：API Key 不正确，识别服务没有这个密钥"},
      {"token=bad-secret", "取访问令牌失败：Secret Key 与 API Key 不匹配"},
      {"token=drop", "取访问令牌失败：识别服务的回复不完整（已重试3次）"},
      {"idcard=token-expired", "访问令牌已过期（代码 111）"},
      {"idcard=qps-limit", "请求过于频繁，超出账号的每秒请求数（代码 18）（已重试5次）"},
      {"idcard=no-card", "照片不是可识别的身份证正面（代码 216633）"},
      {"idcard=empty-result", "未识别到证件号码和姓名"},
      {"idcard=malformed-json", "识别服务无回复或回复无法解读"},
      {"idcard=truncated-json", "识别服务无回复或回复无法解读"},
      {"idcard=drop", "识别服务的回复不完整（已重试3次）"},
      {"idcard=drop-mid", "识别服务的回复不完整（已重试3次）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // Resetting clears the previous case's switch and recorded requests before the next control is
    // set.
    server.reset();
    server.control(c.control);
    // Presetting the clipboard lets the test detect any write; a failed drop must leave "before"
    // in place.
    shown.setClipboard("before");
    const RecognitionOutcome outcome = drop(path);
    EXPECT_EQ(utf8(outcome.failure), c.reason);
    EXPECT_TRUE(shown.statusVisible());
    EXPECT_EQ(utf8(shown.statusCaption()), "识别失败：" + c.reason);
    EXPECT_EQ(utf8(shown.clipboard()), "before");
    // A failed reading still writes a result, and that result begins with "-" where a number-first
    // result would begin with digits.
    EXPECT_EQ(utf8(shown.result()).substr(0, 1), "-");
  }
}

TEST_F(Recognition, RepliesThatAreScriptButNotJsonAreNeverRun) {
  const fs::path path = card();
  const std::string token = R"({"access_token": "t"})";
  const std::string asScript =
      R"({words_result: {"公民身份号码": {words: "110105194912310038"}, "姓名": {words: "李四"}}, )"
      R"(words_result_num: 6})";
  // This reply is an expression with an assignment, not JSON; it must be rejected as unreadable
  // rather than evaluated.
  const std::string sideEffect = "(words_result = {'姓名': {words: 'x'}}, {})";
  for (const std::string& reply :
       {asScript, std::string(R"("{\"words_result_num\": 6}")"), sideEffect}) {
    CannedService canned(token, reply);
    service.baseUrl = gbk(canned.url());
    const RecognitionOutcome outcome = recognize(path);
    EXPECT_EQ(utf8(outcome.failure), "识别服务无回复或回复无法解读") << reply;
    EXPECT_EQ(utf8(outcome.resultText), "-");
  }
  // A count far beyond the fields of a card does not keep the run busy.
  {
    // A count of two billion must not produce that many lines; the result stops at one hundred
    // line ends.
    CannedService canned(token, R"({"words_result": {}, "words_result_num": 2000000000})");
    service.baseUrl = gbk(canned.url());
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "\r\n";
    EXPECT_EQ(utf8(recognize(path).resultText), "-" + lines);
  }
  // The same document as JSON is read.
  CannedService canned(token,
                       R"({"words_result": {"公民身份号码": {"words": "110105194912310038"}, )"
                       R"("姓名": {"words": "李四"}}, "words_result_num": 1})");
  service.baseUrl = gbk(canned.url());
  // The same fields in valid JSON are accepted, and a count of one yields exactly one line end.
  EXPECT_EQ(utf8(recognize(path).resultText), "110105194912310038-李四\r\n");
}

// An engine that keeps the bytes it is given.
class KeepingEngine final : public CardReader {
 public:
  std::vector<std::string> given;
  // The reader returns notACard so the test only inspects which bytes it was handed.
  CardReading read(const Bytes& picture, const StopFlag&) override {
    given.emplace_back(picture.view());
    CardReading reading;
    reading.failure = ReadFailure::notACard;
    return reading;
  }
};

// The picture is the engine's to prepare: what the cloud would make anew or refuse reaches
// another engine byte for byte, and a preview's plan knows the card by those same bytes.
TEST_F(Recognition, EachEngineGetsThePictureFileAsItIs) {
  const std::string whole = jpegPicture(120, 80);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"wider-than-the-service-takes.jpg", jpegPicture(4100, 20)},
               {"cut-short.jpg", whole.substr(0, whole.size() / 2)}};
  for (const auto& c : cases) {
    const fs::path path = dir.path() / c.name;
    writeFile(path, c.bytes);
    KeepingEngine engine;
    readCardPicture(textPath(path), engine, stop);
    ASSERT_EQ(engine.given.size(), 1u) << c.name;
    EXPECT_EQ(engine.given[0], c.bytes) << c.name;
    // The plan's card hash is computed over the file's raw bytes, matching what the engine
    // received.
    EXPECT_EQ(cardPictureHash(textPath(path)), sha256Hex(c.bytes)) << c.name;
  }
}

TEST_F(Recognition, APictureTheServiceCannotTakeIsRefusedBeforeAnyRequest) {
  const fs::path path = card();
  const std::string whole = readFile(path);
  // Halving the JPEG leaves data the cloud path refuses locally, so the server must record no
  // requests at all.
  writeFile(path, whole.substr(0, whole.size() / 2));
  const RecognitionOutcome outcome = recognize(path);
  EXPECT_EQ(utf8(outcome.failure), "图片数据已损坏或不完整");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Recognition, UnreadablePictureSendsNothingAndFails) {
  // A folder name containing CRLF makes the path unreadable, so nothing is previewed or sent and
  // the result is just "-".
  const RecognitionOutcome outcome = drop(dir.path() / "a.jpg\r\n" / "b.jpg");
  EXPECT_EQ(shown.preview(), Bytes());
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(outcome.recognised());
  EXPECT_EQ(utf8(outcome.resultText), "-");
}

}  // namespace
}  // namespace idr::test
