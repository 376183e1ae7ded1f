#pragma once

#include <string>

// Where and how a provider signs a user in: the addresses of its authorize
// and token endpoints, the scope, the redirect address of the loopback
// listener and the forms sent to the token endpoint. Texts only; the
// network is elsewhere.
//
// `base` replaces the scheme, host and port of every address when it is not
// empty (tests point it at a local identity provider); the paths stay.
class OAuthEndpoints {
 public:
  enum Provider { None = 0, Microsoft = 1, Google = 2 };

  static constexpr const char* DefaultTenant = "common";

  // Provider, tenant ("common" when empty; Google has none), client id,
  // Google's client secret and the replacing base.
  OAuthEndpoints(Provider provider, const std::string& tenant, const std::string& clientId,
                 const std::string& clientSecret, const std::string& base);
  ~OAuthEndpoints();

  Provider provider() const { return provider_; }
  // "microsoft" or "google", as the log names them.
  const char* providerName() const;
  std::string scope() const;
  // http://localhost:<port> (Microsoft) or http://127.0.0.1:<port> (Google).
  std::string redirectUri(int port) const;
  std::string authorizeUrl(int port, const std::string& challenge, const std::string& state) const;
  std::string tokenUrl() const;
  // application/x-www-form-urlencoded bodies for the token endpoint. They
  // hold secrets: the caller wipes them.
  std::string codeForm(const std::string& code, const std::string& verifier, int port) const;
  std::string refreshForm(const std::string& refreshToken) const;

  // The base a test gives in ZENDRIK_OAUTH_BASE: only an https address
  // counts, anything else (or null) is "".
  static std::string testBase(const char* value);

  // Percent-encodes every byte but the unreserved ones (RFC 3986).
  static std::string urlEncode(const std::string& text);
  // Appends the encoded text to out without a temporary copy, so a secret
  // leaves no unwiped buffer behind.
  static void appendUrlEncoded(std::string& out, const std::string& text);

 private:
  std::string host(const char* real) const;
  void appendClient(std::string& form) const;

  Provider provider_;
  std::string tenant_;
  std::string clientId_;
  std::string clientSecret_;
  std::string base_;
};
