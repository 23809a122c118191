#pragma once

// A loopback HTTP service that answers every token request and every recognition request with a
// fixed body, for replies the fake OCR service does not give (script that is not JSON).

#include <string>

#include "raw_http_recorder.h"

namespace idr::test {

class CannedService {
 public:
  CannedService(std::string tokenReply, std::string recognitionReply)
      : recorder_([token = std::move(tokenReply),
                   recognition = std::move(recognitionReply)](const std::string& request) {
          const std::string& body =
              request.starts_with("POST /oauth/2.0/token") ? token : recognition;
          return RawHttpRecorder::reply("200 OK", "Content-Type: application/json\r\n", body);
        }) {}

  std::string url() const { return recorder_.url(); }

 private:
  RawHttpRecorder recorder_;
};

}  // namespace idr::test
