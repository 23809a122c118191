// A server that never completes the handshake must not hold a call forever.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "loopback.h"
#include "platform/stop_flag.h"
#include "web/web_request.h"

namespace idr::test {
namespace {

// A listening socket whose accept queue is full: further connection attempts get no answer.
class SilentListener {
 public:
  SilentListener() {
    const test::LoopbackListener listener = test::listenOnLoopback(0);
    fd_ = listener.fd;
    port_ = listener.port;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    // Fill the queue with connections that are never accepted.
    for (int i = 0; i < 4; ++i) {
      const int client = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      // Non-blocking: in progress, and never accepted.
      (void)connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fillers_.push_back(client);
    }
    usleep(100 * 1000);
  }
  ~SilentListener() {
    for (int fd : fillers_) close(fd);
    close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

TEST(WebRequestConnect, UnansweredConnectionEndsAsAFailedExchange) {
  SilentListener listener;
  WebRequestArgs args;
  args.connectTimeoutMs = 500;
  args.stallTimeoutMs = 500;
  Text headers;
  args.returnedHeaders = &headers;
  const Bytes reply =
      webExchange(Text("http://127.0.0.1:" + std::to_string(listener.port()) + "/"), args).body;
  EXPECT_TRUE(reply.empty());
  EXPECT_EQ(headers, Text(std::string(5000, ' ')));
}

TEST(WebRequestConnect, StopFlagEndsAHangingConnect) {
  SilentListener listener;
  StopFlag stop;
  WebRequestArgs args;
  args.stop = &stop;  // every time limit far away
  std::thread raiser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request();
  });
  const WebReply reply =
      webExchange(Text("http://127.0.0.1:" + std::to_string(listener.port()) + "/"), args);
  raiser.join();
  EXPECT_EQ(reply.outcome, WebOutcome::cancelled);
  EXPECT_EQ(reply.status, 0);
}

TEST(WebRequestConnect, ConnectLimitIsATimeOutNotTheDeadline) {
  SilentListener listener;
  WebRequestArgs args;
  args.connectTimeoutMs = 500;
  const WebReply reply =
      webExchange(Text("http://127.0.0.1:" + std::to_string(listener.port()) + "/"), args);
  EXPECT_EQ(reply.outcome, WebOutcome::timedOut);
}

}  // namespace
}  // namespace idr::test
