#pragma once

#include <cstddef>
#include <string>

class CredentialStore;

// A secret longer than one credential may hold (refresh tokens run to
// several kilobytes), kept over parts: the target itself, then the parts
// of one of two sets, target + "#2", "#3", ... or target + "#b2", "#b3", ...
// The first part begins with a note of the set and the number of parts
// and is written last, so a new secret goes to the set not in use and one
// write switches to it: a failed write leaves the old secret whole.
// Windows refuses a blob over 2560 bytes (CRED_MAX_CREDENTIAL_BLOB_SIZE)
// while Wine takes any size, so the limit is ours to keep.
//
// Secrets stored before the note are still read: a first part without it
// is followed by "#2", "#3", ..., a part shorter than PartSize the last.
class SplitCredential {
 public:
  static constexpr size_t PartSize = 2560;
  // "\x01", the set ('a' or 'b'), the number of parts in two digits.
  static constexpr size_t NoteSize = 4;
  static constexpr size_t FirstPartRoom = PartSize - NoteSize;

  // "Zendrik:OAuth:" + user + "@" + server: the refresh token, apart from
  // the password's credential.
  static std::string tokenTarget(const char* user, const char* server);
  // "Zendrik:OAuthClient:" + client id: a Google desktop client's secret.
  static std::string clientSecretTarget(const char* clientId);
  // The name of part n of a set (1 is the target itself).
  static std::string partName(const std::string& target, int part, char set = 'a');

  // Writes the parts of the set not in use, then the first part; then
  // removes what the old secret left. 0, else the store's error of the
  // write that failed (the old secret is kept then).
  static unsigned long write(CredentialStore& store, const std::string& target,
                             const std::string& user, const std::string& secret);
  // The parts joined. CredentialStore::NotFound when the first part is
  // missing; a missing later part is an error too.
  static unsigned long read(CredentialStore& store, const std::string& target, std::string& secret);
  // Removes every part of both sets; 0 also when there was none.
  static unsigned long remove(CredentialStore& store, const std::string& target);

 private:
  static unsigned long removeFrom(CredentialStore& store, const std::string& target, char set,
                                  int first);
};
