#pragma once
#include "brannet.h"

#include <cstddef>
#include <string>
#include <vector>

// What SMTP authentication needs apart from the connection: the mechanism
// from the server's EHLO reply, base64 of the secrets, and wiping them.
class BRANNET_API SmtpAuthentication {
 public:
  enum Mechanism { NONE, PLAIN, LOGIN };

  // Whether a line of the EHLO reply (code included) names the keyword,
  // in any case.
  static bool offers(const std::vector<std::string>& ehloLines, const char* keyword);
  // PLAIN when the server offers it, else LOGIN, else NONE.
  static Mechanism choose(const std::vector<std::string>& ehloLines);
  // Base64 of any bytes (NUL bytes too), no line breaks.
  static std::string base64(const std::string& bytes);
  // prefix + base64 of the bytes + CR LF, built in one buffer reserved up
  // front: no reallocation leaves a copy of a secret in freed memory.
  static std::string secretLine(const char* prefix, const char* bytes, size_t length);
  // "AUTH PLAIN " + base64 of NUL user NUL password + CR LF, the same way;
  // the joined secret is wiped before it is freed.
  static std::string plainLine(const char* user, const char* password);
  // Overwrites a secret in place, in a way the compiler keeps.
  static void wipe(std::string& secret);
  static void wipe(char* secret);
};
