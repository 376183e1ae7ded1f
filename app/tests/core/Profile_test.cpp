/*
 * Tests that Profile sets its defaults, reads unknown security and auth choices as zero, and
 * scrambles each byte by its position and back.
 */
#include "Profile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(Profile, Defaults) {
  Profile p;
  // Every byte starts as 0x5A, so each field checked below must have been written by applyDefaults
  // rather than left zero by construction.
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
  // The reserved bytes must be zeroed too, not left at 0x5A.
  for (uint8_t b : p.reserved) ASSERT_EQ(b, 0);
}

TEST(Profile, UnknownSecurityAndAuthReadAsNone) {
  struct Case {
    int32_t security, auth, expectSecurity, expectAuth;
  };
  // In these cases security 0, 1 and 2 and auth 0 and 1 are kept; every other value, negative or
  // large, reads back as 0.
  const Case cases[] = {
      {0, 0, 0, 0},   {1, 1, 1, 1},         {2, 0, 2, 0},         {3, 2, 0, 0},
      {-1, -1, 0, 0}, {INT32_MIN, 7, 0, 0}, {0x100, 0x100, 0, 0},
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

TEST(Profile, ScrambleByPosition) {
  Profile p;
  p.applyDefaults();
  uint8_t out[Profile::RecordSize];
  p.scramble(out);
  const uint8_t* plain = reinterpret_cast<const uint8_t*>(&p);
  // Stored byte i is NOT((b + i) mod 256); a zero byte at 1000 becomes NOT(1000 mod 256).
  EXPECT_EQ(out[0], static_cast<uint8_t>(~'P'));
  // Byte 1 is '@' plus its position 1, then inverted.
  EXPECT_EQ(out[1], static_cast<uint8_t>(~('@' + 1)));
  // 1000 mod 256 is 232, so the zero byte stored there is NOT 232, which is 23.
  EXPECT_EQ(out[1000], static_cast<uint8_t>(~(1000 % 256)));
  for (uint32_t i = 0; i < Profile::RecordSize; ++i) {
    ASSERT_EQ(out[i], static_cast<uint8_t>(~(plain[i] + i))) << i;
  }
  Profile back;
  // Copying the scrambled bytes into a Profile and unscrambling them in place must give back the
  // plain record, magic included.
  std::memcpy(&back, out, sizeof back);
  back.unscrambleInPlace();
  EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);
  EXPECT_TRUE(back.hasMagic());
}
