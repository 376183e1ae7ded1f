#include "signin/SplitCredential.h"

#include "signin/CredentialStore.h"

namespace {

// Far more than any token; bounds the search for stale parts.
constexpr int PartLimit = 64;

}  // namespace

std::string SplitCredential::tokenTarget(const char* user, const char* server) {
  return std::string("Zendrik:OAuth:") + (user ? user : "") + "@" + (server ? server : "");
}

std::string SplitCredential::clientSecretTarget(const char* clientId) {
  return std::string("Zendrik:OAuthClient:") + (clientId ? clientId : "");
}

std::string SplitCredential::partName(const std::string& target, int part) {
  return part <= 1 ? target : target + "#" + std::to_string(part);
}

unsigned long SplitCredential::write(CredentialStore& store, const std::string& target,
                                     const std::string& user, const std::string& secret) {
  int part = 1;
  size_t offset = 0;
  std::string piece;
  piece.reserve(PartSize);
  // An empty secret still writes its first part; a secret of exactly n
  // parts ends with a full part, which read() follows to a missing one.
  do {
    piece.assign(secret, offset, PartSize);
    const unsigned long result = store.write(partName(target, part), user, piece);
    CredentialStore::wipe(piece);
    if (result != CredentialStore::Success) return result;
    offset += PartSize;
    ++part;
  } while (offset < secret.size());
  const unsigned long removed = removeFrom(store, target, part);
  return removed;
}

unsigned long SplitCredential::read(CredentialStore& store, const std::string& target,
                                    std::string& secret) {
  CredentialStore::wipe(secret);
  std::string piece;
  for (int part = 1; part <= PartLimit; ++part) {
    const unsigned long result = store.read(partName(target, part), piece);
    if (result == CredentialStore::NotFound && part > 1) break;
    if (result != CredentialStore::Success) {
      CredentialStore::wipe(piece);
      CredentialStore::wipe(secret);
      return result;
    }
    if (secret.capacity() < secret.size() + piece.size()) {
      // Grow by hand, so the old buffer is wiped before it is freed.
      std::string bigger;
      bigger.reserve(secret.size() + PartSize * 2);
      bigger = secret;
      CredentialStore::wipe(secret);
      secret.swap(bigger);
    }
    secret += piece;
    const bool last = piece.size() < PartSize;
    CredentialStore::wipe(piece);
    if (last) break;
  }
  return CredentialStore::Success;
}

unsigned long SplitCredential::remove(CredentialStore& store, const std::string& target) {
  return removeFrom(store, target, 1);
}

unsigned long SplitCredential::removeFrom(CredentialStore& store, const std::string& target,
                                          int first) {
  // Parts are written from the first on, so the first missing one ends the
  // run; a removal that fails is reported but the others still go.
  unsigned long failed = CredentialStore::Success;
  for (int part = first; part <= PartLimit; ++part) {
    const unsigned long result = store.remove(partName(target, part));
    if (result == CredentialStore::NotFound) break;
    if (result != CredentialStore::Success && failed == CredentialStore::Success) failed = result;
  }
  return failed;
}
