#pragma once

// The BSD socket calls the tests use, on POSIX systems and on Windows (Winsock), so a test's
// loopback peer is written once. Socket handles are kept in an int on both: Winsock's handles
// fit, and INVALID_SOCKET becomes -1 as on POSIX.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstddef>

namespace idr::test {

#ifdef _WIN32
inline constexpr int kSocketCloseOnExec = 0;  // Winsock handles are not inherited by default
inline constexpr int kSendNoSignal = 0;       // no SIGPIPE on Windows
inline constexpr int kShutdownWrite = SD_SEND;
inline int closeSocket(int fd) {
  return ::closesocket(static_cast<SOCKET>(fd));
}
inline int pollSockets(pollfd* fds, unsigned long count, int timeoutMs) {
  return ::WSAPoll(fds, count, timeoutMs);
}
// Winsock needs starting once per process before the first socket call.
inline bool startSockets() {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}
inline const bool kSocketsStarted = startSockets();
#else
inline constexpr int kSocketCloseOnExec = SOCK_CLOEXEC;
inline constexpr int kSendNoSignal = MSG_NOSIGNAL;
inline constexpr int kShutdownWrite = SHUT_WR;
inline int closeSocket(int fd) {
  return ::close(fd);
}
inline int pollSockets(pollfd* fds, unsigned long count, int timeoutMs) {
  return ::poll(fds, count, timeoutMs);
}
#endif

// A poll entry waiting for `events` on a socket.
inline pollfd pollEntry(int fd, short events) {
  pollfd entry{};
  entry.fd = static_cast<decltype(entry.fd)>(fd);
  entry.events = events;
  return entry;
}

// send() and recv() with plain byte buffers (Winsock takes char pointers and int sizes).
inline long sendBytes(int fd, const void* data, std::size_t size) {
  return ::send(fd, static_cast<const char*>(data), static_cast<int>(size), kSendNoSignal);
}
inline long receiveBytes(int fd, void* data, std::size_t size) {
  return ::recv(fd, static_cast<char*>(data), static_cast<int>(size), 0);
}

}  // namespace idr::test
