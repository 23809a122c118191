// What webExchange gives back: body, raw header block, folded and merged cookies, failures.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake_ocr_server.h"
#include "loopback.h"
#include "raw_http_recorder.h"
#include "sockets.h"
#include "web/web_request.h"

namespace idr::test {
namespace {

// The header text a call leaves behind when no header block is returned: 5000 spaces.
const std::string kNoHeaders(5000, ' ');

struct Outcome {
  Bytes body;
  Text headers;
  Text returnedCookies;
};

// Points the returned headers and cookies at the Outcome's fields. The args are taken by value, so
// the caller's args keep their own pointers.
Outcome call(const std::string& address, WebRequestArgs args = {}) {
  Outcome outcome;
  args.returnedHeaders = &outcome.headers;
  args.returnedCookies = &outcome.returnedCookies;
  outcome.body = webExchange(Text(address), args).body;
  return outcome;
}

TEST(WebRequestReply, HeaderBlockAndSetCookieFolding) {
  const std::string block =
      "HTTP/1.1 500 Internal Server Error\r\n"
      "Set-Cookie: a=1; Path=/\r\n"
      "set-cookie: z=9\r\n"
      "Set-Cookie: b=2\r\n"
      "Content-Length: 5\r\n"
      "Connection: close\r\n\r\n";
  // Cookies are folded only from lines spelled "Set-Cookie": the lowercase z=9 line is left out,
  // and each cookie is cut at its first ';', so "Path=/" is dropped.
  RawHttpRecorder server([&](const std::string&) { return block + "oops!"; });
  Text cookies;  // given empty: nothing of the shared store is used
  WebRequestArgs args;
  args.cookies = &cookies;
  Outcome outcome = call(server.url() + "/", args);
  EXPECT_EQ(outcome.body.str(), "oops!");  // the status is not looked at
  // The header block is returned as received, including the status line and the final blank line.
  EXPECT_EQ(outcome.headers.str(), block);
  EXPECT_EQ(outcome.returnedCookies, "a=1; b=2");
  EXPECT_EQ(cookies, "a=1; b=2");
}

TEST(WebRequestReply, ReceivedCookiesMergeIntoGivenOnes) {
  RawHttpRecorder server(RawHttpRecorder::okResponder(
      "", "Set-Cookie: b=3; HttpOnly\r\nSet-Cookie: c=deleted\r\nSet-Cookie: d=4\r\n"));
  struct Case {
    std::string given;
    bool update;
    std::string cookiesAfter;
    std::string returned;
  };
  // With updating, b is replaced, c is deleted, d is added ahead of the old a, and the merged text
  // is also returned. Without it, the given text stays as it was and the received cookies are
  // returned raw, c=deleted included.
  for (const Case& c : {Case{"a=1; b=2; c=3", true, "b=3; d=4; a=1", "b=3; d=4; a=1"},
                        Case{"a=1; b=2; c=3", false, "a=1; b=2; c=3", "b=3; c=deleted; d=4"}}) {
    Text cookies(c.given);
    WebRequestArgs args;
    args.cookies = &cookies;
    args.updateCookies = c.update;
    Outcome outcome = call(server.url() + "/", args);
    EXPECT_EQ(cookies, Text(c.cookiesAfter)) << c.update;
    EXPECT_EQ(outcome.returnedCookies, Text(c.returned)) << c.update;
  }
}

TEST(WebRequestReply, HeaderBlockLimitIsFiveThousandBytesWithItsZero) {
  // The block is status line + padding header + "\r\n"; pad it to 4999 and to 5000 bytes.
  for (std::size_t blockSize : {std::size_t{4999}, std::size_t{5000}}) {
    const std::string status = "HTTP/1.1 200 OK\r\n";
    const std::string fixed = "Set-Cookie: a=1\r\nContent-Length: 2\r\nConnection: close\r\n";
    const std::string padName = "X-Pad: ";
    // The 4 bytes are the CRLF after the pad and the final CRLF. For 4999 bytes: 4999 − 17 (status
    // line) − 55 (fixed lines) − 7 ("X-Pad: ") − 4 = 4916 pad bytes.
    std::string pad(blockSize - status.size() - fixed.size() - padName.size() - 4, 'p');
    std::string block = status + padName + pad + "\r\n" + fixed + "\r\n";
    ASSERT_EQ(block.size(), blockSize);
    RawHttpRecorder server([&](const std::string&) { return block + "hi"; });
    Text cookies;  // given, so that a=1 stays out of the shared store
    WebRequestArgs args;
    args.cookies = &cookies;
    Outcome outcome = call(server.url() + "/", args);
    EXPECT_EQ(outcome.body.str(), "hi");
    if (blockSize == 4999) {
      EXPECT_EQ(outcome.headers.str(), block);
      EXPECT_EQ(outcome.returnedCookies, "a=1");
    } else {
      // At 5000 bytes, the headers fall back to kNoHeaders and no cookies are returned, but the
      // body is still delivered.
      EXPECT_EQ(outcome.headers.str(), kNoHeaders);
      EXPECT_EQ(outcome.returnedCookies, "");
    }
  }
}

TEST(WebRequestReply, CallsWithoutCookiesShareOneStore) {
  RawHttpRecorder server([](const std::string& request) {
    return RawHttpRecorder::reply(
        "200 OK", request.starts_with("GET /store/set ") ? "Set-Cookie: s=1; Path=/store\r\n" : "",
        "");
  });
  // These two calls pass no cookies, so they use the shared store. The cookie set by the first
  // call is sent by the second, which is inside its Path.
  call(server.url() + "/store/set");
  call(server.url() + "/store/use");
  Text given;
  WebRequestArgs args;
  args.cookies = &given;
  call(server.url() + "/store/given", args);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  std::size_t cookieLine = requests[1].find("\r\nCookie: ");
  ASSERT_NE(cookieLine, std::string::npos) << requests[1];
  // Cuts the Cookie line out of the second request, from just after its leading CRLF to the next
  // CRLF.
  std::string line =
      requests[1].substr(cookieLine + 2, requests[1].find("\r\n", cookieLine + 2) - cookieLine - 2);
  EXPECT_NE(line.find("s=1"), std::string::npos) << line;  // other tests' cookies may be there too
  // A call given its own empty cookie text sends no Cookie header, even though the shared store
  // holds s=1.
  EXPECT_EQ(requests[2].find("Cookie"), std::string::npos) << requests[2];
}

TEST(WebRequestReply, CallsOnManyThreadsShareTheStoreSafely) {
  RawHttpRecorder server(RawHttpRecorder::okResponder("ok", "Set-Cookie: t=1; Path=/threads\r\n"));
  std::vector<std::string> bodies(40);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Thread t handles indices t, t+4, …, so each slot of `bodies` is written by one thread only
    // and needs no lock.
    threads.emplace_back([&, t] {
      for (int i = t; i < 40; i += 4) bodies[i] = call(server.url() + "/threads/x").body.str();
    });
  }
  for (auto& thread : threads) thread.join();
  for (const std::string& body : bodies) EXPECT_EQ(body, "ok");
}

TEST(WebRequestReply, Redirects) {
  RawHttpRecorder server([](const std::string& request) {
    if (request.starts_with("GET /next ") || request.starts_with("POST /next "))
      return RawHttpRecorder::reply("200 OK", "", "final");
    std::string status =
        request.find("/temporary") != std::string::npos ? "307 Temporary Redirect" : "302 Found";
    return RawHttpRecorder::reply(status, "Location: /next\r\n", "moved");
  });
  WebRequestArgs post;
  post.method = HttpMethod::post;
  post.body = "k=v";

  Outcome followed = call(server.url() + "/found", post);
  EXPECT_EQ(followed.body.str(), "final");
  EXPECT_TRUE(followed.headers.str().starts_with("HTTP/1.1 200 OK\r\n"));
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // A 302 turns the POST into a GET with no body.
  EXPECT_TRUE(requests[1].starts_with("GET /next HTTP/1.1\r\n")) << requests[1];
  EXPECT_EQ(test::bodyOf(requests[1]), "");

  Outcome kept = call(server.url() + "/temporary", post);
  EXPECT_EQ(kept.body.str(), "final");
  requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  // A 307 keeps the method and re-sends the body "k=v".
  EXPECT_TRUE(requests[3].starts_with("POST /next HTTP/1.1\r\n")) << requests[3];
  EXPECT_EQ(test::bodyOf(requests[3]), "k=v");

  post.noRedirect = true;
  Outcome stopped = call(server.url() + "/found", post);
  EXPECT_EQ(stopped.body.str(), "moved");
  EXPECT_TRUE(stopped.headers.str().starts_with("HTTP/1.1 302 Found\r\nLocation: /next\r\n"));
  // 2 requests for the 302, 2 for the 307 and 1 unfollowed request make 5.
  EXPECT_EQ(server.requests().size(), 5u);
}

int closedPort() {
  // Listening and then closing leaves a loopback port with no listener, so a connection to it is
  // refused.
  const test::LoopbackListener listener = test::listenOnLoopback(1);
  test::closeSocket(listener.fd);
  return listener.port;
}

TEST(WebRequestReply, UnreachableServer) {
  Text cookies("a=1;");
  Bytes bodyBytes;
  WebRequestArgs args;
  args.method = HttpMethod::post;
  args.body = "k=v";
  args.cookies = &cookies;
  args.bodyBytes = &bodyBytes;
  Outcome outcome = call("http://127.0.0.1:" + std::to_string(closedPort()) + "/x", args);
  EXPECT_TRUE(outcome.body.empty());
  EXPECT_EQ(outcome.headers.str(), kNoHeaders);
  // The cookie merge still runs on a failed call and normalises "a=1;" to "a=1".
  EXPECT_EQ(outcome.returnedCookies, "a=1");  // the merge still runs
  EXPECT_EQ(cookies, "a=1");
  // bodyBytes ends up holding the posted body even though the call failed.
  EXPECT_EQ(bodyBytes.str(), "k=v");
}

TEST(WebRequestReply, FailuresOfTheService) {
  FakeOcrServer server;
  WebRequestArgs post;
  post.method = HttpMethod::post;
  post.body = "grant_type=client_credentials&client_id=k&client_secret=s";
  const std::string whole = call(server.tokenAddress(), post).body.str();
  ASSERT_NE(whole.find("access_token"), std::string::npos);

  server.setTokenMode("drop");  // closed before any reply
  Outcome dropped = call(server.tokenAddress(), post);
  EXPECT_TRUE(dropped.body.empty());
  EXPECT_EQ(dropped.headers.str(), kNoHeaders);

  server.setTokenMode("drop-mid");  // what arrived before the cut is kept
  Outcome cut = call(server.tokenAddress(), post);
  EXPECT_EQ(cut.body.str(), whole.substr(0, whole.size() / 2));
  EXPECT_TRUE(cut.headers.str().starts_with("HTTP/1.1 200 OK\r\n"));

  // The control command holds the reply for 4000 ms, longer than the 1000 ms stall limit, so no
  // header or body arrives.
  server.control("token=slow&delay_ms=4000");  // no byte for longer than the stall limit
  WebRequestArgs impatient = post;
  impatient.stallTimeoutMs = 1000;
  Outcome stalled = call(server.tokenAddress(), impatient);
  EXPECT_TRUE(stalled.body.empty());
  EXPECT_EQ(stalled.headers.str(), kNoHeaders);

  server.setTokenMode("oversized");  // 65 MiB against the 64 MiB limit
  EXPECT_TRUE(call(server.tokenAddress(), post).body.empty());
  // 64 << 20 is 67108864 bytes, exactly the limit, and it is delivered whole.
  server.setOversizeBytes(std::size_t{64} << 20);  // exactly the limit is still a reply
  EXPECT_EQ(call(server.tokenAddress(), post).body.size(), std::size_t{64} << 20);
}

// With no Content-Length, the limit is checked as bytes arrive: 2000 bytes against a limit of 1999
// yields an empty body, while a limit of 2000 keeps them all.
TEST(WebRequestReply, BodyLimitHoldsWithoutContentLength) {
  RawHttpRecorder server([](const std::string&) {
    return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(2000, 'b');
  });
  WebRequestArgs args;
  args.maxReplyBytes = 1999;
  EXPECT_TRUE(call(server.url() + "/", args).body.empty());
  args.maxReplyBytes = 2000;
  EXPECT_EQ(call(server.url() + "/", args).body.size(), 2000u);
}

TEST(WebRequestReply, CertificatesAreVerified) {
  FakeOcrServer server({.https = true});
  WebRequestArgs post;
  post.method = HttpMethod::post;
  post.body = "grant_type=client_credentials&client_id=k&client_secret=s";

  Outcome refused = call(server.tokenAddress(true), post);  // unknown authority
  EXPECT_TRUE(refused.body.empty());
  EXPECT_EQ(refused.headers.str(), kNoHeaders);

  post.caFile = Text(server.caFile());
  std::string address = server.tokenAddress(true);
  // The first five characters "https" become "HTTPS"; the recorded scheme shows that TLS was still
  // used.
  address.replace(0, 5, "HTTPS");  // the scheme in capitals is still secure
  Outcome accepted = call(address, post);
  EXPECT_NE(accepted.body.str().find("access_token"), std::string::npos);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].scheme, "https");
}

}  // namespace
}  // namespace idr::test
