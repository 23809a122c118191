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
  // Percent sequences are decoded member by member once the JSON is parsed (readCardReply):
  // decoding the whole body first would let an encoded quote inside a field reshape the reply.
  exchange.text = utf8ToText(exchange.reply.body);
  exchange.reply.body = Bytes();
  return exchange;
}

}  // namespace idr
