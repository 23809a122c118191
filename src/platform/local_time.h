#pragma once

#include <optional>
#include <string>

namespace idr {

// A UTC time as journals write it ("2026-12-13T21:30:05Z") in the machine's local time zone
// ("2026-12-13 22:30:05"); nothing when the text is no such time.
std::optional<std::string> localTimeOfUtc(const std::string& isoUtc);

}  // namespace idr
