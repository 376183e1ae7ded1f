#pragma once

#include <string>

class CancelFlag;

// The HTTPS POST of a form to a token endpoint: WinHTTP in the program, a
// script in tests. Results are OAuthTokenSource's codes: 0 when an answer came
// back (whatever its status), else why none did. A raised `cancel` (may be
// null) ends the post soon, as Unreachable.
class TokenClient {
 public:
  virtual ~TokenClient() = default;
  virtual int post(const std::string& url, const std::string& form, int& status, std::string& body,
                   const CancelFlag* cancel) = 0;
};
