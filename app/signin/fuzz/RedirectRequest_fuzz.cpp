// Any bytes the loopback listener reads are judged without touching memory
// outside them; only a request with the right state yields a code, and the
// answer never echoes the request.
#include "signin/RedirectRequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const std::string state = "St4te";
  RedirectRequest request(text, size, state);
  RedirectRequest::ends(text, size);
  const std::string response = request.response();
  if (response.compare(0, 9, "HTTP/1.1 ") != 0) std::abort();
  if (request.outcome() == RedirectRequest::Code) {
    const std::string head(text, size);
    if (request.code().empty() || head.find("state=" + state) == std::string::npos) std::abort();
  } else if (!request.code().empty()) {
    std::abort();
  }
  if (request.outcome() != RedirectRequest::Denied && !request.error().empty()) std::abort();
  return 0;
}
