#include "signin/CredentialStore.h"

std::string CredentialStore::targetName(const char* user, const char* server) {
  return std::string("Zendrik:SMTP:") + (user ? user : "") + "@" + (server ? server : "");
}

void CredentialStore::wipe(std::string& secret) {
  // Through a volatile pointer, so the stores are not dropped as dead.
  volatile char* bytes = &secret[0];
  for (size_t i = 0; i < secret.size(); ++i) bytes[i] = '\0';
  secret.clear();
}
