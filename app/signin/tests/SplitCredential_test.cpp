/*
 * Tests SplitCredential, which stores one secret in a CredentialStore as several entries when it
 * is too long for one, and reads it back whole. Part 1 is the bare target and later parts add
 * "#n", or "#" plus a letter and n. The first part holds less (FirstPartRoom) than PartSize
 * because it also says which parts follow. The tests run on MemoryCredentialStore, whose fail
 * settings make chosen writes or removals fail. A shorter rewrite, a secret in the earlier layout
 * and a write that fails partway must each leave exactly one whole secret readable.
 */
#include "signin/SplitCredential.h"

#include "testing/MemoryCredentialStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Cycles through 23 characters from first, so a part stored in the wrong place or order changes
// what is read back; token(4, 'A') is "ABCD".
std::string token(size_t size, char first) {
  std::string text(size, '.');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(first + i % 23);
  return text;
}

}  // namespace

TEST(SplitCredential, Names) {
  EXPECT_EQ(SplitCredential::tokenTarget("taro@example.com", "smtp.office365.com"),
            "Zendrik:OAuth:taro@example.com@smtp.office365.com");
  // A null account or host is taken as empty.
  EXPECT_EQ(SplitCredential::tokenTarget(nullptr, nullptr), "Zendrik:OAuth:@");
  EXPECT_EQ(SplitCredential::clientSecretTarget("123.apps.googleusercontent.com"),
            "Zendrik:OAuthClient:123.apps.googleusercontent.com");
  EXPECT_EQ(SplitCredential::partName("T", 1), "T");
  EXPECT_EQ(SplitCredential::partName("T", 2), "T#2");
  EXPECT_EQ(SplitCredential::partName("T", 3), "T#3");
  // The letter changes only the later names; part 1 stays the bare target.
  EXPECT_EQ(SplitCredential::partName("T", 1, 'b'), "T");
  EXPECT_EQ(SplitCredential::partName("T", 2, 'b'), "T#b2");
}

TEST(SplitCredential, PartsOfEachSizeReadBackWhole) {
  const size_t part = SplitCredential::PartSize;
  // The first part also says which parts follow.
  const size_t first = SplitCredential::FirstPartRoom;
  struct Case {
    size_t size;
    size_t parts;
  };
  // Sizes at each border: up to FirstPartRoom fits in one entry and one byte more needs a second.
  // Above PartSize but at most FirstPartRoom + PartSize still takes two entries. Even an empty
  // secret writes one entry.
  const Case cases[] = {{0, 1},           {1, 1},
                        {first - 1, 1},   {first, 1},
                        {first + 1, 2},   {first + part, 2},
                        {part + 1, 2},    {first + part + 1, 3},
                        {2 * part + 7, 3}};
  for (const Case& c : cases) {
    MemoryCredentialStore store;
    const std::string secret = token(c.size, 'A');
    ASSERT_EQ(SplitCredential::write(store, "T", "user", secret), 0u) << c.size;
    EXPECT_EQ(store.credentials.size(), c.parts) << c.size;
    for (const auto& credential : store.credentials) {
      // No entry may exceed PartSize, the first one included.
      EXPECT_LE(credential.second.secret.size(), part);
      EXPECT_EQ(credential.second.user, "user");
    }
    // read must replace what the string held, not append to it.
    std::string back = "old";
    ASSERT_EQ(SplitCredential::read(store, "T", back), 0u);
    EXPECT_EQ(back, secret) << c.size;
  }
}

TEST(SplitCredential, LongTokenThenShortLeavesNoStalePart) {
  MemoryCredentialStore store;
  store.credentials["Other"] = {"u", "keep"};
  store.credentials["T#9"] = {"u", "unrelated after a gap"};
  // This 7690-byte secret fills entries up to T#4. The 2563-byte one then needs two, so the
  // rewrite must drop T#3 and T#4 and leave "Other" alone.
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

  // remove clears every part. A second remove with nothing left still returns 0.
  ASSERT_EQ(SplitCredential::remove(store, "T"), 0u);
  EXPECT_EQ(store.credentials.count("T"), 0u);
  EXPECT_EQ(store.credentials.count("T#2"), 0u);
  // A missing secret gives NotFound and leaves back empty rather than holding its old text.
  EXPECT_EQ(SplitCredential::read(store, "T", back), CredentialStore::NotFound);
  EXPECT_EQ(back, "");
  EXPECT_EQ(SplitCredential::remove(store, "T"), 0u);
}

TEST(SplitCredential, FailuresAreReported) {
  MemoryCredentialStore store;
  store.failWrites = 1312;  // ERROR_NO_SUCH_LOGON_SESSION
  EXPECT_EQ(SplitCredential::write(store, "T", "u", "secret"), 1312u);
  // A failed first write stores nothing, and the store's error code comes back unchanged.
  EXPECT_TRUE(store.credentials.empty());

  store.failWrites = 0;
  ASSERT_EQ(SplitCredential::write(store, "T", "u", token(6000, 'a')), 0u);
  store.failRemoves = 5;  // ERROR_ACCESS_DENIED
  // The removal error is passed back as given.
  EXPECT_EQ(SplitCredential::remove(store, "T"), 5u);
}

TEST(SplitCredential, TokenOfTheEarlierLayoutIsReadAndReplaced) {
  // Full parts under the target, "#2", ..., ended by a shorter one.
  MemoryCredentialStore store;
  // Laid out by hand as two full 2560-byte entries and a 100-byte last one.
  const std::string old = token(2 * 2560 + 100, 'o');
  store.credentials["T"] = {"u", old.substr(0, 2560)};
  store.credentials["T#2"] = {"u", old.substr(2560, 2560)};
  store.credentials["T#3"] = {"u", old.substr(5120)};
  std::string back;
  ASSERT_EQ(SplitCredential::read(store, "T", back), 0u);
  EXPECT_EQ(back, old);

  const std::string next = token(3000, 'n');
  ASSERT_EQ(SplitCredential::write(store, "T", "u", next), 0u);
  ASSERT_EQ(SplitCredential::read(store, "T", back), 0u);
  EXPECT_EQ(back, next);
  EXPECT_EQ(store.credentials.count("T#3"), 0u);
  // The 3000-byte secret takes two entries in the current layout, and the old third entry is gone.
  EXPECT_EQ(store.credentials.size(), 2u);
}

// One failed write, wherever it falls, leaves the token stored before it
// whole; the next write that succeeds leaves only the new token's parts.
TEST(SplitCredential, FailedWriteKeepsTheOldTokenWhole) {
  struct Case {
    const char* name;
    size_t oldSize;
    int writes;  // of tokens up to the old one; 0: stored by hand in the earlier layout
    size_t newSize;
  };
  const Case cases[] = {
      {"three parts over three", 6000, 1, 6100},
      {"three parts over three, once more", 6000, 2, 6100},
      {"three parts of the earlier layout over three", 6000, 0, 6100},
      {"one part over three", 40, 1, 6000},
      {"three parts over one", 6000, 2, 40},
      {"two parts over two", 3000, 1, 3100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string old = token(c.oldSize, 'o');
    const std::string next = token(c.newSize, 'n');
    // failing chooses which write of the new secret fails, 1 for the first. The loop ends at the
    // first value past the new secret's last write, where the whole write succeeds.
    for (int failing = 1;; ++failing) {
      SCOPED_TRACE(failing);
      MemoryCredentialStore store;
      if (c.writes == 0) {
        // The old secret is stored by hand as 2560-byte slices under T, T#2 and so on.
        for (size_t offset = 0, part = 1; offset < old.size(); offset += 2560, ++part)
          store.credentials[SplitCredential::partName("T", static_cast<int>(part))] = {
              "u", old.substr(offset, 2560)};
      }
      // With writes = 2, a 9000-byte secret goes in first, so the old one is written over parts
      // already present.
      for (int i = 1; i <= c.writes; ++i)
        ASSERT_EQ(SplitCredential::write(store, "T", "u", i == c.writes ? old : token(9000, 'x')),
                  0u);
      store.failWrites = 1312;
      // failOnlyWrite counts every write the store has seen, hence the offset by the writes
      // already made.
      store.failOnlyWrite = store.writes + failing;
      const unsigned long result = SplitCredential::write(store, "T", "u", next);
      std::string back;
      ASSERT_EQ(SplitCredential::read(store, "T", back), 0u);
      if (result == 0) {
        // Every write of the new token went through: the failure fell after.
        EXPECT_EQ(back, next);
        // A write that succeeds at failing = 1 would mean the injected failure never hit.
        EXPECT_GT(failing, 1);
        break;
      }
      EXPECT_EQ(result, 1312u);
      // Whichever write failed, read must still give the old secret whole, not a mix of old and
      // new parts.
      EXPECT_EQ(back, old);

      store.failWrites = 0;
      ASSERT_EQ(SplitCredential::write(store, "T", "u", next), 0u);
      ASSERT_EQ(SplitCredential::read(store, "T", back), 0u);
      EXPECT_EQ(back, next);
      // One entry up to FirstPartRoom; beyond that a first part plus ceil((size - FirstPartRoom) /
      // PartSize) more. For FirstPartRoom + PartSize + 1 this is 2 + PartSize / PartSize = 3.
      const size_t parts =
          next.size() <= SplitCredential::FirstPartRoom
              ? 1
              : 2 + (next.size() - SplitCredential::FirstPartRoom - 1) / SplitCredential::PartSize;
      EXPECT_EQ(store.credentials.size(), parts);
    }
  }
}
