#pragma once

#include <chrono>
#include <optional>

#include "text/text.h"

namespace idr {

// Why a text is not a citizen identity number (GB 11643: 17 digits, then a digit or X that is
// the MOD 11-2 check character of the first 17; digits 7-14 are a real birth date).
enum class NumberCheck {
  valid,
  wrongLength,        // not 18 characters
  badCharacter,       // a character other than a digit, or X anywhere but last
  badRegion,          // no region code starts with 0
  badBirthDate,       // digits 7-14 are not a calendar date from 1900 on
  futureBirthDate,    // the birth date lies after today
  badCheckCharacter,  // the 18th character is not the MOD 11-2 check character
};

// The number in ASCII: full-width digits and letters become ASCII, x becomes X, spaces
// (ASCII and full-width) go. Anything else is kept, so a check still sees it.
Text normalizeIdentityNumber(const Text& read);

// The check character ('0'-'9' or 'X') for the first 17 digits; 0 when they are not 17 digits.
char identityCheckCharacter(const Text& first17);

// Checks a normalised number against the date `today` (the birth date may not lie after it).
NumberCheck checkIdentityNumber(const Text& number, std::chrono::year_month_day today);
NumberCheck checkIdentityNumber(const Text& number);  // against today's date (UTC)

// What a valid number records of its holder, for the fields an engine did not read: the birth
// date as "YYYY-MM-DD" (digits 7-14) and the sex, "男" for an odd 17th digit and "女" for an even
// one (internal code page). Empty when the number does not pass checkIdentityNumber.
Text birthDateOfNumber(const Text& number);
Text sexOfNumber(const Text& number);

// Plain words for the log line, e.g. "身份证号校验位不符" (internal code page).
Text numberCheckReason(NumberCheck check);

// The one 18-character stretch of a normalised read that passes the checks, for reads that
// picked up neighbouring marks as extra characters. Empty when none does, or when two different
// stretches would, since then the read cannot tell which is meant.
struct NumberSearch {
  Text number;        // the valid number; empty when none was found
  NumberCheck check;  // valid, or why the read as a whole failed
};
NumberSearch findIdentityNumber(const Text& read, std::chrono::year_month_day today);
NumberSearch findIdentityNumber(const Text& read);

}  // namespace idr
