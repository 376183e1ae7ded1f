#pragma once
#include "brannet.h"

#include <vector>

// The encrypted bytes of a TLS connection between the socket and the
// decrypter. Receives end anywhere; the decrypter wants whole records; one
// receive often holds several records, or the end of the handshake and the
// first records behind it. This buffer cuts the bytes into records and
// keeps whatever lies beyond the records taken for the next round.
class BRANNET_API TlsRecordBuffer {
 public:
  enum {
    HEADER_SIZE = 5,
    // Largest record body TLS allows (2^14 plus expansion).
    MAX_RECORD_BODY = 16384 + 2048,
    MAX_RECORD = HEADER_SIZE + MAX_RECORD_BODY,
    INCOMPLETE = 0,
    MALFORMED = -1
  };

  TlsRecordBuffer();

  // Room behind the bytes held, for the next receive; at least one whole
  // record fits in the buffer. After receiving, report the count to filled.
  unsigned char* space();
  int spaceSize() const;
  void filled(int count);

  // The first record's whole length (header and body), INCOMPLETE while
  // it has not all arrived, MALFORMED when the bytes are no TLS record
  // (a plain-text server, for one).
  int firstRecordLength() const;
  // The length of all the whole records at the front (0 when none), or
  // MALFORMED.
  int wholeRecordsLength() const;

  unsigned char* data();
  int size() const;
  // Drops count bytes from the front (records done with).
  void consume(int count);
  // Puts bytes back in front of those held (what the decrypter handed
  // back as unused).
  void putBack(const unsigned char* bytes, int count);

  // How much of `remaining` plaintext goes into the next record.
  static int nextPieceSize(int remaining, int maximumMessage);

 private:
  static int recordLengthAt(const unsigned char* bytes, int available);

  std::vector<unsigned char> bytes;
  int start;
  int end;
};
