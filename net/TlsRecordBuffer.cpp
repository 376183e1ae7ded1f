/*
 * Holds received TLS bytes in one vector between start and end: space and filled append at end,
 * the length queries read records from start, consume drops them and putBack restores bytes in
 * front.
 */
#include "TlsRecordBuffer.h"

#include <algorithm>
#include <cstring>

TlsRecordBuffer::TlsRecordBuffer() : bytes(2 * MAX_RECORD), start(0), end(0) {}

unsigned char* TlsRecordBuffer::space() {
  // Move what is held to the front once the room behind it runs short,
  // so a whole record always fits.
  if (static_cast<int>(bytes.size()) - end < MAX_RECORD) {
    std::memmove(bytes.data(), bytes.data() + start, end - start);
    end -= start;
    start = 0;
    // The held bytes alone leave less than a record of room, so the vector grows to fit one more.
    if (static_cast<int>(bytes.size()) - end < MAX_RECORD) bytes.resize(end + MAX_RECORD);
  }
  return bytes.data() + end;
}

int TlsRecordBuffer::spaceSize() const { return static_cast<int>(bytes.size()) - end; }

void TlsRecordBuffer::filled(int count) {
  if (count > 0) end += std::min(count, spaceSize());
}

int TlsRecordBuffer::recordLengthAt(const unsigned char* p, int available) {
  if (available < 1) return INCOMPLETE;
  // Content types: change_cipher_spec 20, alert 21, handshake 22,
  // application_data 23, heartbeat 24; every version since SSL 3 is 3.x.
  if (p[0] < 20 || p[0] > 24 || (available >= 2 && p[1] != 3)) return MALFORMED;
  if (available < HEADER_SIZE) return INCOMPLETE;
  // Big-endian body length: octets 1 and 0 give 256, a 261-octet record.
  int body = (p[3] << 8) | p[4];
  if (body > MAX_RECORD_BODY) return MALFORMED;
  return available >= HEADER_SIZE + body ? HEADER_SIZE + body : INCOMPLETE;
}

int TlsRecordBuffer::firstRecordLength() const {
  return recordLengthAt(bytes.data() + start, end - start);
}

int TlsRecordBuffer::wholeRecordsLength() const {
  int total = 0;
  for (;;) {
    int length = recordLengthAt(bytes.data() + start + total, end - start - total);
    // Whole records in front of bad bytes are returned first; the bad bytes show as MALFORMED once
    // those are consumed.
    if (length == MALFORMED) return total > 0 ? total : MALFORMED;
    if (length == INCOMPLETE) return total;
    total += length;
  }
}

unsigned char* TlsRecordBuffer::data() { return bytes.data() + start; }

int TlsRecordBuffer::size() const { return end - start; }

void TlsRecordBuffer::consume(int count) {
  start += std::max(0, std::min(count, end - start));
  // An empty buffer starts over at 0, so space needs no move.
  if (start == end) start = end = 0;
}

void TlsRecordBuffer::putBack(const unsigned char* extra, int count) {
  if (count <= 0) return;
  if (start >= count) {
    start -= count;
  } else {
    bytes.insert(bytes.begin() + start, count, 0);
    end += count;
  }
  std::memmove(bytes.data() + start, extra, count);
}

int TlsRecordBuffer::nextPieceSize(int remaining, int maximumMessage) {
  return std::max(0, std::min(remaining, maximumMessage > 0 ? maximumMessage : 1));
}
