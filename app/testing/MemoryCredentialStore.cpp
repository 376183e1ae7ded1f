/*
 * Implements the in-memory store over the credentials map. Each call first bumps its own counter,
 * so tests can count attempts, failed ones included.
 */
#include "testing/MemoryCredentialStore.h"

unsigned long MemoryCredentialStore::read(const std::string& target, std::string& secret) {
  ++reads;
  const auto found = credentials.find(target);
  if (found == credentials.end()) return NotFound;
  secret = found->second.secret;
  return Success;
}

unsigned long MemoryCredentialStore::write(const std::string& target, const std::string& user,
                                           const std::string& secret) {
  ++writes;
  // failOnlyWrite 0 fails every write; otherwise only that numbered write fails, so 3 lets writes
  // 1, 2 and 4 through.
  if (failWrites != 0 && (failOnlyWrite == 0 || writes == failOnlyWrite)) return failWrites;
  credentials[target] = {user, secret};
  return Success;
}

unsigned long MemoryCredentialStore::remove(const std::string& target) {
  ++removes;
  if (failRemoves != 0) return failRemoves;
  // Removing an absent target reports NotFound.
  return credentials.erase(target) != 0 ? Success : NotFound;
}
