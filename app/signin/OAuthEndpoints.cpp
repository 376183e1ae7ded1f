/*
 * Builds the texts of an OAuth sign-in for Google or Microsoft: the authorize address the browser
 * opens, the token endpoint address, and the form bodies posted there to exchange a code or
 * refresh a token. Every address goes through host(), so a non-empty base swaps the scheme, host
 * and port while the path stays. Form bodies are written into one reserved buffer through
 * appendClient() and appendUrlEncoded(). The client secret is wiped when the object is destroyed.
 */
#include "signin/OAuthEndpoints.h"

#include "signin/CredentialStore.h"

OAuthEndpoints::OAuthEndpoints(Provider provider, const std::string& tenant,
                               const std::string& clientId, const std::string& clientSecret,
                               const std::string& base)
    : provider_(provider),
      tenant_(tenant.empty() ? DefaultTenant : tenant),
      clientId_(clientId),
      clientSecret_(clientSecret),
      base_(base) {
  // "https://host:port/" and "https://host:port" name the same place.
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

OAuthEndpoints::~OAuthEndpoints() { CredentialStore::wipe(clientSecret_); }

const char* OAuthEndpoints::providerName() const {
  return provider_ == Google ? "google" : "microsoft";
}

std::string OAuthEndpoints::scope() const {
  if (provider_ == Google) return "https://mail.google.com/ openid email";
  return "https://outlook.office.com/SMTP.Send offline_access openid email";
}

std::string OAuthEndpoints::redirectUri(int port) const {
  // Microsoft registers "http://localhost" for desktop apps; Google's
  // desktop clients expect the address itself.
  return std::string(provider_ == Google ? "http://127.0.0.1:" : "http://localhost:") +
         std::to_string(port);
}

std::string OAuthEndpoints::host(const char* real) const { return base_.empty() ? real : base_; }

std::string OAuthEndpoints::authorizeUrl(int port, const std::string& challenge,
                                         const std::string& state) const {
  std::string url;
  // Microsoft's paths carry the encoded tenant. An empty tenant gives
  // "/common/oauth2/v2.0/authorize".
  if (provider_ == Google)
    url = host("https://accounts.google.com") + "/o/oauth2/v2/auth";
  else
    url = host("https://login.microsoftonline.com") + "/" + urlEncode(tenant_) +
          "/oauth2/v2.0/authorize";
  url += "?client_id=" + urlEncode(clientId_);
  url += "&response_type=code";
  url += "&redirect_uri=" + urlEncode(redirectUri(port));
  url += "&scope=" + urlEncode(scope());
  url += "&code_challenge=" + urlEncode(challenge);
  url += "&code_challenge_method=S256";
  url += "&state=" + urlEncode(state);
  // Offline access with a fresh consent makes Google's token answer include a refresh token, and
  // Microsoft gets one through the offline_access scope. Microsoft is asked to put the code in the
  // query string, which is where RedirectRequest reads it.
  if (provider_ == Google)
    url += "&access_type=offline&prompt=consent";
  else
    url += "&response_mode=query";
  return url;
}

std::string OAuthEndpoints::tokenUrl() const {
  if (provider_ == Google) return host("https://oauth2.googleapis.com") + "/token";
  return host("https://login.microsoftonline.com") + "/" + urlEncode(tenant_) +
         "/oauth2/v2.0/token";
}

void OAuthEndpoints::appendClient(std::string& form) const {
  form += "client_id=";
  appendUrlEncoded(form, clientId_);
  // Only Google's form carries the client secret, and only when one was given. Microsoft's form
  // carries the client id alone.
  if (provider_ == Google && !clientSecret_.empty()) {
    form += "&client_secret=";
    appendUrlEncoded(form, clientSecret_);
  }
}

std::string OAuthEndpoints::codeForm(const std::string& code, const std::string& verifier,
                                     int port) const {
  std::string form;
  // Every byte encoded may take three: one buffer, never reallocated, so
  // no copy of a secret is freed unwiped.
  form.reserve(512 + 3 * (code.size() + verifier.size() + clientSecret_.size() + clientId_.size()));
  appendClient(form);
  form += "&grant_type=authorization_code&code=";
  appendUrlEncoded(form, code);
  form += "&redirect_uri=";
  appendUrlEncoded(form, redirectUri(port));
  form += "&code_verifier=";
  appendUrlEncoded(form, verifier);
  return form;
}

std::string OAuthEndpoints::refreshForm(const std::string& refreshToken) const {
  std::string form;
  form.reserve(512 + 3 * (refreshToken.size() + clientSecret_.size() + clientId_.size()));
  appendClient(form);
  form += "&grant_type=refresh_token&refresh_token=";
  appendUrlEncoded(form, refreshToken);
  // Only Microsoft's refresh form repeats the scope.
  if (provider_ == Microsoft) {
    form += "&scope=";
    appendUrlEncoded(form, scope());
  }
  return form;
}

std::string OAuthEndpoints::testBase(const char* value) {
  // Codes and refresh tokens never go out in clear, not even in a test.
  if (value == nullptr || std::string(value).compare(0, 8, "https://") != 0 || value[8] == '\0')
    return "";
  return value;
}

std::string OAuthEndpoints::urlEncode(const std::string& text) {
  std::string out;
  appendUrlEncoded(out, text);
  return out;
}

void OAuthEndpoints::appendUrlEncoded(std::string& out, const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  // Example: 'a' stays as it is, a space becomes "%20", '/' becomes "%2F" and byte 0xE3 becomes
  // "%E3". The high nibble comes first, in upper-case hex.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
}
