#pragma once

#include "text/text.h"
#include "web/web_request.h"

namespace idr {

// The text work of one exchange, done before any byte goes out and after the reply is in.

inline constexpr const char* kDefaultUserAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// A method numbered outside 0..7 counts as GET.
HttpMethod normalizedMethod(HttpMethod method);
Text verbOfMethod(HttpMethod method);
// The address begins with "https://", ASCII case ignored.
bool isSecureAddress(const Text& address);

// The header text sent with the request: the caller's lines (names capitalised when asked),
// the default lines it lacks, and the cookies.
Text composeHeaderText(const Text& address, const WebRequestArgs& args);
// The agent named by a User-Agent line of the header text, else the default one.
Text chooseAgent(const Text& headerText);

// The proxy as one server: "SOCKS=" host:port, host:port itself (every scheme), or
// "http=" host:port (plain HTTP only); empty for none.
Text proxyString(const Text& address, const WebRequestArgs& args);

// The first name=value of every "Set-Cookie" line of a reply header block, joined by "; ".
Text foldSetCookies(const Text& headerBlock);

}  // namespace idr
