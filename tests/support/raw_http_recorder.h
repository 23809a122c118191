#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace idr::test {

// A listener on 127.0.0.1 that records the exact bytes of every request it receives and
// answers each with what the responder returns (nothing: the connection just closes). One
// request per connection. A connection that opens with a SOCKS4 greeting is granted, the
// greeting recorded as its own entry, and the request that follows is handled the same way.
class RawHttpRecorder {
 public:
  using Responder = std::function<std::string(const std::string& request)>;
  RawHttpRecorder();  // answers "ok"
  explicit RawHttpRecorder(Responder responder);
  ~RawHttpRecorder();
  RawHttpRecorder(const RawHttpRecorder&) = delete;
  RawHttpRecorder& operator=(const RawHttpRecorder&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> requests() const;

  static Responder okResponder(const std::string& body, const std::string& extraHeaders = "");
  // "HTTP/1.1 <status>\r\n<headerLines>Content-Length: n\r\nConnection: close\r\n\r\n<body>"
  static std::string reply(const std::string& status, const std::string& headerLines,
                           const std::string& body);

 private:
  void serve();
  void handle(int fd);

  Responder responder_;
  int listenFd_ = -1;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// The header section of a raw request (up to, not including, the blank line) and its body.
std::string headerSection(const std::string& request);
std::string bodyOf(const std::string& request);

}  // namespace idr::test
