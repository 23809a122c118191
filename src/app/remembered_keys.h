#pragma once

#include <QObject>

#include "app/key_store.h"

class QCheckBox;
class QLineEdit;

namespace idr {

// Keeps the "记住密钥" box, the two key boxes and the keyring in step: a stored pair fills the
// boxes at start and ticks the box; ticking it stores the typed pair, clearing it erases the
// stored one, and while it is ticked a changed pair is stored again. Nothing else keeps keys.
class RememberedKeys final : public QObject {
  Q_OBJECT

 public:
  // The widgets and the store outlive this object.
  RememberedKeys(KeyStore& store, QCheckBox* rememberBox, QLineEdit* apiKeyEdit,
                 QLineEdit* secretKeyEdit, QObject* parent = nullptr);

  // Asks the store for a remembered pair; `restored` tells the outcome.
  void restore();
  // The pair as typed now.
  StoredKeys typed() const;
  // Stores the typed pair when the box is ticked and it differs from what was stored; the
  // window calls this when a run starts with the pair.
  void storeIfRemembered();

 signals:
  // After restore(): whether a stored pair was put into the boxes.
  void restored(bool found);
  // The keyring could not be reached or refused: the box is cleared, nothing was stored.
  void storeUnavailable();

 private:
  void onRememberClicked(bool checked);
  void onStoreFailed();

  KeyStore& store_;
  QCheckBox* rememberBox_;
  QLineEdit* apiKeyEdit_;
  QLineEdit* secretKeyEdit_;
  StoredKeys stored_;  // what the store holds as far as this window knows
};

}  // namespace idr
