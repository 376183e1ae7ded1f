/*
 * Exercises TlsRecordBuffer as a receive buffer that collects raw bytes and reports where whole
 * TLS records end. Bytes enter through space(), spaceSize() and filled(), are inspected with
 * firstRecordLength() or wholeRecordsLength(), and leave through consume(); putBack() returns
 * bytes to the front. Lengths come back positive for whole records, INCOMPLETE while a record is
 * still arriving, and MALFORMED for bytes that cannot be TLS. nextPieceSize() is checked on its
 * own, for cutting outgoing plaintext.
 */
#include "TlsRecordBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a record with a 5-byte header: the content type, version bytes 3 and 3, then the body
// length big-endian. So record(23, 40, 'a') is 45 bytes.
std::string record(unsigned char type, size_t bodyLength, char fill) {
  std::string r;
  r += static_cast<char>(type);
  r += '\x03';
  r += '\x03';
  r += static_cast<char>(bodyLength >> 8);
  r += static_cast<char>(bodyLength & 0xff);
  r += std::string(bodyLength, fill);
  return r;
}

void feed(TlsRecordBuffer& buffer, const std::string& bytes) {
  size_t done = 0;
  // Copies no more per round than the free space the buffer reports, so one long input turns into
  // several space()/filled() rounds.
  while (done < bytes.size()) {
    unsigned char* space = buffer.space();
    int count = static_cast<int>(std::min<size_t>(buffer.spaceSize(), bytes.size() - done));
    std::memcpy(space, bytes.data() + done, count);
    buffer.filled(count);
    done += count;
  }
}

// Takes the whole records at the front one by one, as the decrypter does.
std::vector<std::string> takeRecords(TlsRecordBuffer& buffer) {
  std::vector<std::string> records;
  int length;
  // Stops on any result that is not above zero, which leaves an incomplete tail in the buffer for
  // the next feed.
  while ((length = buffer.firstRecordLength()) > 0) {
    records.emplace_back(reinterpret_cast<const char*>(buffer.data()), length);
    buffer.consume(length);
  }
  return records;
}

TEST(TlsRecordBufferTest, RecordsFromReceivesCutAnywhere) {
  const std::string a = record(23, 40, 'a');
  const std::string b = record(23, 16384 + 256, 'b');  // a full record with its expansion
  const std::string c = record(21, 2, 'c');
  const std::string all = a + b + c;
  const struct {
    const char* name;
    std::vector<size_t> cuts;  // receive boundaries
  } cases[] = {
      {"all in one receive", {}},
      {"one receive per record", {a.size(), a.size() + b.size()}},
      {"cut inside the first header", {3}},
      {"cut right behind a header", {5}},
      {"cut inside the second header", {a.size() + 1, a.size() + 4}},
      {"cut inside bodies", {20, a.size() + 100, a.size() + b.size() + 6}},
      {"a record and the start of the next", {a.size() + 2}},
  };
  for (const auto& c0 : cases) {
    TlsRecordBuffer buffer;
    std::vector<std::string> records;
    size_t from = 0;
    std::vector<size_t> cuts = c0.cuts;
    // The last boundary is the end of all, so the final receive carries the remaining bytes;
    // takeRecords runs after every receive.
    cuts.push_back(all.size());
    for (size_t cut : cuts) {
      feed(buffer, all.substr(from, cut - from));
      from = cut;
      for (std::string& r : takeRecords(buffer)) records.push_back(std::move(r));
    }
    ASSERT_EQ(records.size(), 3u) << c0.name;
    EXPECT_EQ(records[0], a) << c0.name;
    EXPECT_EQ(records[1], b) << c0.name;
    EXPECT_EQ(records[2], c) << c0.name;
    // Nothing may remain once all three records are taken.
    EXPECT_EQ(buffer.size(), 0) << c0.name;
  }
}

// The end of the handshake with the first records behind it: the whole
// records go together, the part of the next one stays.
TEST(TlsRecordBufferTest, WholeRecordsAndTheRestCarried) {
  TlsRecordBuffer buffer;
  const std::string handshake = record(22, 90, 'h') + record(20, 1, 'x') + record(22, 40, 'f');
  const std::string greeting = record(23, 60, 'g');
  feed(buffer, handshake + greeting.substr(0, 7));
  // The handshake is 95 + 6 + 45 = 146 bytes; the 7 greeting bytes (a header plus 2 body bytes)
  // are not counted.
  EXPECT_EQ(buffer.wholeRecordsLength(), static_cast<int>(handshake.size()));
  EXPECT_EQ(buffer.firstRecordLength(), 95);
  buffer.consume(static_cast<int>(handshake.size()));
  // The 7 bytes left hold a full header announcing 60 body bytes, so the record is reported
  // incomplete, not malformed.
  EXPECT_EQ(buffer.firstRecordLength(), TlsRecordBuffer::INCOMPLETE);
  EXPECT_EQ(buffer.wholeRecordsLength(), 0);
  feed(buffer, greeting.substr(7));
  EXPECT_EQ(takeRecords(buffer), std::vector<std::string>{greeting});
}

// Bytes the decrypter hands back go in front of those still held.
TEST(TlsRecordBufferTest, PutBackGoesInFront) {
  TlsRecordBuffer buffer;
  const std::string first = record(22, 10, '1');
  const std::string second = record(23, 10, '2');
  feed(buffer, second);
  buffer.putBack(reinterpret_cast<const unsigned char*>(first.data()),
                 static_cast<int>(first.size()));
  EXPECT_EQ(takeRecords(buffer), (std::vector<std::string>{first, second}));

  feed(buffer, first + second);
  // After consume the buffer holds only second, so putBack rebuilds the same state as in the first
  // half.
  buffer.consume(static_cast<int>(first.size()));
  buffer.putBack(reinterpret_cast<const unsigned char*>(first.data()),
                 static_cast<int>(first.size()));
  EXPECT_EQ(takeRecords(buffer), (std::vector<std::string>{first, second}));
}

TEST(TlsRecordBufferTest, BytesThatAreNoTls) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a plain-text greeting", "220 mail.example.net ESMTP\r\n"},
      {"an unknown content type", record(99, 4, 'x')},
      {"another major version", std::string("\x17\x04\x01\x00\x01x", 6)},
      {"a record longer than TLS allows", record(23, 0, 'x').substr(0, 3) + "\xff\xff"},
  };
  for (const auto& c : cases) {
    TlsRecordBuffer buffer;
    feed(buffer, c.bytes);
    // Both queries must reject the bytes. In the last case the length field is 0xffff, far past
    // the 16640-byte body that record b shows is accepted.
    EXPECT_EQ(buffer.firstRecordLength(), TlsRecordBuffer::MALFORMED) << c.name;
    EXPECT_EQ(buffer.wholeRecordsLength(), TlsRecordBuffer::MALFORMED) << c.name;
  }
  // Known early: the first byte alone gives a plain server away.
  TlsRecordBuffer buffer;
  // '2' is no content type, so this single byte is already enough to answer MALFORMED rather than
  // INCOMPLETE.
  feed(buffer, "2");
  EXPECT_EQ(buffer.firstRecordLength(), TlsRecordBuffer::MALFORMED);
}

TEST(TlsRecordBufferTest, PlaintextSplitIntoRecordsOfTheNegotiatedSize) {
  const int maximum = 16384;
  const struct {
    int length;
    std::vector<int> pieces;
  } cases[] = {
      {0, {}},
      {1, {1}},
      {maximum, {maximum}},
      {maximum + 1, {maximum, 1}},
      {3 * maximum + 100, {maximum, maximum, maximum, 100}},
  };
  for (const auto& c : cases) {
    std::vector<int> pieces;
    for (int done = 0; done < c.length;) {
      // Pieces are min(remaining, maximum): 3 * 16384 + 100 gives three full pieces and then 100.
      // The ASSERT_GT keeps the loop from spinning if a piece of 0 came back.
      int piece = TlsRecordBuffer::nextPieceSize(c.length - done, maximum);
      ASSERT_GT(piece, 0);
      pieces.push_back(piece);
      done += piece;
    }
    EXPECT_EQ(pieces, c.pieces) << c.length;
  }
}

}  // namespace
