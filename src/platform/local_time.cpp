/*
 * Converts a journal's UTC timestamp into the machine's local time as "YYYY-MM-DD HH:MM:SS" text,
 * going through a UTC time_t on the way.
 */
#include "platform/local_time.h"

#include <cstdio>
#include <ctime>

namespace idr {

std::optional<std::string> localTimeOfUtc(const std::string& isoUtc) {
  std::tm utc{};
  char zone = 0;
  char end = 0;
  // The trailing %c%c gives 7 matches only when exactly one character follows the seconds, so
  // "...05Z" passes, while "...05Z " or "...05+01:00" is refused.
  if (std::sscanf(isoUtc.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%c", &utc.tm_year, &utc.tm_mon,
                  &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &zone, &end) != 7 ||
      zone != 'Z') {
    return std::nullopt;
  }
  // tm counts years from 1900 and months from 0, so "2026-12" becomes 126 and 11.
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
#ifdef _WIN32
  // Both calls read the tm as UTC, not as local time.
  const std::time_t seconds = _mkgmtime(&utc);
#else
  const std::time_t seconds = timegm(&utc);
#endif
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &seconds) != 0) return std::nullopt;
#else
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
#endif
  char buffer[32];
  if (std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local) == 0) return std::nullopt;
  return std::string(buffer);
}

}  // namespace idr
