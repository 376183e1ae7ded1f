#pragma once
#include "QorSocket.h"
#include "SmtpChannel.h"

#include <cstdint>

// The connection of a QorSocket as a channel whose every receive and send
// ends by one deadline: a step of the dialogue restarts it, so a peer that
// trickles bytes or never answers holds a step for one time-out at most.
// Bytes go through the socket's virtual sendMsg and recvMsg. The socket's
// cancel flag cuts any wait short.
class BRANNET_API SmtpSocketChannel : public SmtpChannel {
 public:
  // timeoutMilliseconds <= 0: no deadline, the socket's own options rule.
  SmtpSocketChannel(const QorSocket& connection, QorSocket::Handle handle, int timeoutMilliseconds);

  // The deadline becomes now + the time-out.
  void restart();
  // Another time-out for the later steps (the closing QUIT has its own).
  void setTimeout(int milliseconds);
  int timeoutMilliseconds() const { return timeout; }

  int receive(unsigned char* buffer, int size) override;
  bool send(const unsigned char* data, int length) override;
  // ERR_CANCELLED once a wait ended because the socket's cancel flag was set.
  int failureCode() const override;
  // A receive that ran out of time is WIRE_SILENT; one the peer ended, and
  // any send that failed or found no room before the deadline, WIRE_LOST.
  int wireFault() const override;

  // Monotonic milliseconds, for deadlines.
  static int64_t now();

 private:
  enum Direction { READ, WRITE };
  // False when the deadline passes first or the cancel flag is set; waits
  // in slices of QorSocket::CANCEL_POLL at most.
  bool await(Direction direction);

  const QorSocket& connection;
  QorSocket::Handle handle;
  int timeout;
  int64_t deadline;
  bool wasCancelled;
  int fault;
};
