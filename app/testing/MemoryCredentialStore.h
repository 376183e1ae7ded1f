#pragma once

#include "signin/CredentialStore.h"

#include <map>
#include <string>

// Credentials held in memory, for tests. Can be told to fail every write,
// or only one, with a given system error code.
class MemoryCredentialStore : public CredentialStore {
 public:
  struct Credential {
    std::string user;
    std::string secret;
  };

  unsigned long read(const std::string& target, std::string& secret) override;
  unsigned long write(const std::string& target, const std::string& user,
                      const std::string& secret) override;
  unsigned long remove(const std::string& target) override;

  std::map<std::string, Credential> credentials;
  int reads = 0;
  int writes = 0;                 // writes attempted so far
  unsigned long failWrites = 0;   // 0: writes succeed; else the error they give
  int failOnlyWrite = 0;          // non-zero: only the write numbered so (in writes) fails
  int removes = 0;                // removals attempted so far
  unsigned long failRemoves = 0;  // 0: removals succeed; else the error they give
};
