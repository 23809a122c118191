#pragma once

// A loopback HTTP service that answers every token request and every recognition request with a
// fixed body, for replies the fake OCR service does not give (script that is not JSON).

#include <atomic>
#include <string>
#include <thread>

#include "loopback.h"
#include "sockets.h"

namespace idr::test {

class CannedService {
 public:
  CannedService(std::string tokenReply, std::string recognitionReply)
      : tokenReply_(std::move(tokenReply)), recognitionReply_(std::move(recognitionReply)) {
    const LoopbackListener listener = listenOnLoopback(8);
    listener_ = listener.fd;
    port_ = listener.port;
    thread_ = std::thread([this] { serve(); });
  }

  ~CannedService() {
    stopping_ = true;
#ifdef _WIN32
    closeSocket(listener_);  // ends a blocked accept() on Windows
#else
    shutdown(listener_, SHUT_RDWR);
    closeSocket(listener_);
#endif
    thread_.join();
  }

  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
  }

 private:
  void serve() {
    while (!stopping_) {
      const int connection = static_cast<int>(accept(listener_, nullptr, nullptr));
      if (connection < 0) return;
      std::string request;
      char buffer[65536];
      std::size_t needed = std::string::npos;
      while (request.size() < needed) {
        const long n = receiveBytes(connection, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = request.find("\r\n\r\n");
        if (end != std::string::npos && needed == std::string::npos) {
          const std::size_t at = request.find("Content-Length: ");
          const std::size_t body =
              at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
          needed = end + 4 + body;
        }
      }
      const std::string& reply =
          request.starts_with("POST /oauth/2.0/token") ? tokenReply_ : recognitionReply_;
      const std::string response =
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
          "Connection: close\r\nContent-Length: " +
          std::to_string(reply.size()) + "\r\n\r\n" + reply;
      sendBytes(connection, response.data(), response.size());
      closeSocket(connection);
    }
  }

  std::string tokenReply_;
  std::string recognitionReply_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace idr::test
