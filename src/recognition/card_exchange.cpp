#include "recognition/card_exchange.h"

#include "text/encodings.h"

namespace idr {

CardExchange exchangeCardPicture(const ServiceEndpoint& service, const Text& token,
                                 const Bytes& picture, const StopFlag& stop) {
  const Text body =
      "image=" + urlEncode(base64Encode(picture), Unreserved::keep, PercentBytes::utf8) +
      "&id_card_side=front";
  CardExchange exchange;
  exchange.reply = postToService(service,
                                 "/rest/2.0/ocr/v1/idcard?access_token=" +
                                     urlEncode(token, Unreserved::keep, PercentBytes::utf8),
                                 body, stop);
  exchange.text = urlDecode(Text(exchange.reply.body), PercentBytes::utf8);
  exchange.reply.body = Bytes();
  return exchange;
}

}  // namespace idr
