#pragma once
#include "SmtpByteSource.h"

// Both ways of an SMTP connection as the dialogue sees them: the plain
// socket, or a secure layer over it.
class BRANNET_API SmtpChannel : public SmtpByteSource {
 public:
  // Sends all length bytes; false when the send fails, times out or is
  // cut short (nothing sensible can follow on this connection).
  virtual bool send(const unsigned char* data, int length) = 0;
  // Non-zero when the channel itself broke (a secure layer's failure): a
  // failing step then throws this code instead of its own.
  virtual int failureCode() const { return 0; }
  // A QorSocket::WIRE_ value: how the latest send or receive that failed
  // failed on the wire (0: none did, or a cancel ended it).
  virtual int wireFault() const { return 0; }
};
