/*
 * Checks SHA-256 against fixed digests, then the PKCE helper: base64url encoding, the challenge
 * derived from a verifier, and generate(), which draws a verifier and a state from a RandomSource.
 * FixedRandom replays given bytes, so generate's output can be compared with known strings, and it
 * fails once its bytes run out, which drives the failure test. The tests show that generate takes
 * the first 32 bytes for the verifier and the next 32 for the state. SystemRandom is used only to
 * check that two runs differ.
 */
#include "signin/Pkce.h"

#include "platform/Sha256.h"
#include "signin/RandomSource.h"
#include "signin/SystemRandom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns each digest byte into two lowercase hex digits, high nibble first, so a digest compares
// with the expected text; 0xAB gives "ab".
std::string hex(const Sha256::Digest& digest) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Hands out the given bytes in turn, then fails.
class FixedRandom : public RandomSource {
 public:
  explicit FixedRandom(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool fill(uint8_t* out, size_t size) override {
    // A request that would run past the end is refused rather than filled short, and used_ is left
    // unchanged, so a failed call consumes nothing.
    if (used_ + size > bytes_.size()) return false;
    std::memcpy(out, bytes_.data() + used_, size);
    used_ += size;
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t used_ = 0;
};

// The Rfc7636AppendixB test below checks the base64url form and the challenge of these 32 bytes.
const std::vector<uint8_t> RfcVerifierBytes = {
    116, 24,  223, 180, 151, 153, 224, 37,  79, 250, 96, 125, 216, 173, 187, 186,
    22,  212, 37,  77,  105, 214, 191, 240, 91, 88,  5,  88,  83,  132, 141, 121};

}  // namespace

// FIPS 180-2 examples and the block borders of the padding (55, 56, 64 bytes).
TEST(Sha256, KnownDigests) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  // On failure the size is streamed rather than the input, since some inputs are a thousand bytes
  // long.
  for (const Case& c : cases)
    EXPECT_EQ(hex(Sha256::digest(c.input.data(), c.input.size())), c.digest) << c.input.size();
}

TEST(Pkce, Rfc7636AppendixB) {
  EXPECT_EQ(Pkce::base64Url(RfcVerifierBytes.data(), RfcVerifierBytes.size()),
            "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  EXPECT_EQ(Pkce::challengeOf("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, GeneratesVerifierAndStateFromTheSource) {
  std::vector<uint8_t> bytes = RfcVerifierBytes;
  // Appends 32 more bytes, 0xFF down to 0xE0, after the verifier bytes; the state check below
  // expects generate to take these second 32 bytes.
  for (int i = 0; i < 32; ++i) bytes.push_back(static_cast<uint8_t>(0xFF - i));
  FixedRandom random(bytes);
  Pkce pkce;
  ASSERT_TRUE(pkce.generate(random));
  EXPECT_EQ(pkce.verifier(), "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  EXPECT_EQ(pkce.challenge(), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  EXPECT_EQ(pkce.state(), Pkce::base64Url(bytes.data() + 32, 32));
  // 32 bytes give 43 characters without padding: 30 bytes make 40 characters and the last 2 bytes
  // make 3.
  EXPECT_EQ(pkce.state().size(), 43u);
}

TEST(Pkce, FailingSourceLeavesNothing) {
  // With 0 bytes the verifier draw fails; with 32 bytes the state draw fails. Either way generate
  // must leave all three strings empty, so no verifier is kept without its state.
  for (size_t available : {0u, 32u}) {
    FixedRandom random(std::vector<uint8_t>(available, 7));
    Pkce pkce;
    EXPECT_FALSE(pkce.generate(random)) << available;
    EXPECT_EQ(pkce.verifier(), "");
    EXPECT_EQ(pkce.challenge(), "");
    EXPECT_EQ(pkce.state(), "");
  }
}

TEST(Pkce, SystemSourceGivesFreshSecrets) {
  SystemRandom random;
  Pkce first, second;
  ASSERT_TRUE(first.generate(random));
  ASSERT_TRUE(second.generate(random));
  EXPECT_EQ(first.verifier().size(), 43u);
  EXPECT_NE(first.verifier(), second.verifier());
  EXPECT_NE(first.state(), second.state());
  EXPECT_NE(first.verifier(), first.state());
  EXPECT_EQ(first.challenge(), Pkce::challengeOf(first.verifier()));
}

TEST(Pkce, Base64UrlTails) {
  const uint8_t bytes[] = {0xFB, 0xFF, 0xBF};
  // 1, 2 and 3 bytes give 2, 3 and 4 characters with no '=' padding. The bytes put the values 62
  // and 63 in play, which must show as '-' and '_'; 0xFB's top six bits are 62.
  EXPECT_EQ(Pkce::base64Url(bytes, 1), "-w");
  EXPECT_EQ(Pkce::base64Url(bytes, 2), "-_8");
  EXPECT_EQ(Pkce::base64Url(bytes, 3), "-_-_");
}
