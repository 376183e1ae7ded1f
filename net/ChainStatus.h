#pragma once
// What the certificate check makes of the error status of the server's
// chain (the CERT_TRUST_* bits of wincrypt.h, repeated here so that the
// decision builds and is tested natively too).
class ChainStatus {
 public:
  static const unsigned long IS_REVOKED = 0x00000004;
  static const unsigned long REVOCATION_STATUS_UNKNOWN = 0x00000040;
  static const unsigned long IS_OFFLINE_REVOCATION = 0x01000000;

  enum Verdict {
    TRUSTED,
    // Nothing wrong but the revocation server gave no answer: trusted all
    // the same (a soft fail, as browsers and mail programs do), so a CRL
    // server that is down never blocks all mail.
    TRUSTED_REVOCATION_UNKNOWN,
    REJECTED  // revoked, or any other error in the chain
  };

  static Verdict judge(unsigned long errorStatus) {
    const unsigned long unknown = REVOCATION_STATUS_UNKNOWN | IS_OFFLINE_REVOCATION;
    if ((errorStatus & IS_REVOKED) != 0 || (errorStatus & ~unknown) != 0) return REJECTED;
    return (errorStatus & unknown) != 0 ? TRUSTED_REVOCATION_UNKNOWN : TRUSTED;
  }
};
