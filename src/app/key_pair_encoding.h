#pragma once

#include <QByteArray>

#include "app/key_store.h"

namespace idr {

// The stored form of a pair and back, as every key store keeps it; a damaged entry gives an
// empty pair.
QByteArray encodeKeyPair(const StoredKeys& keys);
StoredKeys decodeKeyPair(const QByteArray& stored);

}  // namespace idr
