// Mails through QorSmtpSocket to a real SMTP server (scripts/smtpd.py, Python's
// aiosmtpd), decoded back by Python's email package.
#include "LongNames.h"
#include "QorSmtpSocket.h"
#include "brannet.h"

#include "MemoryAttachment.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace {

// True when any byte is outside ASCII; the helpers below use it to decide whether text needs
// converting at all.
bool hasHighBit(const std::string& text) {
  for (unsigned char c : text)
    if (c & 0x80) return true;
  return false;
}

std::string toJis(const std::string& sjis) {
  // The buffer allows four output bytes per input byte plus the terminator, and the returned
  // string ends at the first NUL the conversion writes.
  std::vector<unsigned char> out(4 * sjis.size() + 1);
  qornkf_sjis2jis(reinterpret_cast<const unsigned char*>(sjis.c_str()), out.data());
  return reinterpret_cast<const char*>(out.data());
}

// The sender's name and the subject, as the program prepares them.
std::string headerWord(const std::string& sjis) {
  // Pure ASCII goes out unchanged, which is why tests can look for plain headers such as "Subject:
  // long line".
  if (!hasHighBit(sjis)) return sjis;
  std::string jis = toJis(sjis);
  // 4 * ((n + 2) / 3) is the base64 length of n bytes rounded up, e.g. 10 JIS bytes give 16
  // characters; the buffer adds 19 bytes beyond that.
  std::vector<char> out(4 * ((jis.size() + 2) / 3) + 19);
  qorsmtp_base64_encode(jis.c_str(), out.data());
  return out.data();
}

// Fixture for the local SMTP server that ctest starts; each test counts the stored messages before
// sending, so the mail it sent is message number before + 1.
class SmtpDeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port and message directory come from the environment; when either is missing the test stops
    // here instead of connecting anywhere.
    const char* port = std::getenv("ZENDRIK_SMTPD_PORT");
    directory = testfiles::fromEnvironment("ZENDRIK_SMTPD_DIR");
    ASSERT_TRUE(port != nullptr && !directory.empty()) << "run through ctest";
    // A non-numeric port turns into 0 under atoi, and the connection then fails in send.
    serverPort = std::atoi(port);
  }

  // The extension picks which record of a stored message is read; the tests use txt, env, eml,
  // stamp, files and file-N.
  std::string messagePath(int number, const char* extension) const {
    return testfiles::messagePath(directory, number, extension);
  }

  int messageCount() const { return testfiles::messageCount(directory); }

  // Sends one mail; returns the thrown code, 0 on success.
  int send(const std::string& name, const std::string& to, const std::string& subject,
           const std::string& body, const std::string& cc = "", const std::string& bcc = "",
           std::vector<SmtpAttachment*> files = {}, uint64_t* size = nullptr) {
    std::string fromName = headerWord(name);
    std::string encodedSubject = headerWord(subject);
    std::string jisBody = hasHighBit(body) ? toJis(body) : body;
    // The client is opened and configured before sendMail; the attachment pointers are borrowed
    // from the caller's vector, which outlives the client.
    QorSmtpSocket client("127.0.0.1", serverPort);
    client.setMailer("Zendrik ver.1.03");
    client.open();
    client.setTimeout(10000);
    client.setAttachments(files.data(), static_cast<int>(files.size()));
    int code = 0;
    // sendMail reports failure by throwing an int; the tests expect 13 for a refused recipient, 23
    // for a message too large and 24 for an unreadable file.
    try {
      client.sendMail(fromName.c_str(), "sender@example.com", to.c_str(), encodedSubject.c_str(),
                      jisBody.c_str(), cc.c_str(), bcc.c_str());
    } catch (int thrown) {
      code = thrown;
    }
    // messageSize is read after a throw too, so the size test sees the size computed before the
    // refused send.
    if (size != nullptr) *size = client.messageSize();
    client.setTimeout(1000);
    // Because the exception is caught above, quit runs after both success and failure and every
    // test ends its session.
    client.quit();
    return code;
  }

  // The decoded message as the server wrote it (Shift_JIS): the header
  // lines up to the empty line, then the body.
  void decoded(int number, std::string& headers, std::string& body) {
    std::string text;
    ASSERT_TRUE(testfiles::readFile(messagePath(number, "txt"), text)) << number;
    // The first blank line splits header from body; headers keeps its last newline and body starts
    // after both, so header expectations end in \n.
    size_t split = text.find("\n\n");
    ASSERT_NE(split, std::string::npos);
    headers = text.substr(0, split + 1);
    body = text.substr(split + 2);
  }

  std::string directory;
  int serverPort = 0;
};

// A Japanese name, subject and body, with a line starting with a dot and a line that is only a
// dot, must come back unchanged, so dot handling and both JIS conversions round-trip.
TEST_F(SmtpDeliveryTest, JapaneseMailDecodesToTheOriginalTexts) {
  const std::string name = "山田 太郎";
  const std::string subject = "定期連絡：今月の予定について";
  const std::string body =
      "お疲れさまです。\r\n"
      "今月の予定をお知らせします。\r\n"
      ".で始まる行もそのまま届きます\r\n"
      ".\r\n"
      "ASCII only line\r\n"
      "以上、よろしくお願いします。";
  int before = messageCount();
  // A return of 0 means sendMail threw nothing.
  ASSERT_EQ(send(name, "receiver@example.org", subject, body), 0);

  std::string headers, text;
  decoded(before + 1, headers, text);
  EXPECT_EQ(headers, "From-Name: " + name +
                         "\n"
                         "From-Address: sender@example.com\n"
                         "To: receiver@example.org\n"
                         "Cc: \n"
                         "Subject: " +
                         subject + "\n");
  // The message always ends with an empty line.
  EXPECT_EQ(text, body + "\r\n\r\n");

  std::string envelope;
  ASSERT_TRUE(testfiles::readFile(messagePath(before + 1, "env"), envelope));
  // The envelope records MAIL FROM and RCPT TO, separate from the From and To headers.
  EXPECT_EQ(envelope, "MAIL FROM: sender@example.com\nRCPT TO: receiver@example.org\n");
}

// The server refuses lines over 1000 octets; a long line must arrive whole,
// only broken into lines.
TEST_F(SmtpDeliveryTest, LongJapaneseLineArrivesWhole) {
  std::string longLine;
  // 300 copies of a nine-character piece make one line of 2,700 characters, far past the server's
  // 1000-octet limit.
  for (int i = 0; i < 300; ++i) longLine += "長い行の本文abc";
  const std::string body = "始め\r\n" + longLine + "\r\n終わり";
  int before = messageCount();
  ASSERT_EQ(send("", "receiver@example.org", "long line", body), 0);

  std::string headers, text;
  decoded(before + 1, headers, text);
  EXPECT_NE(headers.find("From-Name: \n"), std::string::npos);
  EXPECT_NE(headers.find("Subject: long line\n"), std::string::npos);
  std::string joined;
  size_t lines = 0;
  size_t from = 0, crlf;
  // Rejoins the received lines: CR LF is kept only after the first line, the last line and empty
  // lines, so every break the client put inside the long line disappears.
  while ((crlf = text.find("\r\n", from)) != std::string::npos) {
    std::string line = text.substr(from, crlf - from);
    joined += line;
    if (line == "始め" || line == "終わり" || line.empty()) joined += "\r\n";
    ++lines;
    from = crlf + 2;
  }
  // More than five lines proves the long line really was broken.
  EXPECT_GT(lines, 5u);
  // The rejoin also drops the body's own CR LF after the long line, so longLine runs straight into
  // 終わり; the closing \r\n\r\n is the body's end plus the message's final empty line.
  EXPECT_EQ(joined, "始め\r\n" + longLine + "終わり\r\n\r\n");
}

TEST_F(SmtpDeliveryTest, RefusedRecipientThrows13) {
  int before = messageCount();
  // The test server refuses this address: sendMail throws 13 and nothing is stored.
  EXPECT_EQ(send("", "refused@example.net", "x", "x"), 13);
  EXPECT_EQ(messageCount(), before);
}

// Receivers expect an origination date and a message identifier: Python's
// email reads the Date back within a minute of the send, and two mails carry
// two Message-IDs.
TEST_F(SmtpDeliveryTest, DateAndMessageIdReadBackByPython) {
  int before = messageCount();
  // sentAt is taken before both sends, and each Date must lie within 60 seconds of it and of the
  // server's receipt time.
  std::time_t sentAt = std::time(nullptr);
  ASSERT_EQ(send("", "receiver@example.org", "first", "one"), 0);
  ASSERT_EQ(send("", "receiver@example.org", "second", "two"), 0);

  std::string ids[2];
  for (int i = 0; i < 2; ++i) {
    std::string stamp;
    ASSERT_TRUE(testfiles::readFile(messagePath(before + 1 + i, "stamp"), stamp));
    long long date = 0, receivedAt = 0;
    // %255s leaves room for the terminator in the 256-byte buffer and stops at white space.
    char id[256] = {};
    ASSERT_EQ(
        std::sscanf(stamp.c_str(), "Date-Epoch: %lld\nReceived-Epoch: %lld\nMessage-ID: %255s",
                    &date, &receivedAt, id),
        3)
        << stamp;
    EXPECT_LE(std::llabs(date - receivedAt), 60) << stamp;
    EXPECT_LE(std::llabs(date - static_cast<long long>(sentAt)), 60) << stamp;
    ids[i] = id;
    EXPECT_EQ(ids[i].front(), '<') << stamp;
    EXPECT_NE(ids[i].find("@example.com>"), std::string::npos) << stamp;
  }
  // Two mails sent back to back must still carry different Message-IDs.
  EXPECT_NE(ids[0], ids[1]);
}

// Every address of To, Cc and Bcc reaches the server; Bcc is in no header.
TEST_F(SmtpDeliveryTest, EveryAddressArrivesAndBccStaysHidden) {
  int before = messageCount();
  // The fields mix commas, semicolons and spaces to test splitting end to end.
  ASSERT_EQ(send("", "a@example.org, b@example.org", "several", "x", "c@example.org; d@example.org",
                 "e@example.net;f@example.net"),
            0);
  std::string envelope;
  ASSERT_TRUE(testfiles::readFile(messagePath(before + 1, "env"), envelope));
  // One RCPT TO goes out for each address, in the order To, then Cc, then Bcc.
  EXPECT_EQ(envelope,
            "MAIL FROM: sender@example.com\n"
            "RCPT TO: a@example.org\nRCPT TO: b@example.org\n"
            "RCPT TO: c@example.org\nRCPT TO: d@example.org\n"
            "RCPT TO: e@example.net\nRCPT TO: f@example.net\n");
  std::string headers, text;
  decoded(before + 1, headers, text);
  // Cc is rewritten with the same ", " separator as To.
  EXPECT_NE(headers.find("To: a@example.org, b@example.org\nCc: c@example.org, d@example.org\n"),
            std::string::npos)
      << headers;
  std::string message;
  ASSERT_TRUE(testfiles::readFile(messagePath(before + 1, "eml"), message));
  // The raw message is searched as a whole, so a Bcc address or field anywhere in it fails the
  // test.
  for (const char* hidden : {"e@example.net", "f@example.net", "Bcc"})
    EXPECT_EQ(message.find(hidden), std::string::npos) << hidden;
}

// Python's email package reads the multipart message back: the text as the
// single part had it, every file under its exact name (both the name of
// Content-Type and RFC 2231's filename), of its media type, byte for byte.
TEST_F(SmtpDeliveryTest, FilesReadBackByPython) {
  const struct {
    std::string name;  // UTF-8
    size_t size;
    const char* type;
  } cases[] = {
      {"report 2026-12.pdf", 0, "application/pdf"},
      {u8"議事録（第３回）.xlsx", 1,
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {u8"𠮷野家の請求書.csv", 2, "text/csv"},
      {repeatedName(u8"長い名前の添付ファイル（第３版）", 200, ".docx"), 3,
       "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {u8"写真 \"1\".JPG", 57, "image/jpeg"},
      {"data.bin", 58, "application/octet-stream"},
      {repeatedName(u8"𠮷野家の請求書", 200, ".zip"), 3 * 1024 * 1024 + 5, "application/zip"},
  };
  std::vector<MemoryAttachment> files;
  // Each file gets c.size bytes from patternBytes, with a second argument that varies with the
  // size; case sizes run from an empty file to 3 MiB + 5.
  for (const auto& c : cases) files.emplace_back(c.name, patternBytes(c.size, c.size + 7));
  std::vector<SmtpAttachment*> attached;
  // Pointers are taken only after every emplace_back, because a later emplace_back could
  // reallocate files and leave earlier pointers dangling.
  for (MemoryAttachment& file : files) attached.push_back(&file);
  const std::string body = "添付ファイルを送ります。\r\n.\r\n以上";
  int before = messageCount();
  uint64_t size = 0;
  ASSERT_EQ(send("山田 太郎", "receiver@example.org", "資料送付", body, "", "", attached, &size),
            0);

  std::string headers, text;
  decoded(before + 1, headers, text);
  EXPECT_NE(headers.find("Subject: 資料送付\n"), std::string::npos) << headers;
  EXPECT_EQ(text, body + "\r\n\r\n");

  std::string message;
  ASSERT_TRUE(testfiles::readFile(messagePath(before + 1, "eml"), message));
  // The size the client reports must equal the byte count of the raw message the server stored.
  EXPECT_EQ(size, message.size());

  std::string listing;
  ASSERT_TRUE(testfiles::readFile(messagePath(before + 1, "files"), listing));
  std::istringstream lines(listing);
  // The listing gives, per attachment in order, the filename name, the Content-Type name, the
  // media type and the decoded size, the names in hex so that >> reads each as one token.
  for (size_t i = 0; i < files.size(); ++i) {
    std::string fileName, typeName, type;
    size_t decodedSize = 0;
    ASSERT_TRUE(lines >> fileName >> typeName >> type >> decodedSize) << i;
    EXPECT_EQ(fileName, testfiles::toHex(files[i].name)) << i;
    EXPECT_EQ(typeName, testfiles::toHex(files[i].name)) << i;
    EXPECT_EQ(type, cases[i].type) << i;
    EXPECT_EQ(decodedSize, files[i].bytes.size()) << i;
    std::string bytes;
    ASSERT_TRUE(testfiles::readFile(
        messagePath(before + 1, ("file-" + std::to_string(i + 1)).c_str()), bytes));
    // EXPECT_TRUE instead of EXPECT_EQ keeps a failure from printing megabytes of file bytes.
    EXPECT_TRUE(bytes == files[i].bytes) << i;
  }
  std::string extra;
  // No extra entry may follow the last attachment.
  EXPECT_FALSE(lines >> extra);
}

// aiosmtpd takes at most 32 MiB (its EHLO says SIZE 33554432): a larger
// message fails before MAIL FROM, without reading the file.
TEST_F(SmtpDeliveryTest, LargerThanTheServerTakesFailsBeforeSending) {
  MemoryAttachment file("huge.zip", "");
  // The attachment holds no bytes but claims 40 MiB, so only the claimed size can make the message
  // too large.
  file.claimed = 40ull * 1024 * 1024;
  int before = messageCount();
  uint64_t size = 0;
  EXPECT_EQ(send("", "receiver@example.org", "huge", "x", "", "", {&file}, &size), 23);
  // Base64 alone makes 41,943,040 bytes into more than 55,924,053, well over the 33,554,432 the
  // server takes.
  EXPECT_GT(size, 40ull * 1024 * 1024 * 4 / 3);
  // reads stays 0: the size check happens on the claimed size before any content is read.
  EXPECT_EQ(file.reads, 0);
  EXPECT_EQ(messageCount(), before);
}

// A file that cannot be read as its size said leaves the server nothing:
// the next mail is the only one it keeps.
TEST_F(SmtpDeliveryTest, UnreadableFileLeavesTheServerNothing) {
  const struct {
    const char* name;
    size_t holds;
    uint64_t claims;
    // failAt is the offset where a read fails; the second case's -1 leaves only the gap between
    // the 200,000 bytes held and the 300,000 claimed.
    long long failAt;
  } cases[] = {
      {"read error after 100 KB", 300000, 300000, 100000},
      {"file shrank", 200000, 300000, -1},
  };
  int before = messageCount();
  for (const auto& c : cases) {
    MemoryAttachment file("broken.pdf", patternBytes(c.holds));
    file.claimed = c.claims;
    file.failAt = c.failAt;
    // Both failures throw 24.
    EXPECT_EQ(send("", "receiver@example.org", "broken", "x", "", "", {&file}), 24) << c.name;
  }
  // The clean mail that follows must be the only new message, so neither broken send left a
  // partial one on the server.
  ASSERT_EQ(send("", "receiver@example.org", "after", "x"), 0);
  EXPECT_EQ(messageCount(), before + 1);
  std::string headers, text;
  decoded(before + 1, headers, text);
  EXPECT_NE(headers.find("Subject: after\n"), std::string::npos) << headers;
}

}  // namespace
