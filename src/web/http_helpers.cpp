/*
 * Implements the address, header and cookie helpers over Text. The code treats positions as
 * counting from 1: a find below 1 means absent, left(n-1) takes what precedes position n, and
 * mid(n) runs from position n on. hostOfAddress feeds portOfAddress and pathOfAddress. cookieName,
 * hasCookieNamed, findItem and removeDuplicateItems serve mergeCookies.
 */
#include "web/http_helpers.h"

namespace idr {

namespace {

const Text kLineBreak = "\r\n";
const Text kCookieSeparator = "; ";

// Position of the host part: just after "http://" or "https://" when the address begins with
// one (either case), else the first byte.
int hostPartStart(const Text& address) {
  const Text lower = address.toLower();
  if (lower.startsWith("https://")) return 9;
  if (lower.startsWith("http://")) return 8;
  return 1;
}

}  // namespace

Text capitalizeFirst(const Text& text) {
  if (text.empty()) return {};
  // Only the first byte is uppercased, so "content-TYPE" becomes "Content-TYPE".
  return text.left(1).toUpper() + text.mid(2);
}

Text normalizeHeaderNames(const Text& headers) {
  std::vector<Text> kept;
  for (const Text& line : headers.split(kLineBreak)) {
    const int colon = line.find(":");
    if (colon < 1) continue;
    // Example: in "content-type: x" the colon is at 13, so the name is "content-type", rebuilt as
    // "Content-Type", and mid(13) adds ": x" back. Lines with no colon, blank lines included, are
    // dropped.
    const Text name = line.left(colon - 1);
    Text newName;
    if (name.contains("-")) {
      std::vector<Text> parts = name.split("-");
      for (Text& part : parts) part = capitalizeFirst(part);
      newName = Text::join(parts, "-");
    } else {
      newName = capitalizeFirst(name);
    }
    // A name ending in "-" rebuilds one byte shorter; the rest of the line restores the "-".
    kept.push_back(newName + line.mid(newName.length() + 1));
  }
  return Text::join(kept, kLineBreak);
}

Text textBetween(const Text& text, const Text& leftMarker, const Text& rightMarker, int start,
                 bool ignoreCase) {
  // "#引号" lets a caller write a marker that holds a double quote.
  const Text quoteWord = "#\xD2\xFD\xBA\xC5";
  const Text left = leftMarker.replaced(quoteWord, "\"");
  const Text right = rightMarker.replaced(quoteWord, "\"");
  const int at = text.find(left, start, ignoreCase);
  // A left marker at or after `start` and a right marker after it are both needed, else the result
  // is empty. Example: "a[b]c" with "[" and "]" gives at 2, from 3 and end 4, so the result is
  // "b".
  if (at < 1) return {};
  const int from = at + left.length();
  const int end = text.find(right, from, ignoreCase);
  if (end < 1) return {};
  return text.mid(from, end - from);
}

Text textAfterColon(const Text& text) {
  const int colon = text.find(":");
  if (colon < 1) return {};
  return text.mid(colon + 1).trimmed();
}

Text textBefore(const Text& text, const Text& separator) {
  const int at = text.find(separator);
  if (at < 1) return {};
  return text.left(at - 1);
}

Text hostOfAddress(const Text& address, bool keepPort) {
  Text lower = address.toLower();
  if (!lower.endsWith("/")) lower += "/";
  Text host;
  if (lower.left(8) == "https://") {
    host = textBetween(lower, "https://", "/");
  } else {
    if (!lower.contains("http://")) lower = "http://" + lower;
    host = textBetween(lower, "http://", "/");
  }
  if (!keepPort) {
    const int colon = host.find(":");
    if (colon > 0) host = host.left(colon - 1);
  }
  return host;
}

int portOfAddress(const Text& address) {
  const Text host = hostOfAddress(address, true);
  // Only the text after the last colon is read as the port. With no colon the port is 443 for an
  // address starting "https" and 80 otherwise.
  const int colon = host.findLast(":");
  if (colon > 0) return static_cast<int>(host.mid(colon + 1).toInteger());
  return address.toLower().left(5) == "https" ? 443 : 80;
}

Text pathOfAddress(const Text& address) {
  const Text host = hostOfAddress(address);
  const int start = hostPartStart(address);
  int after = start;
  if (!host.empty()) {
    const int at = address.find(host, start, true);
    if (at > 0) after = at + host.length();
  }
  const int slash = address.find("/", after);
  if (slash < 1) return "/";
  return address.mid(slash);
}

Text cookieName(const Text& item) {
  const int equals = item.find("=");
  return (equals > 0 ? item.left(equals - 1) : item).trimmed();
}

bool hasCookieNamed(const std::vector<Text>& items, const Text& name) {
  for (const Text& item : items) {
    if (cookieName(item) == name) return true;
  }
  return false;
}

int findItem(const std::vector<Text>& items, const Text& text) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) return static_cast<int>(i) + 1;
  }
  return -1;
}

Text removeDuplicateItems(const Text& text, const Text& separator) {
  std::vector<Text> kept;
  for (const Text& piece : text.split(separator)) {
    if (findItem(kept, piece) < 0) kept.push_back(piece);
  }
  return Text::join(kept, separator);
}

Text mergeCookies(Text& oldCookies, Text& newCookies) {
  for (Text* cookies : {&oldCookies, &newCookies}) {
    *cookies = cookies->trimmed();
    if (cookies->endsWith(";")) *cookies += " ";
  }
  std::vector<Text> kept = newCookies.split(kCookieSeparator);
  for (const Text& item : oldCookies.split(kCookieSeparator)) {
    // New cookies come first and win over old ones of the same name. Example: old "a=1; b=2" and
    // new "b=3" give "b=3; a=1".
    if (!hasCookieNamed(kept, cookieName(item))) kept.push_back(item);
  }
  std::vector<Text> live;
  for (const Text& item : kept) {
    // Drops every item that ends in "=deleted".
    if (item.right(8) != "=deleted") live.push_back(item);
  }
  // The result also replaces oldCookies, and newCookies is left trimmed.
  oldCookies = removeDuplicateItems(Text::join(live, kCookieSeparator), kCookieSeparator);
  return oldCookies;
}

}  // namespace idr
