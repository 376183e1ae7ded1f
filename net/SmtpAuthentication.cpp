/*
 * Reads the server's EHLO reply for extension keywords and AUTH mechanisms, and base64-encodes
 * credentials into command lines. Each secret line is built in a string reserved to its final
 * length before any byte goes in. The NUL-joined PLAIN credential is zeroed through a volatile
 * pointer on both the normal and the exception path.
 */
#include "SmtpAuthentication.h"

#include <cctype>
#include <cstring>
#include <sstream>

namespace {

bool sameWord(const std::string& word, const char* keyword) {
  if (word.size() != std::strlen(keyword)) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(word[i])) !=
        std::toupper(static_cast<unsigned char>(keyword[i])))
      return false;
  return true;
}

// The words of one EHLO line behind its code; "AUTH=LOGIN" (an old form
// some servers still send) counts as "AUTH LOGIN".
std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  // substr(4) skips the three-digit code and its "-" or space; a line of four characters or fewer
  // has no words.
  if (line.size() <= 4) return words;
  std::istringstream stream(line.substr(4));
  std::string word;
  while (stream >> word) {
    size_t equals = word.find('=');
    // Only the first word is split at "=": "AUTH=LOGIN PLAIN" yields AUTH, LOGIN, PLAIN, while a
    // later "=" stays inside its word.
    if (words.empty() && equals != std::string::npos) {
      words.push_back(word.substr(0, equals));
      word = word.substr(equals + 1);
      // A bare "AUTH=" leaves just the keyword.
      if (word.empty()) continue;
    }
    words.push_back(word);
  }
  return words;
}

}  // namespace

bool SmtpAuthentication::offers(const std::vector<std::string>& lines, const char* keyword) {
  // The first line names the server, not an extension.
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> words = wordsOf(lines[i]);
    if (!words.empty() && sameWord(words[0], keyword)) return true;
  }
  return false;
}

SmtpAuthentication::Mechanism SmtpAuthentication::choose(const std::vector<std::string>& lines) {
  // The flags collect over every AUTH line, so PLAIN on any line wins over LOGIN on another.
  bool plain = false, login = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> words = wordsOf(lines[i]);
    if (words.empty() || !sameWord(words[0], "AUTH")) continue;
    for (size_t w = 1; w < words.size(); ++w) {
      plain = plain || sameWord(words[w], "PLAIN");
      login = login || sameWord(words[w], "LOGIN");
    }
  }
  return plain ? PLAIN : login ? LOGIN : NONE;
}

namespace {

// Appends within the capacity the caller reserved.
void appendBase64(std::string& out, const unsigned char* bytes, size_t length) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  // Each full group of three bytes becomes four characters: "Man" (0x4D 0x61 0x6E) gives v =
  // 0x4D616E and "TWFu".
  for (; i + 2 < length; i += 3) {
    unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  // One or two leftover bytes give two or three characters, padded with "=" to four: "M" gives
  // "TQ==", "Ma" gives "TWE=".
  if (i < length) {
    unsigned v = bytes[i] << 16;
    if (i + 1 < length) v |= bytes[i + 1] << 8;
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < length ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
}

// Four characters per started group of three: 5 bytes give (5 + 2) / 3 * 4 = 8.
size_t base64Length(size_t length) { return (length + 2) / 3 * 4; }

}  // namespace

std::string SmtpAuthentication::base64(const std::string& bytes) {
  std::string out;
  out.reserve(base64Length(bytes.size()));
  appendBase64(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return out;
}

std::string SmtpAuthentication::secretLine(const char* prefix, const char* bytes, size_t length) {
  const size_t prefixLength = std::strlen(prefix);
  std::string line;
  line.reserve(prefixLength + base64Length(length) + 2);
  line.append(prefix, prefixLength);
  appendBase64(line, reinterpret_cast<const unsigned char*>(bytes), length);
  line += "\r\n";
  return line;
}

std::string SmtpAuthentication::plainLine(const char* user, const char* password) {
  const size_t userLength = std::strlen(user);
  const size_t passwordLength = std::strlen(password);
  std::string joined;
  // Reserved to its exact length, so the appends below never reallocate and leave a partial copy
  // of the password in freed memory.
  joined.reserve(userLength + passwordLength + 2);
  joined += '\0';
  joined.append(user, userLength);
  joined += '\0';
  joined.append(password, passwordLength);
  std::string line;
  try {
    line = secretLine("AUTH PLAIN ", joined.data(), joined.size());
  } catch (...) {
    wipe(joined);
    throw;
  }
  wipe(joined);
  return line;
}

void SmtpAuthentication::wipe(std::string& secret) {
  if (!secret.empty()) {
    // Writing through volatile keeps the compiler from dropping the stores as dead before clear().
    volatile char* p = &secret[0];
    for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  }
  secret.clear();
}

void SmtpAuthentication::wipe(char* secret) {
  if (secret == nullptr) return;
  volatile char* p = secret;
  while (*p != 0) *p++ = 0;
}
