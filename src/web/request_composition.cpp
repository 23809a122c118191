/*
 * Builds the text parts of a request from WebRequestArgs: the verb, the header block with default
 * lines and cookies added, the user agent and the proxy string. It also folds the Set-Cookie lines
 * of a reply into one cookie string. Each function is a text transform, and every method outside
 * the known range is read as GET through normalizedMethod.
 */
#include "web/request_composition.h"

#include <array>

#include "web/http_helpers.h"

namespace idr {

namespace {

// Every occurrence of `what` taken out, ASCII case ignored, character-wise.
Text removedIgnoringCase(const Text& text, const Text& what) {
  Text out;
  int from = 1;
  // The search restarts just past each match, so matches never overlap. Example: "aXa" without "a"
  // gives "X".
  for (int at = text.find(what, 1, true); at > 0; at = text.find(what, from, true)) {
    out += text.mid(from, at - from);
    from = at + what.length();
  }
  return out + text.mid(from);
}

}  // namespace

HttpMethod normalizedMethod(HttpMethod method) {
  const int number = static_cast<int>(method);
  return number >= 0 && number <= static_cast<int>(HttpMethod::connect) ? method : HttpMethod::get;
}

Text verbOfMethod(HttpMethod method) {
  static const std::array<const char*, 8> verbs{"GET",     "POST",   "HEAD",  "PUT",
                                                "OPTIONS", "DELETE", "TRACE", "CONNECT"};
  return verbs[static_cast<std::size_t>(normalizedMethod(method))];
}

bool isSecureAddress(const Text& address) {
  return address.left(8).toLower() == "https://";
}

Text composeHeaderText(const Text& address, const WebRequestArgs& args) {
  Text text = args.normalizeHeaders ? normalizeHeaderNames(args.headers) : args.headers;
  if (args.completeHeaders) {
    // An empty header text starts with Accept, so each later default line can begin with a CRLF.
    if (text.empty()) text = "Accept: */*";
    if (!text.contains("Accept:", true)) text += "\r\nAccept: */*";
    if (!text.contains("Referer:", true)) text += "\r\nReferer: " + address;
    if (!text.contains("Accept-Language:", true)) text += "\r\nAccept-Language: zh-cn";
    if (normalizedMethod(args.method) == HttpMethod::post && !text.contains("Content-Type:", true))
      text += "\r\nContent-Type: application/x-www-form-urlencoded";
  }
  if (args.cookies != nullptr && !args.cookies->empty()) {
    // A cookie text that already holds "Cookie:" is appended as it stands.
    text +=
        args.cookies->contains("Cookie:") ? "\r\n" + *args.cookies : "\r\nCookie: " + *args.cookies;
  }
  return text;
}

Text chooseAgent(const Text& headerText) {
  if (!headerText.contains("User-Agent:", true)) return kDefaultUserAgent;
  Text agent = textBetween(headerText + "\r\n", "User-Agent:", "\r\n").trimmed();
  // If the User-Agent line has nothing after its colon, the agent is the text after the first
  // colon of the whole header text.
  if (agent.empty()) agent = textAfterColon(headerText);
  return agent;
}

Text proxyString(const Text& address, const WebRequestArgs& args) {
  if (args.proxy.empty()) return {};
  if (args.socksProxy) return "SOCKS=" + args.proxy;
  if (isSecureAddress(address)) return args.proxy;
  return "http=" + args.proxy;
}

Text foldSetCookies(const Text& headerBlock) {
  Text cookies;
  for (const Text& line : headerBlock.split("\r\n")) {
    // A line counts only when its name is exactly "Set-Cookie" followed by ": ", matching case.
    if (textBefore(line, ": ") != "Set-Cookie") continue;
    Text value = line.contains(";") ? textBetween(line, "Set-Cookie:", ";").trimmed()
                                    : removedIgnoringCase(line, "Set-Cookie:").trimmed();
    cookies += value + "; ";
  }
  // Removes the "; " that trails the last cookie.
  return cookies.left(cookies.length() - 2);
}

}  // namespace idr
