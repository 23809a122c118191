#include "loopback.h"

#include <stdexcept>

#include "sockets.h"

namespace idr::test {

LoopbackListener listenOnLoopback(int backlog) {
  LoopbackListener listener;
  listener.fd = static_cast<int>(::socket(AF_INET, SOCK_STREAM | kSocketCloseOnExec, 0));
  // The port stays zero, so bind takes any free port; getsockname then reads the chosen one back
  // into address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener.fd < 0 || ::bind(listener.fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener.fd, backlog) != 0 ||
      ::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener.fd >= 0) closeSocket(listener.fd);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  listener.port = ntohs(address.sin_port);
  return listener;
}

}  // namespace idr::test
