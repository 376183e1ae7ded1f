#pragma once

#include <cstddef>
#include <string>

// One HTTP request the browser makes to the sign-in's loopback listener,
// judged against the sign-in's `state`, with the answer to send back. The
// listener reads until the head is complete (ends) or the cap is reached.
class RedirectRequest {
 public:
  // Longest request head taken; a longer one is answered 431 and ignored.
  static constexpr size_t SizeLimit = 8192;

  enum Outcome {
    Code,         // the authorization code: the sign-in goes on
    Denied,       // the provider's error (access_denied ...): the sign-in ends
    WrongState,   // a missing or foreign state: error page, otherwise ignored
    MissingCode,  // our state but neither code nor error: error page, ignored
    NotFound,     // another path (the favicon): 404
    BadRequest,   // not a GET, or no HTTP request at all
    TooLarge      // past SizeLimit
  };

  // Whether the bytes read so far hold a whole request head.
  static bool ends(const char* data, size_t size);

  // Judges a request head (or SizeLimit bytes of one) read from the listener.
  RedirectRequest(const char* data, size_t size, const std::string& expectedState);
  ~RedirectRequest();
  RedirectRequest(const RedirectRequest&) = delete;
  RedirectRequest& operator=(const RedirectRequest&) = delete;

  Outcome outcome() const { return outcome_; }
  // The code (Code) or the provider's error (Denied, a short ASCII word).
  const std::string& code() const { return code_; }
  const std::string& error() const { return error_; }
  // The whole HTTP response: a short UTF-8 page, or a bare 404/400/431.
  std::string response() const;

  // Query value decoding: %XX and '+' as space.
  static std::string urlDecode(const std::string& text);

 private:
  Outcome outcome_ = BadRequest;
  std::string code_;
  std::string error_;
};
