#include "recognition/cloud/card_exchange.h"

#include <string>
#include <string_view>
#include <utility>

#include "text/encodings.h"

namespace idr {

CardExchange exchangeCardPicture(const ServiceEndpoint& service, const Text& token,
                                 const Bytes& picture, const StopFlag& stop) {
  // Put together once, in a buffer of its final size: the form is the largest thing a read
  // handles, and each copy of it costs as much as encoding it.
  const Text image = urlEncode(base64Encode(picture), Unreserved::keep, PercentBytes::utf8);
  constexpr std::string_view kField = "image=";
  constexpr std::string_view kSide = "&id_card_side=front";
  std::string body;
  body.reserve(kField.size() + image.view().size() + kSide.size());
  body.append(kField).append(image.view()).append(kSide);
  CardExchange exchange;
  exchange.reply = postToService(service,
                                 "/rest/2.0/ocr/v1/idcard?access_token=" +
                                     urlEncode(token, Unreserved::keep, PercentBytes::utf8),
                                 Bytes(std::move(body)), stop);
  // Percent sequences are decoded member by member once the JSON is parsed (readCardReply):
  // decoding the whole body first would let an encoded quote inside a field reshape the reply.
  exchange.text = utf8ToText(exchange.reply.body);
  exchange.reply.body = Bytes();
  return exchange;
}

}  // namespace idr
