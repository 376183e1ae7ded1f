// Any bytes from a token endpoint are read as one JSON object or refused,
// and give one interpretation, without touching memory outside the input.
#include "signin/JsonReader.h"
#include "signin/TokenResponse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  JsonReader json;
  const bool read = json.read(text, size);
  // A refused read must leave nothing findable, so no token survives a half-read body.
  if (!read && json.find("access_token") != nullptr) std::abort();

  const std::string body(text, size);
  // An odd first byte turns the status to 400, so inputs reach both the granted and the error
  // paths.
  TokenResponse response(size > 0 && data[0] % 2 ? 400 : 200, body);
  switch (response.kind()) {
    case TokenResponse::Granted:
      // Granted only comes from a body that read as JSON, with a positive lifetime and no error
      // word.
      if (!read || response.accessToken().empty() || response.expiresIn() <= 0 ||
          !response.error().empty())
        std::abort();
      break;
    case TokenResponse::InvalidGrant:
    case TokenResponse::Refused:
    case TokenResponse::Unavailable:
    case TokenResponse::Malformed:
      // Every other kind has no access token and an error word of only letters, digits and '_'.
      if (!response.accessToken().empty() || response.error().empty()) std::abort();
      for (char c : response.error())
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
          std::abort();
      break;
  }
  // accountOf runs on the raw body too; nothing below 0x20 may come out.
  for (char c : TokenResponse::accountOf(body))
    if (static_cast<unsigned char>(c) < 0x20) std::abort();
  return 0;
}
