/*
 * Stores a pair as compact JSON with string members apiKey and secretKey, and reads that form
 * back.
 */
#include "app/key_pair_encoding.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace idr {

QByteArray encodeKeyPair(const StoredKeys& keys) {
  const QJsonObject object{{QStringLiteral("apiKey"), keys.apiKey},
                           {QStringLiteral("secretKey"), keys.secretKey}};
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

StoredKeys decodeKeyPair(const QByteArray& stored) {
  const QJsonDocument document = QJsonDocument::fromJson(stored);
  if (!document.isObject()) return {};
  const QJsonObject object = document.object();
  const QJsonValue apiKey = object.value(QStringLiteral("apiKey"));
  const QJsonValue secretKey = object.value(QStringLiteral("secretKey"));
  // Anything but an object with both members as strings gives an empty pair, which both stores
  // then report as nothing stored.
  if (!apiKey.isString() || !secretKey.isString()) return {};
  return {apiKey.toString(), secretKey.toString()};
}

}  // namespace idr
