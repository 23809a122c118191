/*
 * Runs a loopback HTTP listener on its own thread that records each request's raw bytes and
 * answers it with the responder's text. The constructor opens the listener and only then starts
 * serve(), which accepts and handles one connection at a time. handle() reads until the first byte
 * arrives: a leading 0x04 marks a SOCKS4 greeting, which is recorded, granted, and followed by the
 * HTTP request on the same connection. requests_ is shared by the server thread and callers of
 * requests(), so both take mutex_.
 */
#include "raw_http_recorder.h"

#include <cctype>

#include "loopback.h"
#include "sockets.h"

namespace idr::test {

namespace {

// Reads until `done` says the data is whole, the peer closes, or 5 s pass without a byte.
template <typename Done>
std::string readUntil(int fd, std::string data, Done done) {
  char buffer[65536];
  while (!done(data)) {
    pollfd wait = pollEntry(fd, POLLIN);
    // A timeout or poll error ends the read with whatever has arrived, and the caller treats that
    // as the data.
    if (pollSockets(&wait, 1, 5000) <= 0) break;
    long n = receiveBytes(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return data;
}

// Matches the header name in a lowercased copy but parses the number from the original text at the
// same offset, 17 being the length of the CR LF and the name. For "\r\nContent-Length: 12", stoul
// skips the space and gives 12. Without the header the length is 0.
std::size_t contentLength(const std::string& headers) {
  std::string lower;
  for (char c : headers) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t at = lower.find("\r\ncontent-length:");
  return at == std::string::npos ? 0 : std::stoul(headers.substr(at + 17));
}

// Headers ending at offset 100 with Content-Length 10 need 100 + 4 + 10 = 114 bytes.
bool wholeRequest(const std::string& data) {
  std::size_t end = data.find("\r\n\r\n");
  return end != std::string::npos && data.size() >= end + 4 + contentLength(data.substr(0, end));
}

// send may take only part of the buffer, so it loops; an error or a closed peer just stops
// sending.
void sendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    long n = sendBytes(fd, data.data() + sent, data.size() - sent);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

RawHttpRecorder::RawHttpRecorder() : RawHttpRecorder(okResponder("ok")) {
}

RawHttpRecorder::RawHttpRecorder(Responder responder) : responder_(std::move(responder)) {
  // The port is known only after listening, so tests read it through port() or url().
  const LoopbackListener listener = listenOnLoopback(16);
  listenFd_ = listener.fd;
  port_ = listener.port;
  // The thread starts last because serve() reads responder_ and listenFd_ from it.
  thread_ = std::thread([this] { serve(); });
}

RawHttpRecorder::~RawHttpRecorder() {
  // stopping_ is set before join so serve() leaves its loop at the next 50 ms poll, and the
  // listening socket closes only once the thread no longer uses it.
  stopping_ = true;
  thread_.join();
  closeSocket(listenFd_);
}

// Returns a copy taken under the lock while the server thread may still append.
std::vector<std::string> RawHttpRecorder::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

RawHttpRecorder::Responder RawHttpRecorder::okResponder(const std::string& body,
                                                        const std::string& extraHeaders) {
  return [=](const std::string&) { return reply("200 OK", extraHeaders, body); };
}

std::string RawHttpRecorder::reply(const std::string& status, const std::string& headerLines,
                                   const std::string& body) {
  return "HTTP/1.1 " + status + "\r\n" + headerLines +
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void RawHttpRecorder::serve() {
  while (!stopping_) {
    pollfd wait = pollEntry(listenFd_, POLLIN);
    // The short timeout lets the loop recheck stopping_; a timeout or error simply loops again.
    if (pollSockets(&wait, 1, 50) <= 0) continue;
    int fd = static_cast<int>(::accept(listenFd_, nullptr, nullptr));
    if (fd < 0) continue;
    // Connections are served one after another, so a slow client delays the next accept.
    handle(fd);
    closeSocket(fd);
  }
}

void RawHttpRecorder::handle(int fd) {
  std::string data = readUntil(fd, "", [](const std::string& d) { return !d.empty(); });
  if (!data.empty() && data[0] == '\x04') {  // SOCKS4: version, command, port, address, user, 0
    data = readUntil(fd, data, [](const std::string& d) {
      // Eight fixed bytes come first, so the zero that ends the user id is searched for from
      // offset 8.
      return d.size() > 8 && d.find('\0', 8) != std::string::npos;
    });
    std::size_t end = data.find('\0', 8);
    if (end == std::string::npos) return;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(data.substr(0, end + 1));
    }
    // The SOCKS4 grant: version byte 0, code 0x5A, then six port and address bytes.
    sendAll(fd, std::string("\0\x5A\0\0\0\0\0\0", 8));
    // Bytes read past the greeting already belong to the HTTP request.
    data.erase(0, end + 1);
  }
  // If the request never becomes whole, the partial data is still recorded and answered.
  data = readUntil(fd, data, wholeRequest);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(data);
  }
  sendAll(fd, responder_(data));
  ::shutdown(fd, kShutdownWrite);
  // Let the client read the reply before the socket goes away.
  readUntil(fd, "", [](const std::string&) { return false; });
}

// Without a blank line, find gives npos and the whole request is returned.
std::string headerSection(const std::string& request) {
  return request.substr(0, request.find("\r\n\r\n"));
}

std::string bodyOf(const std::string& request) {
  std::size_t end = request.find("\r\n\r\n");
  return end == std::string::npos ? "" : request.substr(end + 4);
}

}  // namespace idr::test
