#pragma once

#include "signin/TokenClient.h"

#include <cstddef>

// The token endpoint over HTTPS through WinHTTP, with the system's own
// certificate checking: none of the flags that ignore certificate errors is
// ever set, since the form (a code or a refresh token) would already be on
// its way before any later check could stop it. Only https addresses are
// posted to; redirects are not followed. With a cancel flag the blocking
// calls run on a thread of their own and the flag is watched: raised, the
// request is closed and the post ends within a second, whatever WinHTTP's
// time-outs.
class WinHttpTokenClient : public TokenClient {
 public:
  // Longest answer read; a longer one is cut (and then no JSON).
  static constexpr size_t BodyLimit = 65536;

  explicit WinHttpTokenClient(int timeoutMilliseconds = 30000);
  int post(const std::string& url, const std::string& form, int& status, std::string& body,
           const CancelFlag* cancel) override;

 private:
  struct Exchange;

  int timeout_;
};
