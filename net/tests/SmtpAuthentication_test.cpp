/*
 * Tests the helpers of SmtpAuthentication that need no server: choose reads EHLO reply lines and
 * prefers PLAIN over LOGIN, offers looks for a keyword such as STARTTLS, base64 and secretLine
 * encode credential bytes, plainLine builds the AUTH PLAIN command, and wipe clears secrets held
 * in C strings or std::string.
 */
#include "SmtpAuthentication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SmtpAuthenticationTest, MechanismFromTheEhloReply) {
  typedef std::vector<std::string> Lines;
  const struct {
    const char* name;
    Lines lines;
    SmtpAuthentication::Mechanism mechanism;
    bool startTls;
  } cases[] = {
      {"plain and login",
       {"250-mail.example.net", "250-AUTH LOGIN PLAIN", "250 STARTTLS"},
       SmtpAuthentication::PLAIN,
       true},
      {"login only",
       {"250-mail.example.net", "250 AUTH LOGIN CRAM-MD5"},
       SmtpAuthentication::LOGIN,
       false},
      {"old form with equals",
       {"250-mail.example.net", "250-AUTH=LOGIN", "250 8BITMIME"},
       SmtpAuthentication::LOGIN,
       false},
      {"lower case",
       {"250-mail.example.net", "250-auth plain", "250 starttls"},
       SmtpAuthentication::PLAIN,
       true},
      {"only mechanisms we do not speak",
       {"250-mail.example.net", "250 AUTH CRAM-MD5 XOAUTH2"},
       SmtpAuthentication::NONE,
       false},
      {"no AUTH line", {"250-mail.example.net", "250 SIZE 1000"}, SmtpAuthentication::NONE, false},
      {"the server's name is no extension",
       {"250 AUTH PLAIN STARTTLS"},
       SmtpAuthentication::NONE,
       false},
      {"a word that only starts like one",
       {"250-x", "250-STARTTLSX", "250 AUTHX PLAIN"},
       SmtpAuthentication::NONE,
       false},
  };
  // By the cases, the first reply line is the server's name and never counts as an extension, a
  // keyword matches only as a whole word in any case, and AUTH=LOGIN is read like AUTH LOGIN.
  for (const auto& c : cases) {
    EXPECT_EQ(SmtpAuthentication::choose(c.lines), c.mechanism) << c.name;
    EXPECT_EQ(SmtpAuthentication::offers(c.lines, "STARTTLS"), c.startTls) << c.name;
  }
}

TEST(SmtpAuthenticationTest, Base64OfAnyBytes) {
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\x10", 3), "AP8Q"},
  };
  // The cases cover every padding length: one leftover byte gives two '=', two give one, three
  // give none, and the NUL and 0xff bytes show the input is taken by its length, not as a C
  // string.
  for (const auto& c : cases) EXPECT_EQ(SmtpAuthentication::base64(c.bytes), c.text);
  // With an empty first argument secretLine yields just the encoding plus CR LF; it takes a
  // pointer and a size, so embedded NULs pass through.
  for (const auto& c : cases)
    EXPECT_EQ(SmtpAuthentication::secretLine("", c.bytes.data(), c.bytes.size()),
              std::string(c.text) + "\r\n");
  // RFC 4616's example form: NUL user NUL password.
  EXPECT_EQ(SmtpAuthentication::plainLine("tim", "tanstaaftanstaaf"),
            "AUTH PLAIN AHRpbQB0YW5zdGFhZnRhbnN0YWFm\r\n");
  // Two empty fields still leave the two NUL separators, which encode to AAA=.
  EXPECT_EQ(SmtpAuthentication::plainLine("", ""), "AUTH PLAIN AAA=\r\n");
}

TEST(SmtpAuthenticationTest, WipeOverwritesTheSecret) {
  char secret[] = "password";
  SmtpAuthentication::wipe(secret);
  // Every byte before the terminator must be zero afterwards, so wipe has to overwrite the whole
  // buffer in place, not only its first byte.
  EXPECT_EQ(std::string(secret, sizeof secret - 1), std::string(sizeof secret - 1, '\0'));
  std::string text = "password";
  SmtpAuthentication::wipe(text);
  // For a std::string the test only requires that it ends up empty.
  EXPECT_TRUE(text.empty());
  // A null pointer must be taken without a crash; the cast selects the char* overload.
  SmtpAuthentication::wipe(static_cast<char*>(nullptr));
}

}  // namespace
