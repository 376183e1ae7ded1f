/*
 * Checks that fromEhlo picks the SIZE value out of an EHLO reply's lines and returns the limit in
 * bytes, or 0 when there is none to use. The first line is passed over, so a SIZE there counts for
 * nothing. The value must be a lone unsigned decimal after the keyword that fits in 64 bits.
 */
#include "SmtpSizeLimit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SmtpSizeLimitTest, ReadsTheLimitFromTheEhloReply) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    uint64_t limit;
  } cases[] = {
      {"declared", {"250-mail.example.net", "250-SIZE 35882577", "250 8BITMIME"}, 35882577},
      {"last line", {"250-mail.example.net", "250 SIZE 1000"}, 1000},
      {"any case, blanks around", {"250-x", "250 size \t 52428800 "}, 52428800},
      {"past 32 bits", {"250-x", "250 SIZE 10000000000"}, 10000000000ull},
      {"largest", {"250-x", "250 SIZE 18446744073709551615"}, 18446744073709551615ull},
      {"past 64 bits: no limit", {"250-x", "250 SIZE 18446744073709551616"}, 0},
      {"zero: no limit", {"250-x", "250 SIZE 0"}, 0},
      {"no number", {"250-x", "250 SIZE"}, 0},
      {"not a number", {"250-x", "250 SIZE ten"}, 0},
      {"number and more", {"250-x", "250 SIZE 100 200"}, 0},
      {"negative", {"250-x", "250 SIZE -5"}, 0},
      {"another keyword", {"250-x", "250 SIZES 100"}, 0},
      {"glued to its number", {"250-x", "250 SIZE100"}, 0},
      {"only the server's name", {"250 SIZE 100"}, 0},
      {"none", {"250-x", "250 8BITMIME"}, 0},
      {"short lines", {"250-x", "250", "", "250 S"}, 0},
      {"nothing", {}, 0},
  };
  // Zero stands both for a declared 0 and for a missing or unreadable value.
  for (const auto& c : cases) EXPECT_EQ(SmtpSizeLimit::fromEhlo(c.lines), c.limit) << c.name;
}

}  // namespace
