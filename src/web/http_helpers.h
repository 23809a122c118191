/*
 * Declares the header, address and cookie helpers. Their positions count from 1, and a result
 * below 1 means not found.
 */
#pragma once

#include <vector>

#include "text/text.h"

namespace idr {

// Header, address and cookie helpers of the web request. Pure functions over texts.
Text normalizeHeaderNames(const Text& headers);
Text capitalizeFirst(const Text& text);
Text textBetween(const Text& text, const Text& leftMarker, const Text& rightMarker, int start = 1,
                 bool ignoreCase = false);
Text textAfterColon(const Text& text);
Text textBefore(const Text& text, const Text& separator);
Text hostOfAddress(const Text& address, bool keepPort = false);
int portOfAddress(const Text& address);
Text pathOfAddress(const Text& address);
// Both arguments are rewritten, and oldCookies ends up holding the returned merge.
Text mergeCookies(Text& oldCookies, Text& newCookies);
Text cookieName(const Text& item);
bool hasCookieNamed(const std::vector<Text>& items, const Text& name);
Text removeDuplicateItems(const Text& text, const Text& separator);
int findItem(const std::vector<Text>& items, const Text& text);

}  // namespace idr
