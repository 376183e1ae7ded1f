#pragma once

#include <cstddef>
#include <string>

class CredentialStore;

// A secret longer than one credential may hold (refresh tokens run to
// several kilobytes), kept over parts: the target itself, then
// target + "#2", "#3", ... Windows refuses a blob over 2560 bytes
// (CRED_MAX_CREDENTIAL_BLOB_SIZE) while Wine takes any size, so the limit
// is ours to keep.
class SplitCredential {
 public:
  static constexpr size_t PartSize = 2560;

  // "Zendrik:OAuth:" + user + "@" + server: the refresh token, apart from
  // the password's credential.
  static std::string tokenTarget(const char* user, const char* server);
  // "Zendrik:OAuthClient:" + client id: a Google desktop client's secret.
  static std::string clientSecretTarget(const char* clientId);
  // The name of part n (1 is the target itself).
  static std::string partName(const std::string& target, int part);

  // Writes every part, then removes parts a longer secret left behind.
  // 0, else the store's error of the first write that failed.
  static unsigned long write(CredentialStore& store, const std::string& target,
                             const std::string& user, const std::string& secret);
  // The parts joined: a part shorter than PartSize is the last.
  // CredentialStore::NotFound when the first part is missing.
  static unsigned long read(CredentialStore& store, const std::string& target, std::string& secret);
  // Removes every part; 0 also when there was none.
  static unsigned long remove(CredentialStore& store, const std::string& target);

 private:
  static unsigned long removeFrom(CredentialStore& store, const std::string& target, int first);
};
