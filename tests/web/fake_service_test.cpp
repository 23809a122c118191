// webExchange against the project's fake OCR service: the exchanges the recognition makes.
#include <gtest/gtest.h>

#include "fake_ocr_server.h"
#include "text/encodings.h"
#include "web/web_request.h"

namespace idr::test {
namespace {

// Base64-encodes the picture and URL-encodes the result into an "image=" field, followed by the
// front-side parameter, in the same shape as the recognition's form.
Text form(const std::string& pictureBytes) {
  Text base64 = base64Encode(Bytes(pictureBytes));
  return "image=" + urlEncode(base64, Unreserved::keep, PercentBytes::utf8) + "&id_card_side=front";
}

TEST(WebRequestService, TokenThenRecognitionOverPlainHttp) {
  FakeOcrServer server;
  WebRequestArgs tokenArgs;
  tokenArgs.method = HttpMethod::post;
  tokenArgs.body = "grant_type=client_credentials&client_id=abc&client_secret=def";
  // The token reply must contain the fixed token, because this server has no token lifetime.
  Bytes token = webExchange(Text(server.tokenAddress()), tokenArgs).body;
  EXPECT_NE(token.view().find("\"access_token\":\"" + FakeOcrServer::accessToken() + "\""),
            std::string::npos)
      << token.view();

  // A photograph's size: its form body is far beyond the small-form limits of HTTP servers.
  std::string picture = "\xFF\xD8";
  // Starting after the JPEG start marker, the loop fills to 450 KiB with varying byte values, each
  // below 251 because of the modulo.
  for (unsigned i = 0; picture.size() < std::size_t{450} * 1024; ++i)
    picture += static_cast<char>(i * 7919u % 251);
  // The identity marker goes after the JPEG end marker; the fake service returns the number and
  // name it carries as the recognised words.
  picture += "\xFF\xD9" + FakeOcrServer::identityMarker("11010519491231002X", "张三");
  WebRequestArgs idArgs;
  idArgs.method = HttpMethod::post;
  idArgs.body = form(picture);
  Bytes reply =
      webExchange(Text(server.idcardAddress() + FakeOcrServer::accessToken()), idArgs).body;
  EXPECT_NE(reply.view().find("\"words\":\"11010519491231002X\""), std::string::npos)
      << reply.view();
  EXPECT_NE(reply.view().find("\"姓名\":{\"location\""), std::string::npos);

  // The server recorded exactly two requests: the token exchange and the recognition. The token
  // target keeps the trailing '?' of the address.
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/oauth/2.0/token?");
  EXPECT_EQ(requests[0].body, "grant_type=client_credentials&client_id=abc&client_secret=def");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[1].target,
            "/rest/2.0/ocr/v1/idcard?access_token=" + FakeOcrServer::accessToken());
  // The recognition body must reach the server byte for byte, so nothing in the exchange
  // re-encodes the large form.
  EXPECT_EQ(requests[1].body, idArgs.body.str());
}

}  // namespace
}  // namespace idr::test
