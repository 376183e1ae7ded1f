#include "win32/Win32CredentialStore.h"

#include <windows.h>
#include <wincred.h>

#include "platform/WideText.h"

// Names go wide from code page 932, so a Japanese login names the same
// credential whatever the system's code page; the secret stays bytes.

unsigned long Win32CredentialStore::read(const std::string& target, std::string& secret) {
  PCREDENTIALW credential = nullptr;
  if (!CredReadW(WideText::fromShiftJis(target).c_str(), CRED_TYPE_GENERIC, 0, &credential))
    return GetLastError();
  secret.assign(reinterpret_cast<const char*>(credential->CredentialBlob),
                credential->CredentialBlobSize);
  SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
  CredFree(credential);
  return Success;
}

unsigned long Win32CredentialStore::write(const std::string& target, const std::string& user,
                                          const std::string& secret) {
  std::wstring targetName = WideText::fromShiftJis(target);
  std::wstring userName = WideText::fromShiftJis(user);
  CREDENTIALW credential = {};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = &targetName[0];
  credential.UserName = &userName[0];
  // The password's bytes as typed, without a terminator.
  credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(secret.data()));
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  if (!CredWriteW(&credential, 0)) return GetLastError();
  return Success;
}

unsigned long Win32CredentialStore::remove(const std::string& target) {
  if (!CredDeleteW(WideText::fromShiftJis(target).c_str(), CRED_TYPE_GENERIC, 0))
    return GetLastError();
  return Success;
}
