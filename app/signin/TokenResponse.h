#pragma once

#include <string>

// What a token endpoint's answer means: new tokens, a grant that no longer
// works (the user must sign in again), another refusal, a server that is
// down for a moment (try again later), or something that is not an answer
// at all (a proxy's HTML page). Secrets are wiped when the object goes.
class TokenResponse {
 public:
  enum Kind { Granted, InvalidGrant, Refused, Unavailable, Malformed };

  // Lifetime assumed when the answer names none, in seconds.
  static constexpr long DefaultLifetime = 300;

  TokenResponse(int httpStatus, const std::string& body);
  ~TokenResponse();
  TokenResponse(const TokenResponse&) = delete;
  TokenResponse& operator=(const TokenResponse&) = delete;

  Kind kind() const { return kind_; }
  // Granted: the access token, a new refresh token when the provider sent
  // one (else empty), the lifetime, the account of the id token (email,
  // else preferred_username; empty without an id token).
  const std::string& accessToken() const { return accessToken_; }
  const std::string& refreshToken() const { return refreshToken_; }
  long expiresIn() const { return expiresIn_; }
  const std::string& account() const { return account_; }
  // Otherwise the provider's `error` code, cut to letters, digits and '_'
  // (never its description or the body); "invalid_response" when there is none.
  const std::string& error() const { return error_; }

  // The account an id token names, or empty. The signature is not checked:
  // the token came straight from the provider over HTTPS, and the name only
  // labels the sign-in.
  static std::string accountOf(const std::string& idToken);

 private:
  Kind kind_ = Malformed;
  std::string accessToken_;
  std::string refreshToken_;
  long expiresIn_ = DefaultLifetime;
  std::string account_;
  std::string error_;
};
