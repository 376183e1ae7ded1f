#pragma once

#include <string>

// Where the SMTP password lives: Windows' Credential Manager, never the save
// file or the log. A seam, so tests hold credentials in memory or make a
// write fail. Results are the system's error codes, 0 on success; the
// constants carry the Win32 values so window-free code builds natively.
class CredentialStore {
 public:
  static constexpr unsigned long Success = 0;      // ERROR_SUCCESS
  static constexpr unsigned long NotFound = 1168;  // ERROR_NOT_FOUND

  // "Zendrik:SMTP:" + user + "@" + server: one credential per login and
  // server, so changing either needs the password again.
  static std::string targetName(const char* user, const char* server);
  // Overwrites the text's bytes before it is freed: passwords do not linger
  // in freed memory.
  static void wipe(std::string& secret);

  virtual ~CredentialStore() = default;
  // The secret stored under target; NotFound when there is none.
  virtual unsigned long read(const std::string& target, std::string& secret) = 0;
  // Creates or replaces the credential target with the user and the secret.
  virtual unsigned long write(const std::string& target, const std::string& user,
                              const std::string& secret) = 0;
  // Deletes the credential target; NotFound when there is none.
  virtual unsigned long remove(const std::string& target) = 0;
};
