#pragma once

#include "recognition/card_reader.h"
#include "text/text.h"

namespace idr {

// Reads the body of a card exchange that arrived whole with a 2xx status into a card reading.
// The first cause wins: no JSON reply, an escaped zero character in it, the service's error
// (an error_code other than 0), then a missing number or name. The JSON is parsed as it came;
// only then is each string read from it percent-decoded. The number and the name are the
// "words" string of their own member alone: any other kind of value counts as none. The
// counted lines have words only when words_result is a list.
CardReading readCardReply(const Text& reply);

// Whether the service's error code is worth another try a little later (internal errors,
// the service unavailable for a moment).
bool isTransientServiceCode(long long code);

}  // namespace idr
