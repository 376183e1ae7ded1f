/*
 * Turns a token endpoint's status and body into one TokenResponse. The body is read once with
 * JsonReader: a 200 carrying a non-empty bearer access token becomes Granted, and anything else is
 * classed by its `error` member. Helpers clean the error code, read the lifetime, and take the
 * account name from an id token's middle segment. The destructor wipes both tokens.
 */
#include "signin/TokenResponse.h"

#include "signin/CredentialStore.h"
#include "signin/JsonReader.h"

#include <cctype>

namespace {

// Keeps only letters, digits and '_' from the first 64 characters, so "bad grant!" gives
// "badgrant"; a code with none of them left becomes "invalid_response".
std::string errorWord(const std::string& text) {
  std::string word;
  for (char c : text.substr(0, 64))
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') word += c;
  return word.empty() ? "invalid_response" : word;
}

// `word` must be lower-case; both must end together, so "Bearer" and "BEARER" match while "bear"
// and "bearers" do not.
bool sameWordIgnoringCase(const std::string& text, const char* word) {
  size_t i = 0;
  for (; i < text.size() && word[i] != '\0'; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return i == text.size() && word[i] == '\0';
}

// Seconds as a JSON number or, as some providers send it, a string of digits.
long lifetimeOf(const std::string* text) {
  // At most 9 digits keeps the value under 10^9, within a 32-bit long. "3600" gives 3600, while
  // "0", "-5" or "1.5" fall back to 300. JsonReader returns numbers as their text, so a number and
  // a string of digits take the same path.
  if (text == nullptr || text->empty() || text->size() > 9) return TokenResponse::DefaultLifetime;
  long seconds = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return TokenResponse::DefaultLifetime;
    seconds = seconds * 10 + (c - '0');
  }
  return seconds > 0 ? seconds : TokenResponse::DefaultLifetime;
}

// Takes both the URL-safe and the standard alphabet and stops at the first '='. Each character
// adds 6 bits and a byte is emitted once 8 are held, so 4 characters (24 bits) give 3 bytes;
// leftover bits under 8 are dropped.
bool base64UrlDecode(const std::string& text, std::string& out) {
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v = c >= 'A' && c <= 'Z'   ? c - 'A'
            : c >= 'a' && c <= 'z' ? c - 'a' + 26
            : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '-' || c == '+' ? 62
            : c == '_' || c == '/' ? 63
            : c == '='             ? -2
                                   : -1;
    if (v == -2) break;
    if (v < 0) return false;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return true;
}

}  // namespace

TokenResponse::TokenResponse(int httpStatus, const std::string& body) {
  JsonReader json;
  // Not one JSON object: kind_ keeps its Malformed default.
  if (!json.read(body.data(), body.size())) {
    error_ = "invalid_response";
    return;
  }
  const std::string* access = json.find("access_token");
  const std::string* type = json.find("token_type");
  // All three must hold for Granted; an access token under another status or token type falls
  // through to the error reading below.
  if (httpStatus == 200 && access != nullptr && !access->empty() &&
      (type == nullptr || sameWordIgnoringCase(*type, "bearer"))) {
    kind_ = Granted;
    accessToken_ = *access;
    if (const std::string* refresh = json.find("refresh_token")) refreshToken_ = *refresh;
    expiresIn_ = lifetimeOf(json.find("expires_in"));
    if (const std::string* id = json.find("id_token")) account_ = accountOf(*id);
    return;
  }
  const std::string* error = json.find("error");
  // Valid JSON with neither tokens nor an error code is also Malformed.
  if (error == nullptr) {
    error_ = "invalid_response";
    return;
  }
  error_ = errorWord(*error);
  // The server's own failure is no verdict on the grant: never a reason to
  // delete it or to ask for a new sign-in.
  if (httpStatus >= 500 || error_ == "server_error" || error_ == "temporarily_unavailable")
    kind_ = Unavailable;
  else
    kind_ = error_ == "invalid_grant" ? InvalidGrant : Refused;
}

// Copying is deleted in the header, so these strings are the only copies this class makes.
TokenResponse::~TokenResponse() {
  CredentialStore::wipe(accessToken_);
  CredentialStore::wipe(refreshToken_);
}

// Only the segment between the first two dots is decoded; a token with fewer than two dots names
// no account.
std::string TokenResponse::accountOf(const std::string& idToken) {
  const size_t first = idToken.find('.');
  if (first == std::string::npos) return "";
  const size_t second = idToken.find('.', first + 1);
  if (second == std::string::npos) return "";
  std::string payload;
  if (!base64UrlDecode(idToken.substr(first + 1, second - first - 1), payload)) return "";
  JsonReader claims;
  if (!claims.read(payload.data(), payload.size())) return "";
  // email is preferred; an absent or empty claim moves on to preferred_username.
  for (const char* name : {"email", "preferred_username"}) {
    const std::string* value = claims.find(name);
    if (value == nullptr || value->empty()) continue;
    // It labels a log line and a window: no control characters, no novel.
    std::string account;
    // Cut to 254 bytes, dropping bytes below 0x20 and 0x7F; bytes from 0x80 up stay, so UTF-8
    // names pass whole.
    for (char c : value->substr(0, 254))
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) account += c;
    return account;
  }
  return "";
}
