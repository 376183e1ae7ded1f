/*
 * Handles a Profile as a raw record of RecordSize bytes. It sets defaults, checks the magic and
 * applies a reversible byte scramble. After loading, it forces every text field to end in NUL,
 * resets out-of-range choices and carries the OAuth sign-in over from the current profile.
 */
#include "settings/Profile.h"

#include <cstring>

void Profile::applyDefaults() {
  // Every byte starts at zero, texts included; only the fields set below differ.
  std::memset(this, 0, sizeof *this);
  std::memcpy(magic, Magic, sizeof magic);
  size = RecordSize;
  version = 1;
  checkInterval = 50;
  smtpPort = 25;
  logLevel = 0;
  popPort = 110;
  // A new user's failures for a passing reason go out once the reason passed.
  retryFailed = 1;
}

bool Profile::hasMagic() const { return std::memcmp(magic, Magic, sizeof magic) == 0; }

void Profile::scramble(uint8_t* out) const {
  const uint8_t* plain = reinterpret_cast<const uint8_t*>(this);
  for (uint32_t i = 0; i < RecordSize; ++i) {
    // Each byte is offset by its index and inverted, keeping the low 8 bits: 0x41 at index 2
    // becomes ~0x43, which is 0xBC.
    out[i] = static_cast<uint8_t>(~(plain[i] + i));
  }
}

void Profile::unscrambleInPlace() {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(this);
  for (uint32_t i = 0; i < RecordSize; ++i) {
    // Undoes scramble: ~0xBC is 0x43, and subtracting 2 gives 0x41 again.
    bytes[i] = static_cast<uint8_t>(static_cast<uint8_t>(~bytes[i]) - i);
  }
}

void Profile::terminateTexts() {
  // A field filled to its end loses its last byte, so later string reads stay inside the field.
  mailAddress[sizeof mailAddress - 1] = '\0';
  userName[sizeof userName - 1] = '\0';
  smtpServer[sizeof smtpServer - 1] = '\0';
  popServer[sizeof popServer - 1] = '\0';
  popAccount[sizeof popAccount - 1] = '\0';
  popPassword[sizeof popPassword - 1] = '\0';
  smtpUser[sizeof smtpUser - 1] = '\0';
  oauthClientId[sizeof oauthClientId - 1] = '\0';
  oauthTenant[sizeof oauthTenant - 1] = '\0';
}

void Profile::dropUnknownChoices() {
  // A value outside the known range falls back to none.
  if (smtpSecurity < SecurityNone || smtpSecurity > SecurityTls) smtpSecurity = SecurityNone;
  if (smtpAuth < AuthNone || smtpAuth > AuthOAuth) smtpAuth = AuthNone;
  if (oauthProvider < OAuthNone || oauthProvider > OAuthGoogle) oauthProvider = OAuthNone;
}

void Profile::keepSignInOf(const Profile& current) {
  oauthProvider = current.oauthProvider;
  std::memcpy(oauthClientId, current.oauthClientId, sizeof oauthClientId);
  std::memcpy(oauthTenant, current.oauthTenant, sizeof oauthTenant);
  // Auth switches to OAuth only when this profile has none and the current one uses OAuth; any
  // other auth chosen here is kept.
  if (smtpAuth == AuthNone && current.smtpAuth == AuthOAuth) smtpAuth = AuthOAuth;
}
