#pragma once

#include "platform/LocalTime.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The server settings, stored byte for byte (after scrambling) as the first
// 1128 bytes of the save file. Integers are little-endian on every target.
struct Profile {
  static constexpr uint32_t RecordSize = 1128;
  static constexpr char Magic[13] = "P@llox#Timer";
  static constexpr int32_t DialogVersion = 0x00100000;

  // Values of smtpSecurity, as QorSecureSmtpSocket numbers them.
  enum Security : int32_t { SecurityNone = 0, SecurityStartTls = 1, SecurityTls = 2 };
  // Values of smtpAuth.
  enum Auth : int32_t { AuthNone = 0, AuthPassword = 1, AuthOAuth = 2 };
  // Values of oauthProvider, as OAuthEndpoints numbers them.
  enum OAuthProvider : int32_t { OAuthNone = 0, OAuthMicrosoft = 1, OAuthGoogle = 2 };

  char magic[12];
  int32_t size;
  int32_t version;
  int32_t settingCount;
  int32_t checkInterval;  // seconds
  char mailAddress[128];
  char userName[128];
  char smtpServer[128];
  int32_t smtpPort;
  int32_t logLevel;
  int32_t popBeforeSmtp;
  char popServer[128];
  int32_t popPort;
  char popAccount[20];
  char popPassword[20];
  int32_t lastSaveTime;  // hour*100 + minute
  LocalTime lastCheck;
  // Zero in files of earlier versions: plain SMTP without authentication.
  int32_t smtpSecurity;  // one of Security
  int32_t smtpAuth;      // one of Auth: 1 the stored password, 2 the signed-in account
  char smtpUser[128];
  // Zero in files of earlier versions: no sign-in.
  int32_t oauthProvider;    // one of OAuthProvider
  char oauthClientId[128];  // the client registered with the provider
  char oauthTenant[64];     // Microsoft's tenant; empty means "common"
  // Zero in files of earlier versions: one attempt per due mail.
  int32_t retryFailed;  // nonzero: failures for a passing reason are tried again
  uint8_t reserved[176];

  // All zero, then the magic and the default values.
  void applyDefaults();
  // True when the first twelve bytes hold the magic.
  bool hasMagic() const;
  // The stored form of this record: byte i becomes NOT(b + i).
  void scramble(uint8_t* out) const;
  // Turns stored bytes, read into this record, back into plain ones.
  void unscrambleInPlace();
  // Puts a NUL at the end of every text field.
  void terminateTexts();
  // A security, authentication or provider choice this program does not
  // know reads as none.
  void dropUnknownChoices();
  // Takes the sign-in settings of current that the entered record has no
  // controls for: the provider, client and tenant, and the OAuth login
  // itself while the login box is left unticked.
  void keepSignInOf(const Profile& current);
};

static_assert(std::is_standard_layout<Profile>::value, "Profile is stored as raw bytes");
static_assert(sizeof(Profile) == Profile::RecordSize, "Profile size");
static_assert(offsetof(Profile, magic) == 0, "magic");
static_assert(offsetof(Profile, size) == 12, "size");
static_assert(offsetof(Profile, version) == 16, "version");
static_assert(offsetof(Profile, settingCount) == 20, "settingCount");
static_assert(offsetof(Profile, checkInterval) == 24, "checkInterval");
static_assert(offsetof(Profile, mailAddress) == 28, "mailAddress");
static_assert(offsetof(Profile, userName) == 156, "userName");
static_assert(offsetof(Profile, smtpServer) == 284, "smtpServer");
static_assert(offsetof(Profile, smtpPort) == 412, "smtpPort");
static_assert(offsetof(Profile, logLevel) == 416, "logLevel");
static_assert(offsetof(Profile, popBeforeSmtp) == 420, "popBeforeSmtp");
static_assert(offsetof(Profile, popServer) == 424, "popServer");
static_assert(offsetof(Profile, popPort) == 552, "popPort");
static_assert(offsetof(Profile, popAccount) == 556, "popAccount");
static_assert(offsetof(Profile, popPassword) == 576, "popPassword");
static_assert(offsetof(Profile, lastSaveTime) == 596, "lastSaveTime");
static_assert(offsetof(Profile, lastCheck) == 600, "lastCheck");
static_assert(offsetof(Profile, smtpSecurity) == 616, "smtpSecurity");
static_assert(offsetof(Profile, smtpAuth) == 620, "smtpAuth");
static_assert(offsetof(Profile, smtpUser) == 624, "smtpUser");
static_assert(offsetof(Profile, oauthProvider) == 752, "oauthProvider");
static_assert(offsetof(Profile, oauthClientId) == 756, "oauthClientId");
static_assert(offsetof(Profile, oauthTenant) == 884, "oauthTenant");
static_assert(offsetof(Profile, retryFailed) == 948, "retryFailed");
static_assert(offsetof(Profile, reserved) == 952, "reserved");
