#pragma once

#include <cstddef>

#include "platform/stop_flag.h"
#include "recognition/card_reader.h"
#include "recognition/cloud/service_endpoint.h"
#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// How one exchange with the service went, before its body is looked at.
struct ServiceReply {
  Bytes body;                               // empty unless failure == none
  ReadFailure failure = ReadFailure::none;  // network, cancelled, redirected or httpStatus
  ReadProblem problem;                      // what failed, when failure != none
  int status = 0;                           // the HTTP status; 0 when none arrived
  bool transient = false;                   // worth another try a little later
};

// A real reply is a few kilobytes. A longer one is refused while it arrives, before anything
// parses it, so a hostile service costs at most this much memory per read in flight.
inline constexpr std::size_t kLargestServiceReply = std::size_t{1} << 20;

// One form POST to the service within the endpoint's limits; `stop` ends it within a second.
// No redirect is followed: the service's own paths never move, and following one would send
// the picture and the keys wherever it points. A status other than 2xx is a failure whatever
// the body says.
// The body is taken, not copied: a card's form is a third larger than its picture.
ServiceReply postToService(const ServiceEndpoint& service, const Text& pathAndQuery, Bytes body,
                           const StopFlag& stop);

}  // namespace idr
