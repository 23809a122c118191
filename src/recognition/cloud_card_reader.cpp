#include "recognition/cloud_card_reader.h"

#include <utility>

#include "recognition/card_exchange.h"
#include "recognition/card_reply.h"
#include "recognition/token_exchange.h"

namespace idr {

CloudCardReader::CloudCardReader(ServiceEndpoint service, KeyPair keys)
    : service_(std::move(service)), keys_(std::move(keys)) {
}

CardReading CloudCardReader::read(const Bytes& picture, const StopFlag&) {
  // Without a token the card exchange is still made: the service's answer to it decides, as
  // the reply may still name the card.
  const AccessToken token = fetchAccessToken(service_, keys_);
  return readCardReply(exchangeCardPicture(service_, token.token, picture), token);
}

}  // namespace idr
