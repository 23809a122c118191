#include "recognition/card_exchange.h"

#include "recognition/service_request.h"
#include "text/encodings.h"

namespace idr {

Text exchangeCardPicture(const ServiceEndpoint& service, const Text& token, const Bytes& picture) {
  const Text body =
      "image=" + urlEncode(base64Encode(picture), Unreserved::keep, PercentBytes::utf8) +
      "&id_card_side=front";
  const Text reply(postToService(service, "/rest/2.0/ocr/v1/idcard?access_token=" + token, body));
  return urlDecode(reply, PercentBytes::utf8);
}

}  // namespace idr
