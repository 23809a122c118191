/*
 * Table-driven checks of the HTTP text helpers: capitalising header names, cutting text between
 * markers, splitting an address into host, port and path, and merging and looking up cookie items.
 * Each table row is passed to the helper, and the result is compared with the expected Text, with
 * the input shown on failure.
 */
#include "web/http_helpers.h"

#include <gtest/gtest.h>

namespace idr::test {
namespace {

// Each hyphen-separated part of a header name gets its first letter raised and nothing lowered, so
// "ACCEPT" stays as it is. Lines without a colon, and empty lines, are dropped, and the remaining
// lines are joined with CRLF.
TEST(NormalizeHeaderNames, CapitalisesNamesAndDropsLinesWithoutColon) {
  const struct {
    Text in;
    Text out;
  } cases[] = {
      {"user-agent: x\r\nfoo\r\ncontent-type: y", "User-Agent: x\r\nContent-Type: y"},
      {"ACCEPT: */*", "ACCEPT: */*"},
      {"x-forwarded-for: 1", "X-Forwarded-For: 1"},
      {"a-: 1", "A-: 1"},
      {": starts with colon", ": starts with colon"},
      {"cookie: a-b=c-d", "Cookie: a-b=c-d"},  // only the part before the first colon
      {"\r\n\r\naccept: a\r\n", "Accept: a"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeHeaderNames(c.in), c.out) << c.in.str();
  // A first byte that is not an ASCII letter is left unchanged, and an empty text stays empty.
  EXPECT_EQ(capitalizeFirst("\xD5\xC5"
                            "a"),
            Text("\xD5\xC5"
                 "a"));
  EXPECT_EQ(capitalizeFirst(""), Text());
}

TEST(TextBetween, FindsTextBetweenMarkers) {
  EXPECT_EQ(textBetween("k=\"v\"", "k=#\xD2\xFD\xBA\xC5", "#\xD2\xFD\xBA\xC5"), Text("v"));
  // The right marker must come after the left one; in "b]a[" there is nothing after "[", so the
  // result is empty.
  EXPECT_EQ(textBetween("b]a[", "[", "]"), Text());  // right marker only before the left one
  EXPECT_EQ(textBetween("[]", "[", "]"), Text());
  // The fourth argument is the position to search from: starting at index 4 ('y') skips "[1]" and
  // finds "2".
  EXPECT_EQ(textBetween("x[1]y[2]", "[", "]", 4), Text("2"));
  EXPECT_EQ(textBetween("Path=A;", "path=", ";"), Text());
  // A true fifth argument makes the marker match ignore case, so "path=" finds "Path=".
  EXPECT_EQ(textBetween("Path=A;", "path=", ";", 1, true), Text("A"));
  // Spaces are trimmed on both sides of the value after the colon.
  EXPECT_EQ(textAfterColon("Set-Cookie:  a=1 "), Text("a=1"));
  EXPECT_EQ(textAfterColon("no colon"), Text());
  EXPECT_EQ(textBefore("a=1; Path=/", ";"), Text("a=1"));
  // When the marker is missing, the result is empty rather than the whole text.
  EXPECT_EQ(textBefore("a=1", ";"), Text());
}

TEST(Address, SplitsIntoHostPortAndPath) {
  const struct {
    Text address;
    Text host;
    Text hostWithPort;
    int port;
    Text path;
  } cases[] = {
      {"https://Api:8443/a/b?c=1", "api", "api:8443", 8443, "/a/b?c=1"},
      {"Api", "api", "api", 80, "/"},
      {"HTTP://Api", "api", "api", 80, "/"},
      {"https://api", "api", "api", 443, "/"},
      {"https://api/a/b?c=1", "api", "api", 443, "/a/b?c=1"},
      {"api:8080/a/b", "api", "api:8080", 8080, "/a/b"},
      {"http://127.0.0.1:5000/Rest/X?Y=Z", "127.0.0.1", "127.0.0.1:5000", 5000, "/Rest/X?Y=Z"},
      {"HTTPS://aip.baidubce.com/oauth/2.0/token?", "aip.baidubce.com", "aip.baidubce.com", 443,
       "/oauth/2.0/token?"},
      {"", "", "", 80, "/"},
  };
  // Hosts come back in lower case, and the scheme is matched without regard to case. A port is
  // included in the host only when the address writes one; otherwise it is 443 for https and 80
  // for anything else, and the path defaults to "/". An empty address gives port 80 and path "/".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.str());
    EXPECT_EQ(hostOfAddress(c.address), c.host);
    EXPECT_EQ(hostOfAddress(c.address, true), c.hostWithPort);
    EXPECT_EQ(portOfAddress(c.address), c.port);
    EXPECT_EQ(pathOfAddress(c.address), c.path);
  }
}

TEST(MergeCookies, NewCookiesReplaceOldOnesAndDeletedOnesGo) {
  const struct {
    Text oldCookies;
    Text newCookies;
    Text merged;
  } cases[] = {
      {"a=1; b=2", "b=3; c=4", "b=3; c=4; a=1"},
      {"a=1; b=2", "b=deleted", "a=1"},
      {"a=1;", "", "a=1"},
      {"", "", ""},
      {"a=1;b=2", "", "a=1;b=2"},  // no space: one item
      {"a=1; a=2", "", "a=1"},     // a later old item of the same name is dropped
      {"  x=1 ", "y=2; y=2", "y=2; x=1"},
  };
  // The new cookies come first, followed by old items whose names were not replaced. An item whose
  // value is "deleted" is removed. Items are split only on "; ", and duplicate names keep their
  // first occurrence.
  for (const auto& c : cases) {
    Text oldCookies = c.oldCookies;
    Text newCookies = c.newCookies;
    EXPECT_EQ(mergeCookies(oldCookies, newCookies), c.merged) << c.oldCookies.str();
    // mergeCookies also writes the merged text back into its first argument.
    EXPECT_EQ(oldCookies, c.merged);
  }
  Text oldCookies = "a=1";
  Text newCookies = " b=2; ";
  mergeCookies(oldCookies, newCookies);
  // Only the leading space of the new text is removed in place; its trailing "; " stays.
  EXPECT_EQ(newCookies, Text("b=2; "));  // the new text keeps its trimmed form
}

TEST(CookieItems, NamesListsAndDuplicates) {
  EXPECT_EQ(cookieName(" sid =abc=def"), Text("sid"));
  EXPECT_EQ(cookieName("flag"), Text("flag"));
  EXPECT_TRUE(hasCookieNamed({"a=1", "B=2"}, "B"));
  EXPECT_FALSE(hasCookieNamed({"a=1", "B=2"}, "b"));
  // findItem returns the index of the last exact match (2 for the second "y") and -1 when there is
  // none, matching with case.
  EXPECT_EQ(findItem({"x", "y", "y"}, "y"), 2);
  EXPECT_EQ(findItem({"x"}, "X"), -1);
  // Only whole items that repeat exactly are removed; "a=1" and "a=2" are both kept even though
  // they share a name.
  EXPECT_EQ(removeDuplicateItems("a=1; b=2; a=1", "; "), Text("a=1; b=2"));
  EXPECT_EQ(removeDuplicateItems("a=1; a=2", "; "), Text("a=1; a=2"));
}

}  // namespace
}  // namespace idr::test
