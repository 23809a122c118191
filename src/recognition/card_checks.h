#pragma once

#include "recognition/card_reader.h"

namespace idr {

// Looks at what an engine read before its number and name may name a file, and turns a reading
// that does not hold up into a failure with its reason (nothing about a failed reading changes):
// the number passes the identity-number checks (a final lower-case x is taken as X) and agrees
// with the "出生" field and the "性别" field when there are; image_status, when given, is "normal";
// idcard_number_type, when given, is 1; the name passes the name check.
void checkCardReading(CardReading& reading);

}  // namespace idr
