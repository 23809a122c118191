#pragma once

#include "recognition/card_reader.h"
#include "recognition/token_exchange.h"
#include "text/text.h"

namespace idr {

// Reads the service's reply to a card exchange into a card reading. Without a token the reading
// fails as the token exchange did, unless the reply still names the card. The first cause wins:
// no JSON reply, the service's error, neither number nor name, then a missing number or name.
CardReading readCardReply(const Text& reply, const AccessToken& token);

}  // namespace idr
