#pragma once

#include <cstdint>
#include <string>

class ActivityLog;
class CancelFlag;
class Clock;
class CredentialStore;
class OAuthEndpoints;
class TokenClient;

// Access tokens for sending: kept in memory until ExpiryMargin seconds
// before they expire, then got anew from the refresh token stored under
// the account's target (SplitCredential). Results are 0 or a code the
// dispatcher logs with its reason:
//   SignInAgain   the provider no longer takes the grant (invalid_grant:
//                 the stored token is deleted) or refuses the client
//   Unreachable   no answer from the sign-in server, no JSON answer (a
//                 proxy's page), or the server is down for a moment
//                 (5xx, server_error, temporarily_unavailable); the stored
//                 token is kept
//   Certificate   the sign-in server's certificate was not trusted
//   StoreFailed   a new refresh token could not be stored; the tokens of
//                 that answer are not used
class OAuthTokenSource {
 public:
  static constexpr int Certificate = 17;
  static constexpr int SignInAgain = 20;
  static constexpr int Unreachable = 21;
  static constexpr int StoreFailed = 22;
  static constexpr long ExpiryMargin = 300;

  OAuthTokenSource(CredentialStore& credentials, TokenClient& client, const Clock& clock);
  ~OAuthTokenSource();
  OAuthTokenSource(const OAuthTokenSource&) = delete;
  OAuthTokenSource& operator=(const OAuthTokenSource&) = delete;

  // The access token for the refresh token under target (held for user):
  // the cached one while it is fresh, else a refreshed one. A raised
  // `cancel` ends a token request soon (Unreachable).
  int accessToken(const OAuthEndpoints& endpoints, const std::string& target,
                  const std::string& user, ActivityLog& log, int configuredLevel,
                  std::string& token, const CancelFlag* cancel = nullptr);
  // Refreshes whatever is cached (the server refused a cached token).
  int refresh(const OAuthEndpoints& endpoints, const std::string& target, const std::string& user,
              ActivityLog& log, int configuredLevel, std::string& token,
              const CancelFlag* cancel = nullptr);
  // Whether a token for target is cached (fresh or not).
  bool holds(const std::string& target) const;
  // Whether accessToken() would serve the cached token without a request.
  bool fresh(const std::string& target) const;
  // Caches an access token got at sign-in.
  void remember(const std::string& target, const std::string& token, long expiresIn);
  void forget();
  // From any thread (a sign-out took effect): the cached token is no longer
  // served, nor the answer of a refresh on its way; the sending thread wipes
  // it at its next request.
  void dropCached();

  // Seconds since 2000-01-01 of a local time, for lifetimes.
  static int64_t secondsOf(int year, int month, int day, int hour, int minute, int second);

 private:
  int64_t now() const;
  bool dropPending() const;
  void takeDrop();

  CredentialStore& credentials_;
  TokenClient& client_;
  const Clock& clock_;
  std::string target_;
  std::string token_;
  int64_t expiresAt_ = 0;
  volatile int32_t dropped_ = 0;
};
