/*
 * Parses the HTTP request the browser sends to the loopback listener after sign-in and settles on
 * an Outcome. The constructor works on views of the caller's buffer. It checks the size, the
 * request line and the path, decodes each query value, and then judges state, error and code in
 * that order. The code is kept only when the state matches, and the decoded value is the only
 * copy, wiped with the object. response() turns the outcome into a complete HTTP/1.1 reply that
 * closes the connection.
 */
#include "signin/RedirectRequest.h"

#include "signin/CredentialStore.h"

#include <cstring>
#include <string_view>

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Constant in time over the expected text, so the state cannot be guessed
// a byte at a time.
bool sameSecret(const std::string& got, const std::string& expected) {
  // Only the length can end the comparison early. Equal lengths always walk the whole text.
  if (got.size() != expected.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < got.size(); ++i) diff |= got[i] ^ expected[i];
  return diff == 0;
}

// Keeps only what a provider's error code can hold, so nothing of a crafted
// request reaches the log or a window.
std::string errorWord(const std::string& text) {
  std::string word;
  // Example: "access_denied" is kept whole, while "<b>x</b>" becomes "bxb". An error with none of
  // the kept characters is logged as "error".
  for (char c : text.substr(0, 64))
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
      word += c;
  return word.empty() ? "error" : word;
}

std::string page(const char* status, const char* utf8Text) {
  std::string body = std::string(
                         u8"<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                         u8"<title>Zendrik</title></head><body><p>") +
                     utf8Text + "</p></body></html>";
  return std::string("HTTP/1.1 ") + status +
         "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" +
         body;
}

// Decoded in one buffer that never grows: the value may be the code, and
// its only copy is the one the caller wipes.
std::string decode(std::string_view text) {
  std::string out;
  // Each input byte yields at most one output byte, so this capacity is never exceeded.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // '+' becomes a space. A '%' without two hex digits after it stays literal, so "%G1", or "%4"
    // at the end, is kept as is.
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string bare(const char* status) {
  return std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

}  // namespace

bool RedirectRequest::ends(const char* data, size_t size) {
  // Example: "GET / HTTP/1.1\r\nHost: x\r\n\r\n" ends here, but a head cut off before the blank
  // line does not.
  for (size_t i = 0; i + 3 < size; ++i)
    if (std::memcmp(data + i, "\r\n\r\n", 4) == 0) return true;
  return false;
}

RedirectRequest::RedirectRequest(const char* data, size_t size, const std::string& expectedState) {
  // A buffer of exactly SizeLimit bytes is still parsed when it holds the end of the head.
  // Anything longer is never parsed.
  if (size > SizeLimit || (size == SizeLimit && !ends(data, size))) {
    outcome_ = TooLarge;
    return;
  }
  // Views of the caller's buffer, which it wipes: the request holds the
  // code, and no copy of it is made but the decoded value.
  const std::string_view head(data, size);
  const size_t lineEnd = head.find("\r\n");
  const std::string_view line = head.substr(0, lineEnd);
  // "GET <target> HTTP/1.x"
  const size_t space = line.find(' ');
  const size_t lastSpace = line.rfind(' ');
  if (lineEnd == std::string::npos || space == std::string::npos || lastSpace == space ||
      line.compare(0, space, "GET") != 0 || line.compare(lastSpace + 1, 5, "HTTP/") != 0) {
    outcome_ = BadRequest;
    return;
  }
  // The target lies between the first and last space, for example "/?code=c&state=s". Any other
  // path, such as "/favicon.ico", is NotFound.
  const std::string_view target = line.substr(space + 1, lastSpace - space - 1);
  const size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  if (path != "/") {
    outcome_ = NotFound;
    return;
  }
  std::string state, code, error;
  bool hasState = false, hasCode = false, hasError = false;
  if (question != std::string::npos) {
    const std::string_view query = target.substr(question + 1);
    size_t start = 0;
    // The <= lets a trailing '&', or an empty query, yield one empty pair whose name matches
    // nothing. start then moves past the end, and the loop stops.
    while (start <= query.size()) {
      size_t end = query.find('&', start);
      if (end == std::string::npos) end = query.size();
      const std::string_view pair = query.substr(start, end - start);
      const size_t equals = pair.find('=');
      const std::string_view name = pair.substr(0, equals);
      std::string value = equals == std::string::npos ? "" : decode(pair.substr(equals + 1));
      // A repeated parameter is someone else's request, not the provider's.
      if (name == "state") {
        state = value;
        // A second state clears the value, so the check below fails unless expectedState is empty,
        // which is refused as well.
        if (hasState) state.clear();
        hasState = true;
      } else if (name == "code") {
        CredentialStore::wipe(code);
        // The swap moves the decoded buffer into code without copying it. A second code leaves
        // code wiped, which ends as MissingCode.
        code.swap(value);
        if (hasCode) CredentialStore::wipe(code);
        hasCode = true;
      } else if (name == "error") {
        error = value;
        hasError = true;
      }
      CredentialStore::wipe(value);
      start = end + 1;
    }
  }
  // State is checked before error and code, so neither a code nor an error that arrives under a
  // foreign state is acted on.
  if (!hasState || !sameSecret(state, expectedState) || expectedState.empty()) {
    CredentialStore::wipe(code);
    outcome_ = WrongState;
    return;
  }
  if (hasError) {
    CredentialStore::wipe(code);
    error_ = errorWord(error);
    outcome_ = Denied;
    return;
  }
  if (!hasCode || code.empty()) {
    outcome_ = MissingCode;
    return;
  }
  code_.swap(code);
  outcome_ = Code;
}

RedirectRequest::~RedirectRequest() { CredentialStore::wipe(code_); }

std::string RedirectRequest::response() const {
  switch (outcome_) {
    case Code: return page("200 OK", u8"サインインしました。このウィンドウを閉じてください。");
    case Denied:
      return page("200 OK", u8"サインインできませんでした。このウィンドウを閉じてください。");
    case WrongState:
    case MissingCode: return page("400 Bad Request", u8"このサインインの応答ではありません。");
    case NotFound: return bare("404 Not Found");
    case TooLarge: return bare("431 Request Header Fields Too Large");
    case BadRequest: break;
  }
  return bare("400 Bad Request");
}

std::string RedirectRequest::urlDecode(const std::string& text) { return decode(text); }
