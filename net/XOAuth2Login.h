#pragma once
#include "brannet.h"

#include <string>
#include <vector>

class SmtpDialogue;

// SMTP AUTH XOAUTH2: the login of Microsoft's and Google's servers with an
// OAuth2 access token in place of a password.
class BRANNET_API XOAuth2Login {
 public:
  // base64("user=" user "\x01auth=Bearer " token "\x01\x01"), built in one
  // buffer that is wiped before it is freed.
  static std::string initialResponse(const char* user, const char* token);

  // After the last EHLO: "AUTH XOAUTH2 <initial response>", expecting 235.
  // Throws QorSocket::ERR_AUTH when the server does not offer XOAUTH2
  // (before anything of the token is sent), and when it refuses: a 334
  // carries its JSON error, which is answered with an empty line and ends
  // in the server's final refusal.
  static void authenticate(SmtpDialogue& dialogue, const std::vector<std::string>& ehloLines,
                           const char* user, const char* token);
};
