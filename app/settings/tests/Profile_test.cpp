/*
 * Tests Profile, the fixed-size header record. The tests cover its defaults, dropUnknownChoices
 * (which resets unknown security, sign-in and provider values to none), terminateTexts,
 * keepSignInOf, and the byte scramble that storage uses. Several checks compare whole records with
 * memcmp, so padding and the reserved bytes count as well.
 */
#include "settings/Profile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(Profile, Defaults) {
  Profile p;
  // Filling every byte with 0x5A first shows that applyDefaults sets each checked field itself
  // instead of relying on zeroed memory.
  std::memset(&p, 0x5A, sizeof p);
  p.applyDefaults();
  EXPECT_EQ(std::memcmp(p.magic, "P@llox#Timer", 12), 0);
  EXPECT_EQ(p.size, 1128);
  EXPECT_EQ(p.version, 1);
  EXPECT_EQ(p.settingCount, 0);
  EXPECT_EQ(p.checkInterval, 50);
  EXPECT_EQ(p.smtpPort, 25);
  EXPECT_EQ(p.logLevel, 0);
  EXPECT_EQ(p.popPort, 110);
  EXPECT_STREQ(p.mailAddress, "");
  EXPECT_EQ(p.lastCheck.year, 0);
  EXPECT_EQ(p.smtpSecurity, Profile::SecurityNone);
  EXPECT_EQ(p.smtpAuth, 0);
  EXPECT_STREQ(p.smtpUser, "");
  for (uint8_t b : p.reserved) ASSERT_EQ(b, 0);
}

TEST(Profile, UnknownSecurityAndAuthReadAsNone) {
  struct Case {
    int32_t security, auth, expectSecurity, expectAuth;
  };
  // Security and auth each keep 0 to 2, and any other value becomes 0, including negatives and
  // values with only high bits. Each field is reset on its own: {3, 2} keeps auth 2.
  const Case cases[] = {
      {0, 0, 0, 0},   {1, 1, 1, 1},         {2, 0, 2, 0},         {3, 2, 0, 2},
      {-1, -1, 0, 0}, {INT32_MIN, 7, 0, 0}, {0x100, 0x100, 0, 0}, {1, 3, 1, 0},
  };
  for (const Case& c : cases) {
    Profile p;
    p.applyDefaults();
    p.smtpSecurity = c.security;
    p.smtpAuth = c.auth;
    p.dropUnknownChoices();
    EXPECT_EQ(p.smtpSecurity, c.expectSecurity) << c.security;
    EXPECT_EQ(p.smtpAuth, c.expectAuth) << c.auth;
  }
}

TEST(Profile, UnknownProviderReadsAsNone) {
  // Providers 0 to 2 are kept, and anything else becomes 0.
  const int32_t cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {INT32_MIN, 0}, {0x101, 0}};
  for (const auto& c : cases) {
    Profile p;
    p.applyDefaults();
    p.oauthProvider = c[0];
    p.dropUnknownChoices();
    EXPECT_EQ(p.oauthProvider, c[1]) << c[0];
  }
}

TEST(Profile, SignInTextsEndInsideTheirFields) {
  Profile p;
  p.applyDefaults();
  std::memset(p.oauthClientId, 'c', sizeof p.oauthClientId);
  std::memset(p.oauthTenant, 't', sizeof p.oauthTenant);
  p.terminateTexts();
  // The last byte of each field becomes the terminator, leaving 127 and 63 characters. The
  // reserved bytes stay zero, so only the fields themselves are written.
  EXPECT_EQ(std::strlen(p.oauthClientId), 127u);
  EXPECT_EQ(std::strlen(p.oauthTenant), 63u);
  for (uint8_t b : p.reserved) ASSERT_EQ(b, 0);
}

// A dialog without sign-in controls keeps what it cannot show.
TEST(Profile, KeepsTheSignInOfTheCurrentSettings) {
  Profile current;
  current.applyDefaults();
  current.smtpAuth = Profile::AuthOAuth;
  current.oauthProvider = Profile::OAuthMicrosoft;
  std::strcpy(current.oauthClientId, "0f3c-client");
  std::strcpy(current.oauthTenant, "organizations");
  const struct {
    int32_t entered, expected;
  } cases[] = {{Profile::AuthNone, Profile::AuthOAuth},
               {Profile::AuthPassword, Profile::AuthPassword}};
  for (const auto& c : cases) {
    Profile entered;
    entered.applyDefaults();
    entered.smtpAuth = c.entered;
    entered.keepSignInOf(current);
    EXPECT_EQ(entered.smtpAuth, c.expected);
    EXPECT_EQ(entered.oauthProvider, Profile::OAuthMicrosoft);
    EXPECT_STREQ(entered.oauthClientId, "0f3c-client");
    EXPECT_STREQ(entered.oauthTenant, "organizations");
  }
  Profile unused;
  unused.applyDefaults();
  Profile entered;
  entered.applyDefaults();
  entered.keepSignInOf(unused);
  EXPECT_EQ(entered.smtpAuth, Profile::AuthNone);
  // When the current settings use no sign-in, the entered record stays identical byte for byte.
  EXPECT_EQ(std::memcmp(&entered, &unused, sizeof entered), 0);
}

TEST(Profile, ScrambleByPosition) {
  Profile p;
  p.applyDefaults();
  uint8_t out[Profile::RecordSize];
  p.scramble(out);
  const uint8_t* plain = reinterpret_cast<const uint8_t*>(&p);
  // Stored byte i is NOT((b + i) mod 256); a zero byte at 1000 becomes NOT(1000 mod 256).
  EXPECT_EQ(out[0], static_cast<uint8_t>(~'P'));
  EXPECT_EQ(out[1], static_cast<uint8_t>(~('@' + 1)));
  // 1000 mod 256 is 232, and its inversion is 23.
  EXPECT_EQ(out[1000], static_cast<uint8_t>(~(1000 % 256)));
  for (uint32_t i = 0; i < Profile::RecordSize; ++i) {
    ASSERT_EQ(out[i], static_cast<uint8_t>(~(plain[i] + i))) << i;
  }
  Profile back;
  std::memcpy(&back, out, sizeof back);
  // Reverses scramble byte by byte, so the magic text and every field come back exactly.
  back.unscrambleInPlace();
  EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);
  EXPECT_TRUE(back.hasMagic());
}
