#pragma once

namespace idr::test {

// A socket listening on a free port of 127.0.0.1. Throws when none can be had.
struct LoopbackListener {
  int fd = -1;
  int port = 0;
};
LoopbackListener listenOnLoopback(int backlog);

}  // namespace idr::test
