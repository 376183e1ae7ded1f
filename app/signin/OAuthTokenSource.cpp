/*
 * Serves access tokens for sending from a one-entry cache (target_, token_, expiresAt_). When the
 * cached token is not fresh, it trades the refresh token stored under the target for a new one at
 * the token endpoint. dropCached() only raises dropped_ atomically. takeDrop() turns that flag
 * into forget() at the start of the next request, and dropPending() checks it again when a refresh
 * answer arrives. Refresh tokens, forms and response bodies are wiped as soon as they have been
 * used.
 */
#include "signin/OAuthTokenSource.h"

#include "platform/ActivityLog.h"
#include "platform/Clock.h"
#include "signin/CredentialStore.h"
#include "signin/OAuthEndpoints.h"
#include "signin/SplitCredential.h"
#include "signin/TokenClient.h"
#include "signin/TokenResponse.h"

OAuthTokenSource::OAuthTokenSource(CredentialStore& credentials, TokenClient& client,
                                   const Clock& clock)
    : credentials_(credentials), client_(client), clock_(clock) {}

OAuthTokenSource::~OAuthTokenSource() { forget(); }

int64_t OAuthTokenSource::secondsOf(int year, int month, int day, int hour, int minute,
                                    int second) {
  // Days from the civil date (proleptic Gregorian), counted from 2000-03-01.
  const int y = year - (month <= 2 ? 1 : 0) - 2000;
  // Starting the year in March puts the leap day last, and 400-year eras (146097 days) repeat
  // exactly. The negative branch rounds the era down.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const int64_t days = int64_t(era) * 146097 + dayOfEra;
  // Day 0 is 2000-03-01, and only differences between two results are used. Example: 2000-01-01
  // gives y = -1, era = -1, yearOfEra = 399, dayOfYear = 306 and dayOfEra = 146037, so days = -60.
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

int64_t OAuthTokenSource::now() const {
  const LocalTime t = clock_.now();
  return secondsOf(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

bool OAuthTokenSource::dropPending() const {
  return __atomic_load_n(&dropped_, __ATOMIC_ACQUIRE) != 0;
}

// The exchange clears the flag and reports whether it was set in one step, so a drop raised on
// another thread is acted on exactly once.
void OAuthTokenSource::takeDrop() {
  if (__atomic_exchange_n(&dropped_, 0, __ATOMIC_ACQ_REL) != 0) forget();
}

void OAuthTokenSource::dropCached() { __atomic_store_n(&dropped_, 1, __ATOMIC_RELEASE); }

bool OAuthTokenSource::holds(const std::string& target) const {
  return !dropPending() && !token_.empty() && target_ == target;
}

bool OAuthTokenSource::fresh(const std::string& target) const {
  // Example: a token remembered at now 0 with expiresIn 3600 has expiresAt_ 3600, and it is served
  // only while now is below 3300.
  return holds(target) && now() + ExpiryMargin < expiresAt_;
}

void OAuthTokenSource::remember(const std::string& target, const std::string& token,
                                long expiresIn) {
  // The old token's buffer is wiped before it is overwritten.
  forget();
  target_ = target;
  token_ = token;
  expiresAt_ = now() + expiresIn;
}

void OAuthTokenSource::forget() {
  CredentialStore::wipe(token_);
  target_.clear();
  expiresAt_ = 0;
}

int OAuthTokenSource::accessToken(const OAuthEndpoints& endpoints, const std::string& target,
                                  const std::string& user, ActivityLog& log, int configuredLevel,
                                  std::string& token, const CancelFlag* cancel) {
  takeDrop();
  // A clock set back makes a token look young: the server's 535 then
  // brings the refresh.
  if (fresh(target)) {
    CredentialStore::wipe(token);
    token = token_;
    return 0;
  }
  return refresh(endpoints, target, user, log, configuredLevel, token, cancel);
}

int OAuthTokenSource::refresh(const OAuthEndpoints& endpoints, const std::string& target,
                              const std::string& user, ActivityLog& log, int configuredLevel,
                              std::string& token, const CancelFlag* cancel) {
  // The cache and `token` are emptied before the request, so a failed refresh leaves no token
  // behind.
  takeDrop();
  forget();
  CredentialStore::wipe(token);
  std::string refreshToken;
  const unsigned long read = SplitCredential::read(credentials_, target, refreshToken);
  if (read != CredentialStore::Success) {
    log.writeAt(configuredLevel, 1, "oauth refresh failed [%s]",
                read == CredentialStore::NotFound ? "no_token" : "credential_read");
    return SignInAgain;
  }
  std::string form = endpoints.refreshForm(refreshToken);
  CredentialStore::wipe(refreshToken);
  int status = 0;
  std::string body;
  // The form is wiped right after the post, whatever the result. Any transport failure other than
  // the certificate one is reported as Unreachable.
  const int sent = client_.post(endpoints.tokenUrl(), form, status, body, cancel);
  CredentialStore::wipe(form);
  if (sent != 0) {
    CredentialStore::wipe(body);
    return sent == Certificate ? Certificate : Unreachable;
  }
  TokenResponse response(status, body);
  CredentialStore::wipe(body);
  // InvalidGrant is the only outcome that deletes the stored refresh token. The other failures
  // keep it for a later try.
  switch (response.kind()) {
    case TokenResponse::Granted: break;
    case TokenResponse::InvalidGrant:
      SplitCredential::remove(credentials_, target);
      log.writeAt(configuredLevel, 1, "oauth refresh failed [%s]", response.error().c_str());
      return SignInAgain;
    case TokenResponse::Refused:
      log.writeAt(configuredLevel, 1, "oauth refresh failed [%s]", response.error().c_str());
      return SignInAgain;
    case TokenResponse::Unavailable:
    case TokenResponse::Malformed:
      log.writeAt(configuredLevel, 1, "oauth refresh failed [%s]", response.error().c_str());
      return Unreachable;
  }
  // Signed out (or in anew) while the request was out: the answer is the
  // old grant's, and storing its rotation would bring a deleted sign-in back.
  // Passing: the next try reads what is stored now.
  if (dropPending()) {
    log.writeAt(configuredLevel, 1, "oauth refresh failed [signed_out]");
    return Unreachable;
  }
  // A rotated refresh token replaces the old one before the access token is
  // used: the provider may already have retired the old one.
  if (!response.refreshToken().empty()) {
    const unsigned long stored =
        SplitCredential::write(credentials_, target, user, response.refreshToken());
    if (stored != CredentialStore::Success) {
      log.writeAt(configuredLevel, 1, "oauth refresh failed [credential_write %lu]", stored);
      return StoreFailed;
    }
  }
  // An answer without a refresh token leaves the stored one as it is. The new access token is
  // cached, and a copy is handed to the caller.
  remember(target, response.accessToken(), response.expiresIn());
  token = token_;
  log.writeAt(configuredLevel, 5, "oauth token refreshed");
  return 0;
}
