#include "signin/SplitCredential.h"

#include "testing/MemoryCredentialStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string token(size_t size, char first) {
  std::string text(size, '.');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(first + i % 23);
  return text;
}

}  // namespace

TEST(SplitCredential, Names) {
  EXPECT_EQ(SplitCredential::tokenTarget("taro@example.com", "smtp.office365.com"),
            "Zendrik:OAuth:taro@example.com@smtp.office365.com");
  EXPECT_EQ(SplitCredential::tokenTarget(nullptr, nullptr), "Zendrik:OAuth:@");
  EXPECT_EQ(SplitCredential::clientSecretTarget("123.apps.googleusercontent.com"),
            "Zendrik:OAuthClient:123.apps.googleusercontent.com");
  EXPECT_EQ(SplitCredential::partName("T", 1), "T");
  EXPECT_EQ(SplitCredential::partName("T", 2), "T#2");
  EXPECT_EQ(SplitCredential::partName("T", 3), "T#3");
}

TEST(SplitCredential, PartsOfEachSizeReadBackWhole) {
  const size_t part = SplitCredential::PartSize;
  struct Case {
    size_t size;
    size_t parts;
  };
  const Case cases[] = {{0, 1},        {1, 1},        {part - 1, 1},    {part, 1},
                        {part + 1, 2}, {2 * part, 2}, {2 * part + 7, 3}};
  for (const Case& c : cases) {
    MemoryCredentialStore store;
    const std::string secret = token(c.size, 'A');
    ASSERT_EQ(SplitCredential::write(store, "T", "user", secret), 0u) << c.size;
    EXPECT_EQ(store.credentials.size(), c.parts) << c.size;
    for (const auto& credential : store.credentials) {
      EXPECT_LE(credential.second.secret.size(), part);
      EXPECT_EQ(credential.second.user, "user");
    }
    std::string back = "old";
    ASSERT_EQ(SplitCredential::read(store, "T", back), 0u);
    EXPECT_EQ(back, secret) << c.size;
  }
}

TEST(SplitCredential, LongTokenThenShortLeavesNoStalePart) {
  MemoryCredentialStore store;
  store.credentials["Other"] = {"u", "keep"};
  store.credentials["T#9"] = {"u", "unrelated after a gap"};
  ASSERT_EQ(SplitCredential::write(store, "T", "u", token(3 * 2560 + 10, 'a')), 0u);
  ASSERT_EQ(store.credentials.count("T#4"), 1u);
  const std::string shorter = token(2560 + 3, 'K');
  ASSERT_EQ(SplitCredential::write(store, "T", "u", shorter), 0u);
  EXPECT_EQ(store.credentials.count("T#3"), 0u);
  EXPECT_EQ(store.credentials.count("T#4"), 0u);
  EXPECT_EQ(store.credentials.count("Other"), 1u);
  std::string back;
  ASSERT_EQ(SplitCredential::read(store, "T", back), 0u);
  EXPECT_EQ(back, shorter);

  ASSERT_EQ(SplitCredential::remove(store, "T"), 0u);
  EXPECT_EQ(store.credentials.count("T"), 0u);
  EXPECT_EQ(store.credentials.count("T#2"), 0u);
  EXPECT_EQ(SplitCredential::read(store, "T", back), CredentialStore::NotFound);
  EXPECT_EQ(back, "");
  EXPECT_EQ(SplitCredential::remove(store, "T"), 0u);
}

TEST(SplitCredential, FailuresAreReported) {
  MemoryCredentialStore store;
  store.failWrites = 1312;  // ERROR_NO_SUCH_LOGON_SESSION
  EXPECT_EQ(SplitCredential::write(store, "T", "u", "secret"), 1312u);
  EXPECT_TRUE(store.credentials.empty());

  store.failWrites = 0;
  ASSERT_EQ(SplitCredential::write(store, "T", "u", token(6000, 'a')), 0u);
  store.failRemoves = 5;  // ERROR_ACCESS_DENIED
  EXPECT_EQ(SplitCredential::remove(store, "T"), 5u);
}
