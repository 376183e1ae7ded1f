#pragma once

#include "signin/CredentialStore.h"

// Generic credentials of Windows' Credential Manager (CredReadA, CredWriteA),
// kept for the local machine so they outlive the sign-in session.
class Win32CredentialStore : public CredentialStore {
 public:
  unsigned long read(const std::string& target, std::string& secret) override;
  unsigned long write(const std::string& target, const std::string& user,
                      const std::string& secret) override;
  unsigned long remove(const std::string& target) override;
};
