/*
 * Drives the key-remembering logic through three plain widgets and a recording key store.
 * Restoring fills the boxes from a stored pair, and ticking saves the typed pair. Unticking erases
 * the pair, and a missing keyring unticks the box and signals it. Store answers come later, so
 * each test waits on a signal or runs the event loop briefly before it checks the stored pair and
 * save count. The last test checks the pair's encoding on its own.
 */
#include "app/remembered_keys.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "app/key_pair_encoding.h"
#include "fake_key_store.h"

namespace idr::test {
namespace {

// The three widgets of the window that hold and remember the keys.
struct KeyBoxes {
  QCheckBox remember;
  QLineEdit apiKey;
  QLineEdit secretKey;
};

class RememberedKeysTest : public ::testing::Test {
 protected:
  // Runs the event loop for five milliseconds so pending save or erase calls reach the store
  // before the checks.
  void settle() { QTest::qWait(5); }
  FakeKeyStore store;
  KeyBoxes boxes;
  // Declared after store and boxes, so both exist when keys is built and are destroyed only after
  // it.
  RememberedKeys keys{store, &boxes.remember, &boxes.apiKey, &boxes.secretKey};
};

TEST_F(RememberedKeysTest, StoredPairFillsTheBoxesAndTicksRemember) {
  store.stored = StoredKeys{QStringLiteral("api-123"), QStringLiteral("secret-456")};
  QSignalSpy restored(&keys, &RememberedKeys::restored);
  keys.restore();
  ASSERT_TRUE(restored.wait(1000));
  EXPECT_TRUE(restored.first().at(0).toBool());
  EXPECT_EQ(boxes.apiKey.text(), QStringLiteral("api-123"));
  EXPECT_EQ(boxes.secretKey.text(), QStringLiteral("secret-456"));
  EXPECT_TRUE(boxes.remember.isChecked());
  settle();
  // saves counts writes, so zero shows that filling the boxes and ticking the box on restore
  // triggered no save.
  EXPECT_EQ(store.saves, 0) << "a restored pair is not written back";
}

TEST_F(RememberedKeysTest, NothingStoredOrNoKeyringLeavesTheBoxesEmpty) {
  // Once with an empty keyring and once with none; both report false through restored.
  for (const bool available : {true, false}) {
    store.available = available;
    QSignalSpy restored(&keys, &RememberedKeys::restored);
    keys.restore();
    ASSERT_TRUE(restored.wait(1000));
    EXPECT_FALSE(restored.first().at(0).toBool());
    EXPECT_TRUE(boxes.apiKey.text().isEmpty());
    EXPECT_FALSE(boxes.remember.isChecked());
  }
}

TEST_F(RememberedKeysTest, PairTypedWhileTheKeyringAnswersIsKept) {
  store.stored = StoredKeys{QStringLiteral("old-api"), QStringLiteral("old-secret")};
  QSignalSpy restored(&keys, &RememberedKeys::restored);
  keys.restore();
  // Text typed before the answer arrives wins, and the stored pair is dropped whole, so the secret
  // box stays empty rather than taking old-secret.
  boxes.apiKey.setText(QStringLiteral("typed"));
  ASSERT_TRUE(restored.wait(1000));
  EXPECT_EQ(boxes.apiKey.text(), QStringLiteral("typed"));
  EXPECT_TRUE(boxes.secretKey.text().isEmpty());
}

TEST_F(RememberedKeysTest, TickingStoresTheTypedPairAndClearingErasesIt) {
  boxes.apiKey.setText(QStringLiteral("api-1"));
  boxes.secretKey.setText(QStringLiteral("secret-1"));
  boxes.remember.click();
  settle();
  ASSERT_TRUE(store.stored.has_value());
  EXPECT_EQ(*store.stored, (StoredKeys{QStringLiteral("api-1"), QStringLiteral("secret-1")}));

  // A changed pair is stored again once the box is left; an unchanged one is not.
  boxes.secretKey.setText(QStringLiteral("secret-2"));
  emit boxes.secretKey.editingFinished();
  emit boxes.apiKey.editingFinished();
  settle();
  EXPECT_EQ(store.stored->secretKey, QStringLiteral("secret-2"));
  // Two saves: one for the tick and one for the changed secret; leaving the unchanged API box adds
  // none.
  EXPECT_EQ(store.saves, 2);

  boxes.remember.click();
  settle();
  EXPECT_FALSE(store.stored.has_value());
  EXPECT_EQ(boxes.apiKey.text(), QStringLiteral("api-1")) << "the boxes keep the pair";
}

TEST_F(RememberedKeysTest, HalfAPairIsNotStored) {
  boxes.apiKey.setText(QStringLiteral("api-only"));
  boxes.remember.click();
  // Even an explicit store request with only one key filled writes nothing.
  keys.storeIfRemembered();
  settle();
  EXPECT_EQ(store.saves, 0);
  EXPECT_FALSE(store.stored.has_value());
}

TEST_F(RememberedKeysTest, NoKeyringClearsTheBoxAndSaysSo) {
  store.available = false;
  QSignalSpy unavailable(&keys, &RememberedKeys::storeUnavailable);
  boxes.apiKey.setText(QStringLiteral("api"));
  boxes.secretKey.setText(QStringLiteral("secret"));
  boxes.remember.click();
  ASSERT_TRUE(unavailable.wait(1000));
  EXPECT_FALSE(boxes.remember.isChecked());
  EXPECT_FALSE(store.stored.has_value());
}

TEST(KeyPairEncoding, RoundTripsAndRefusesDamagedEntries) {
  const StoredKeys pair{QStringLiteral("a\"b\\c"), QStringLiteral("密钥 x")};
  // A quote, a backslash and non-ASCII text must survive encoding then decoding unchanged.
  EXPECT_EQ(decodeKeyPair(encodeKeyPair(pair)), pair);
  for (const char* damaged :
       {"", "not json", "[]", "{\"apiKey\":1,\"secretKey\":\"s\"}", "{\"apiKey\":\"a\"}"}) {
    // Empty input, non-JSON, a non-object, a non-string key and a missing key each decode to a
    // pair with both keys empty.
    EXPECT_TRUE(decodeKeyPair(QByteArray(damaged)).bothEmpty()) << damaged;
  }
}

}  // namespace
}  // namespace idr::test
