#include "app/remembered_keys.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>

namespace idr {

RememberedKeys::RememberedKeys(KeyStore& store, QCheckBox* rememberBox, QLineEdit* apiKeyEdit,
                               QLineEdit* secretKeyEdit, QObject* parent)
    : QObject(parent),
      store_(store),
      rememberBox_(rememberBox),
      apiKeyEdit_(apiKeyEdit),
      secretKeyEdit_(secretKeyEdit) {
  // `clicked`, not `toggled`: ticking the box from a restored pair must not store it again.
  connect(rememberBox_, &QCheckBox::clicked, this, &RememberedKeys::onRememberClicked);
  connect(apiKeyEdit_, &QLineEdit::editingFinished, this, &RememberedKeys::storeIfRemembered);
  connect(secretKeyEdit_, &QLineEdit::editingFinished, this, &RememberedKeys::storeIfRemembered);
}

StoredKeys RememberedKeys::typed() const {
  // Kept exactly as typed: the runs send the keys as typed too.
  return {apiKeyEdit_->text(), secretKeyEdit_->text()};
}

void RememberedKeys::restore() {
  QPointer<RememberedKeys> self(this);
  store_.load([self](KeyStoreResult result, const StoredKeys& keys) {
    if (!self) return;
    const bool found = result == KeyStoreResult::done && keys.bothFilled();
    if (found) {
      self->stored_ = keys;
      // A pair the user typed while the keyring was answering wins over the stored one.
      if (self->typed().bothEmpty()) {
        self->apiKeyEdit_->setText(keys.apiKey);
        self->secretKeyEdit_->setText(keys.secretKey);
      }
      self->rememberBox_->setChecked(true);
    }
    emit self->restored(found);
  });
}

void RememberedKeys::storeIfRemembered() {
  if (!rememberBox_->isChecked()) return;
  const StoredKeys keys = typed();
  if (!keys.bothFilled() || keys == stored_) return;
  stored_ = keys;
  QPointer<RememberedKeys> self(this);
  store_.save(keys, [self](KeyStoreResult result) {
    if (self && result != KeyStoreResult::done) self->onStoreFailed();
  });
}

void RememberedKeys::onRememberClicked(bool checked) {
  if (checked) {
    storeIfRemembered();
    return;
  }
  stored_ = {};
  QPointer<RememberedKeys> self(this);
  store_.erase([self](KeyStoreResult result) {
    if (self && result != KeyStoreResult::done) emit self->storeUnavailable();
  });
}

void RememberedKeys::onStoreFailed() {
  stored_ = {};
  rememberBox_->setChecked(false);
  emit storeUnavailable();
}

}  // namespace idr
