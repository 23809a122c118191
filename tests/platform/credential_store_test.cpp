#include "platform/credential_store.h"

#include <string>

#include <gtest/gtest.h>

namespace idr::test {
namespace {

// Each test's own entry, removed before and after it, so a run leaves the user's store as it was.
class CredentialStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(eraseCredential(kName), CredentialResult::done); }
  void TearDown() override { eraseCredential(kName); }
  static constexpr std::string_view kName = "idcard-renamer-tests/credential-store";
};

TEST_F(CredentialStoreTest, ASecretComesBackByteForByteAndAWriteReplacesIt) {
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
  const std::string chinese = "{\"apiKey\":\"钥匙\",\"secretKey\":\"s\\u0000\"}";
  for (const std::string& secret : {everyByte, chinese, std::string(512, 'k')}) {
    ASSERT_EQ(writeCredential(kName, secret), CredentialResult::done);
    const StoredCredential stored = readCredential(kName);
    EXPECT_EQ(stored.result, CredentialResult::done);
    EXPECT_EQ(stored.secret, secret);
  }
}

TEST_F(CredentialStoreTest, NothingStoredIsSaidAndErasingItIsNoFault) {
  const StoredCredential stored = readCredential(kName);
  EXPECT_EQ(stored.result, CredentialResult::notFound);
  EXPECT_TRUE(stored.secret.empty());
  EXPECT_EQ(eraseCredential(kName), CredentialResult::done);

  ASSERT_EQ(writeCredential(kName, "pair"), CredentialResult::done);
  EXPECT_EQ(eraseCredential(kName), CredentialResult::done);
  EXPECT_EQ(readCredential(kName).result, CredentialResult::notFound);
}

TEST_F(CredentialStoreTest, ASecretTooLargeForTheStoreIsRefusedAndTheOldOneKept) {
  ASSERT_EQ(writeCredential(kName, "old pair"), CredentialResult::done);
  EXPECT_EQ(writeCredential(kName, std::string(2561, 'k')), CredentialResult::unavailable);
  EXPECT_EQ(readCredential(kName).secret, "old pair");
}

}  // namespace
}  // namespace idr::test
