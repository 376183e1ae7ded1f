#include "win32/Win32CredentialStore.h"

#include <windows.h>
#include <wincred.h>

unsigned long Win32CredentialStore::read(const std::string& target, std::string& secret) {
  PCREDENTIALA credential = nullptr;
  if (!CredReadA(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) return GetLastError();
  secret.assign(reinterpret_cast<const char*>(credential->CredentialBlob),
                credential->CredentialBlobSize);
  SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
  CredFree(credential);
  return Success;
}

unsigned long Win32CredentialStore::write(const std::string& target, const std::string& user,
                                          const std::string& secret) {
  CREDENTIALA credential = {};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = const_cast<char*>(target.c_str());
  credential.UserName = const_cast<char*>(user.c_str());
  // The password's bytes as typed, without a terminator.
  credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(secret.data()));
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  if (!CredWriteA(&credential, 0)) return GetLastError();
  return Success;
}

unsigned long Win32CredentialStore::remove(const std::string& target) {
  if (!CredDeleteA(target.c_str(), CRED_TYPE_GENERIC, 0)) return GetLastError();
  return Success;
}
