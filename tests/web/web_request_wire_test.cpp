// What webExchange puts on the wire, byte for byte, as a raw socket on 127.0.0.1 receives it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raw_http_recorder.h"
#include "web/web_request.h"

namespace idr::test {
namespace {

const std::string kAgentLine = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n";

// Sends one request to a fresh recorder and gives back the raw request it received.
std::string sent(const std::string& pathAndQuery, const WebRequestArgs& args,
                 RawHttpRecorder& recorder) {
  webExchange(Text(recorder.url() + pathAndQuery), args);
  auto requests = recorder.requests();
  return requests.empty() ? "" : requests.back();
}

TEST(WebRequestWire, DefaultHeaderTextOfPostAndGet) {
  RawHttpRecorder recorder;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(recorder.port()) + "\r\n";
  const std::string referer = "Referer: " + recorder.url() + "/a/b?c=1&d=%2F\r\n";

  WebRequestArgs post;
  post.method = HttpMethod::post;
  post.body = "x=1&y=2";
  EXPECT_EQ(sent("/a/b?c=1&d=%2F", post, recorder),
            "POST /a/b?c=1&d=%2F HTTP/1.1\r\n" + host + kAgentLine + "Accept: */*\r\n" + referer +
                "Accept-Language: zh-cn\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\n"
                "Content-Length: 7\r\n\r\nx=1&y=2");

  WebRequestArgs get;
  Text none;  // cookies given empty: no store, no Cookie line
  get.cookies = &none;
  EXPECT_EQ(sent("/a/b?c=1&d=%2F", get, recorder), "GET /a/b?c=1&d=%2F HTTP/1.1\r\n" + host +
                                                       kAgentLine + "Accept: */*\r\n" + referer +
                                                       "Accept-Language: zh-cn\r\n\r\n");
}

TEST(WebRequestWire, VerbOfEveryMethod) {
  struct Case {
    int method;
    std::string requestLine;
  };
  const std::vector<Case> cases{
      {0, "GET /v HTTP/1.1"},   {1, "POST /v HTTP/1.1"},    {2, "HEAD /v HTTP/1.1"},
      {3, "PUT /v HTTP/1.1"},   {4, "OPTIONS /v HTTP/1.1"}, {5, "DELETE /v HTTP/1.1"},
      {6, "TRACE /v HTTP/1.1"}, {8, "GET /v HTTP/1.1"},     {-1, "GET /v HTTP/1.1"}};
  RawHttpRecorder recorder;
  for (const Case& c : cases) {
    WebRequestArgs args;
    args.method = static_cast<HttpMethod>(c.method);  // the fourteen-argument call's numbers
    std::string request = sent("/v", args, recorder);
    EXPECT_EQ(request.substr(0, request.find("\r\n")), c.requestLine) << "method " << c.method;
  }
}

// The header lines after the agent line, for header-text cases.
std::string linesAfterHost(const std::string& request) {
  std::string headers = headerSection(request) + "\r\n";
  std::size_t afterHost = headers.find("\r\n", headers.find("\r\nHost: ") + 2) + 2;
  return headers.substr(afterHost);
}

TEST(WebRequestWire, HeaderTextCases) {
  struct Case {
    std::string name;
    std::string headers;
    bool normalize;
    bool complete;
    const char* cookies;  // null: left out
    std::string lines;    // the header lines after Host, "\r\n"-ended
  };
  RawHttpRecorder recorder;
  const std::string referer = "Referer: " + recorder.url() + "/h\r\n";
  const std::vector<Case> cases{
      {"accept in small letters counts, and is capitalised", "accept: text/html", true, true,
       nullptr, kAgentLine + "Accept: text/html\r\n" + referer + "Accept-Language: zh-cn\r\n"},
      {"left as written without normalising", "accept: text/html", false, true, nullptr,
       kAgentLine + "accept: text/html\r\n" + referer + "Accept-Language: zh-cn\r\n"},
      {"only the cookie line without completion", "", true, false, "a=1",
       kAgentLine + "Cookie: a=1\r\n"},
      {"a cookie text that names its header is sent as it is", "", true, false, "Cookie: a=1",
       kAgentLine + "Cookie: a=1\r\n"},
      {"cookies come after the completed lines", "", true, true, "a=1; b=2",
       kAgentLine + "Accept: */*\r\n" + referer + "Accept-Language: zh-cn\r\nCookie: a=1; b=2\r\n"},
      {"user agent taken from the header text, line kept", "user-agent: X/1\r\nx-a-b: 2", true,
       false, nullptr, "User-Agent: X/1\r\nX-A-B: 2\r\n"},
      {"no libcurl Accept without completion", "X-Only: 1", true, false, nullptr,
       kAgentLine + "X-Only: 1\r\n"},
      {"an empty value is still sent", "X-Empty:", true, false, nullptr,
       kAgentLine + "X-Empty:\r\n"},
  };
  for (const Case& c : cases) {
    WebRequestArgs args;
    args.headers = Text(c.headers);
    args.normalizeHeaders = c.normalize;
    args.completeHeaders = c.complete;
    Text cookies = c.cookies == nullptr ? Text() : Text(c.cookies);
    if (c.cookies != nullptr) args.cookies = &cookies;
    EXPECT_EQ(linesAfterHost(sent("/h", args, recorder)), c.lines) << c.name;
  }
}

TEST(WebRequestWire, BodyRules) {
  RawHttpRecorder recorder;
  {  // GET sends no body and leaves bodyBytes alone
    Bytes bodyBytes;
    WebRequestArgs args;
    args.body = "ignored";
    args.bodyBytes = &bodyBytes;
    std::string request = sent("/b", args, recorder);
    EXPECT_EQ(bodyOf(request), "");
    EXPECT_EQ(request.find("Content-Length"), std::string::npos);
    EXPECT_TRUE(bodyBytes.empty());
  }
  {  // an empty bodyBytes is filled from body, and that is what goes out
    Bytes bodyBytes;
    WebRequestArgs args;
    args.method = HttpMethod::post;
    args.body = "k=v";
    args.bodyBytes = &bodyBytes;
    EXPECT_EQ(bodyOf(sent("/b", args, recorder)), "k=v");
    EXPECT_EQ(bodyBytes.str(), "k=v");
  }
  {  // given bytes win over body, zero bytes included
    Bytes bodyBytes(std::string("a\0b\xFF", 4));
    WebRequestArgs args;
    args.method = HttpMethod::put;
    args.body = "not this";
    args.bodyBytes = &bodyBytes;
    std::string request = sent("/b", args, recorder);
    EXPECT_EQ(bodyOf(request), std::string("a\0b\xFF", 4));
    EXPECT_NE(request.find("\r\nContent-Length: 4\r\n"), std::string::npos);
    EXPECT_EQ(request.find("Content-Type"), std::string::npos);  // only POST completes it
  }
  {  // a large POST goes out at once, without waiting for "100 Continue"
    WebRequestArgs args;
    args.method = HttpMethod::post;
    args.body = Text(std::string(2 << 20, 'z'));
    std::string request = sent("/b", args, recorder);
    EXPECT_EQ(bodyOf(request).size(), std::size_t{2} << 20);
    EXPECT_EQ(request.find("Expect:"), std::string::npos);
  }
}

std::string proxyOf(const RawHttpRecorder& recorder) {
  return "127.0.0.1:" + std::to_string(recorder.port());
}

TEST(WebRequestWire, HttpProxyGetsTheWholeAddress) {
  RawHttpRecorder proxy;
  WebRequestArgs args;
  args.proxy = Text(proxyOf(proxy));
  Bytes body = webExchange("http://Example.TEST:81/p?q=1", args).body;
  EXPECT_EQ(body.str(), "ok");
  std::string request = proxy.requests().at(0);
  EXPECT_EQ(headerSection(request),
            "GET http://example.test:81/p?q=1 HTTP/1.1\r\n"
            "Host: example.test:81\r\n" +
                kAgentLine +
                "Accept: */*\r\n"
                "Referer: http://Example.TEST:81/p?q=1\r\n"
                "Accept-Language: zh-cn");
}

TEST(WebRequestWire, SecureAddressInCapitalsTunnelsToPort443) {
  RawHttpRecorder proxy([](const std::string&) { return std::string(); });
  WebRequestArgs args;
  args.proxy = Text(proxyOf(proxy));
  Text headers;
  args.returnedHeaders = &headers;
  EXPECT_TRUE(webExchange("HTTPS://Example.TEST/p", args).body.empty());
  std::string request = proxy.requests().at(0);
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "CONNECT example.test:443 HTTP/1.1");
  EXPECT_NE(request.find("\r\n" + kAgentLine), std::string::npos);
  EXPECT_EQ(headers.str(), std::string(5000, ' '));
}

TEST(WebRequestWire, SocksProxyForAnyAddress) {
  RawHttpRecorder recorder;  // the SOCKS server and the web server in one
  WebRequestArgs args;
  args.proxy = Text(proxyOf(recorder));
  args.socksProxy = true;
  EXPECT_EQ(webExchange(Text(recorder.url() + "/s"), args).body.str(), "ok");
  auto requests = recorder.requests();
  ASSERT_EQ(requests.size(), 2u);
  const int port = recorder.port();
  std::string greeting{'\x04',
                       '\x01',
                       static_cast<char>(port >> 8),
                       static_cast<char>(port & 255),
                       '\x7F',
                       '\0',
                       '\0',
                       '\x01',
                       '\0'};
  EXPECT_EQ(requests[0], greeting);
  EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET /s HTTP/1.1");
}

}  // namespace
}  // namespace idr::test
