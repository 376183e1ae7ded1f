/*
 * Checks ChainStatus::judge, which maps a certificate chain's status bits to one of three
 * verdicts: trusted, rejected, or trusted with revocation unknown. Each row pairs a bit mask with
 * the expected verdict. The combined masks show that any rejecting flag wins over the
 * revocation-unknown ones, whatever else is set.
 */
#include "ChainStatus.h"

#include <gtest/gtest.h>

namespace {

// Where Wine cannot fetch or read a CRL, this is what decides.
TEST(ChainStatusTest, RevokedRejectsUnreachableRevocationServerPasses) {
  const struct {
    const char* name;
    unsigned long status;
    ChainStatus::Verdict verdict;
  } cases[] = {
      {"no error", 0, ChainStatus::TRUSTED},
      {"revoked", 0x4, ChainStatus::REJECTED},
      {"revoked, and offline for another element", 0x01000004, ChainStatus::REJECTED},
      {"revocation status unknown", 0x40, ChainStatus::TRUSTED_REVOCATION_UNKNOWN},
      {"offline revocation (Wine, server unreachable)", 0x01000000,
       ChainStatus::TRUSTED_REVOCATION_UNKNOWN},
      {"both, as Windows reports an unreachable server", 0x01000040,
       ChainStatus::TRUSTED_REVOCATION_UNKNOWN},
      {"untrusted root", 0x20, ChainStatus::REJECTED},
      {"untrusted root, revocation unknown", 0x01000060, ChainStatus::REJECTED},
      {"partial chain", 0x00010000, ChainStatus::REJECTED},
      {"expired", 0x1, ChainStatus::REJECTED},
      {"not valid for server use", 0x10, ChainStatus::REJECTED},
  };
  // The row's name is streamed into each failure, so a mismatch says which case broke.
  for (const auto& c : cases) EXPECT_EQ(ChainStatus::judge(c.status), c.verdict) << c.name;
}

}  // namespace
