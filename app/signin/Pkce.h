#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class RandomSource;

// The secrets of one sign-in (RFC 7636, S256): a 43-character verifier and
// its challenge, and the `state` that ties the redirect to this sign-in.
// Wiped when the object goes.
class Pkce {
 public:
  static constexpr size_t RandomBytes = 32;

  Pkce() = default;
  ~Pkce();
  Pkce(const Pkce&) = delete;
  Pkce& operator=(const Pkce&) = delete;

  // Fresh verifier and state from the source; false (and all empty) when it fails.
  bool generate(RandomSource& random);

  const std::string& verifier() const { return verifier_; }
  const std::string& challenge() const { return challenge_; }
  const std::string& state() const { return state_; }

  // BASE64URL(SHA256(ASCII(verifier))), no padding.
  static std::string challengeOf(const std::string& verifier);
  // Base64 with the URL alphabet and no padding.
  static std::string base64Url(const uint8_t* bytes, size_t size);

 private:
  void wipe();

  std::string verifier_;
  std::string challenge_;
  std::string state_;
};
