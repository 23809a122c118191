#pragma once

#include <string>

namespace idr {

// Whether an exchange may follow a redirect from one absolute address to another: only to the
// same host name (ASCII case ignored) and port with the same scheme, or from http to https on
// the same host (its own port or 443). Never to another host, never from https to http, never
// to anything but http and https; an address that does not parse is refused. The request body
// goes only where the request itself may go, so it never reaches another host.
bool isRedirectAllowed(const std::string& from, const std::string& to);

}  // namespace idr
