/*
 * generate() draws 32 bytes for a base64url verifier and its SHA-256 challenge, then 32 more for
 * the state. A failure or the destructor wipes all three.
 */
#include "signin/Pkce.h"

#include "platform/Sha256.h"
#include "signin/CredentialStore.h"
#include "signin/RandomSource.h"

Pkce::~Pkce() { wipe(); }

bool Pkce::generate(RandomSource& random) {
  wipe();
  uint8_t bytes[RandomBytes];
  bool ok = random.fill(bytes, sizeof bytes);
  if (ok) {
    verifier_ = base64Url(bytes, sizeof bytes);
    challenge_ = challengeOf(verifier_);
    ok = random.fill(bytes, sizeof bytes);
    if (ok) state_ = base64Url(bytes, sizeof bytes);
  }
  // The volatile pointer keeps the zeroing from being dropped as a dead store.
  volatile uint8_t* clear = bytes;
  for (size_t i = 0; i < sizeof bytes; ++i) clear[i] = 0;
  if (!ok) wipe();
  return ok;
}

std::string Pkce::challengeOf(const std::string& verifier) {
  Sha256::Digest digest = Sha256::digest(verifier.data(), verifier.size());
  return base64Url(digest.data(), digest.size());
}

std::string Pkce::base64Url(const uint8_t* bytes, size_t size) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    uint32_t v = uint32_t(bytes[i]) << 16;
    if (i + 1 < size) v |= uint32_t(bytes[i + 1]) << 8;
    if (i + 2 < size) v |= bytes[i + 2];
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    // A last group of one byte yields two characters, and one of two bytes yields three. Example:
    // 32 bytes make 10 full groups (40 characters) plus 3, giving 43.
    if (i + 1 < size) out += alphabet[(v >> 6) & 63];
    if (i + 2 < size) out += alphabet[v & 63];
  }
  return out;
}

void Pkce::wipe() {
  CredentialStore::wipe(verifier_);
  CredentialStore::wipe(challenge_);
  CredentialStore::wipe(state_);
}
