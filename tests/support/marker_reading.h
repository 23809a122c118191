#pragma once

#include <string>

#include "recognition/card_reader.h"
#include "text/bytes.h"
#include "utf8_text.h"

namespace idr::test {

// What an engine that reads the identity written into the stand-in photos ("FAKE-ID:<number>:
// <name>\n" after the JPEG) makes of a picture; a name written as "模糊" is one it is not sure of.
inline CardReading markerReading(const Bytes& picture) {
  CardReading reading;
  const std::string bytes(picture.view());
  const auto at = bytes.rfind("FAKE-ID:");
  if (at == std::string::npos) {
    reading.failure = ReadFailure::notACard;
    reading.reason = gbk("照片不是身份证");
    return reading;
  }
  const auto colon = bytes.find(':', at + 8);
  const auto end = bytes.find('\n', colon);
  reading.number = Text(bytes.substr(at + 8, colon - at - 8));
  const std::string name = bytes.substr(colon + 1, end - colon - 1);
  if (name == "模糊") {
    reading.failure = ReadFailure::needsReview;
    reading.reason = gbk("姓名需人工确认");
    return reading;
  }
  reading.name = gbk(name);
  return reading;
}

}  // namespace idr::test
