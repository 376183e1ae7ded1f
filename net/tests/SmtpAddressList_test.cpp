/*
 * Checks in one table that SmtpAddressList::split breaks a To, Cc or Bcc field at commas and
 * semicolons into trimmed addresses, dropping empty pieces, and that headerValue rejoins them with
 * ", ", while a lone address keeps the field exactly as typed.
 */
#include "SmtpAddressList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SmtpAddressListTest, SplitsAtCommasAndSemicolons) {
  const struct {
    const char* field;
    std::vector<std::string> addresses;
    std::string header;
  } cases[] = {
      {nullptr, {}, ""},
      {"", {}, ""},
      {"a@example.org", {"a@example.org"}, "a@example.org"},
      // A single address is the header as typed, blanks and all.
      {"  a@example.org\t", {"a@example.org"}, "  a@example.org\t"},
      {"a@example.org,b@example.org",
       {"a@example.org", "b@example.org"},
       "a@example.org, b@example.org"},
      {" a@example.org ;\tb@example.org , c@example.org ",
       {"a@example.org", "b@example.org", "c@example.org"},
       "a@example.org, b@example.org, c@example.org"},
      {",a@example.org,,;  ;b@example.org;",
       {"a@example.org", "b@example.org"},
       "a@example.org, b@example.org"},
      {" , ; ", {}, ""},
      {"a@example.org\r\nX: y, b@example.org",
       {"a@example.org\r\nX: y", "b@example.org"},
       "a@example.org  X: y, b@example.org"},
  };
  for (const auto& c : cases) {
    const std::string name = c.field != nullptr ? c.field : "(null)";
    // Seeding the vector with a stale entry shows that split clears it before filling, so even the
    // cases that expect nothing check that.
    std::vector<std::string> addresses = {"left over"};
    SmtpAddressList::split(c.field, addresses);
    EXPECT_EQ(addresses, c.addresses) << name;
    // headerValue gets the same input; the last case shows a CR LF inside an address kept by split
    // but turned into two spaces in the header value, so that value holds no line break.
    EXPECT_EQ(SmtpAddressList::headerValue(c.field), c.header) << name;
  }
}

}  // namespace
