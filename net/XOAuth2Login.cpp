/*
 * Builds the XOAUTH2 initial response and runs the AUTH exchange, wiping each string that held the
 * token once it is done with, on the throwing path too.
 */
#include "XOAuth2Login.h"

#include "QorSocket.h"
#include "SmtpAuthentication.h"
#include "SmtpDialogue.h"

#include <cctype>
#include <cstring>

namespace {

// Whether an AUTH line of the EHLO reply names the mechanism; offers()
// looks at the first word of a line only.
bool offersMechanism(const std::vector<std::string>& ehloLines, const char* mechanism) {
  for (size_t i = 1; i < ehloLines.size(); ++i) {
    // Drops the code and its separator; because of the uppercasing, mechanism must be given in
    // capitals.
    std::string line = ehloLines[i].size() > 4 ? ehloLines[i].substr(4) : "";
    for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (line.compare(0, 4, "AUTH") != 0 || line.size() < 5 || (line[4] != ' ' && line[4] != '='))
      continue;
    size_t at = 5;
    while (at < line.size()) {
      size_t end = line.find(' ', at);
      if (end == std::string::npos) end = line.size();
      if (line.compare(at, end - at, mechanism) == 0 && std::strlen(mechanism) == end - at)
        return true;
      at = end + 1;
    }
  }
  return false;
}

}  // namespace

std::string XOAuth2Login::initialResponse(const char* user, const char* token) {
  const size_t userLength = user ? std::strlen(user) : 0;
  const size_t tokenLength = token ? std::strlen(token) : 0;
  std::string joined;
  // Capacity for the whole text, so the appends never reallocate and leave an unwiped copy behind.
  joined.reserve(5 + userLength + 13 + tokenLength + 2);
  joined.append("user=").append(user ? user : "", userLength);
  // The literal is split because "\x01auth" would read the a as another hex digit.
  joined
      .append(
          "\x01"
          "auth=Bearer ")
      .append(token ? token : "", tokenLength);
  joined.append("\x01\x01");
  std::string response = SmtpAuthentication::base64(joined);
  SmtpAuthentication::wipe(joined);
  return response;
}

void XOAuth2Login::authenticate(SmtpDialogue& dialogue, const std::vector<std::string>& ehloLines,
                                const char* user, const char* token) {
  if (!offersMechanism(ehloLines, "XOAUTH2")) throw int(QorSocket::ERR_AUTH);
  std::string response = initialResponse(user, token);
  std::string line;
  // Reserved as in initialResponse, for the same reason.
  line.reserve(13 + response.size() + 2);
  line.append("AUTH XOAUTH2 ").append(response).append("\r\n");
  SmtpAuthentication::wipe(response);
  int code = 0;
  try {
    dialogue.beginLines();
    dialogue.sendLine(line, QorSocket::ERR_AUTH);
    code = dialogue.readReply();
  } catch (...) {
    SmtpAuthentication::wipe(line);
    throw;
  }
  SmtpAuthentication::wipe(line);
  // Any code but 235 ends in dialogue.fail with ERR_AUTH; after a 334, the reply to the empty line
  // is read and its code goes unused.
  if (code == 235) return;
  if (code == 334) {
    // The challenge is the JSON error; the server closes the exchange
    // with its refusal once it gets an empty line.
    dialogue.beginLines();
    dialogue.sendLine("\r\n", QorSocket::ERR_AUTH);
    dialogue.readReply();
  }
  dialogue.fail(QorSocket::ERR_AUTH);
}
