// Mails through QorSmtpSocket to a real SMTP server (scripts/smtpd.py, Python's
// aiosmtpd), decoded back by Python's email package.
#include "QorSmtpSocket.h"
#include "brannet.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

bool hasHighBit(const std::string& text) {
  for (unsigned char c : text)
    if (c & 0x80) return true;
  return false;
}

std::string toJis(const std::string& sjis) {
  std::vector<unsigned char> out(4 * sjis.size() + 1);
  qornkf_sjis2jis(reinterpret_cast<const unsigned char*>(sjis.c_str()), out.data());
  return reinterpret_cast<const char*>(out.data());
}

// The sender's name and the subject, as the program prepares them.
std::string headerWord(const std::string& sjis) {
  if (!hasHighBit(sjis)) return sjis;
  std::string jis = toJis(sjis);
  std::vector<char> out(4 * ((jis.size() + 2) / 3) + 19);
  qorsmtp_base64_encode(jis.c_str(), out.data());
  return out.data();
}

class SmtpDeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* port = std::getenv("ZENDRIK_SMTPD_PORT");
    directory = testfiles::fromEnvironment("ZENDRIK_SMTPD_DIR");
    ASSERT_TRUE(port != nullptr && !directory.empty()) << "run through ctest";
    serverPort = std::atoi(port);
  }

  std::string messagePath(int number, const char* extension) const {
    return testfiles::messagePath(directory, number, extension);
  }

  int messageCount() const { return testfiles::messageCount(directory); }

  // Sends one mail; returns the thrown code, 0 on success.
  int send(const std::string& name, const std::string& to, const std::string& subject,
           const std::string& body) {
    std::string fromName = headerWord(name);
    std::string encodedSubject = headerWord(subject);
    std::string jisBody = hasHighBit(body) ? toJis(body) : body;
    QorSmtpSocket client("127.0.0.1", serverPort);
    client.setMailer("Zendrik ver.1.03");
    client.open();
    client.setTimeout(10000);
    int code = 0;
    try {
      client.sendMail(fromName.c_str(), "sender@example.com", to.c_str(), encodedSubject.c_str(),
                      jisBody.c_str(), "", "");
    } catch (int thrown) {
      code = thrown;
    }
    client.setTimeout(1000);
    client.quit();
    return code;
  }

  // The decoded message as the server wrote it (Shift_JIS): the header
  // lines up to the empty line, then the body.
  void decoded(int number, std::string& headers, std::string& body) {
    std::string text;
    ASSERT_TRUE(testfiles::readFile(messagePath(number, "txt"), text)) << number;
    size_t split = text.find("\n\n");
    ASSERT_NE(split, std::string::npos);
    headers = text.substr(0, split + 1);
    body = text.substr(split + 2);
  }

  std::string directory;
  int serverPort = 0;
};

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
  EXPECT_EQ(envelope, "MAIL FROM: sender@example.com\nRCPT TO: receiver@example.org\n");
}

// The server refuses lines over 1000 octets; a long line must arrive whole,
// only broken into lines.
TEST_F(SmtpDeliveryTest, LongJapaneseLineArrivesWhole) {
  std::string longLine;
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
  while ((crlf = text.find("\r\n", from)) != std::string::npos) {
    std::string line = text.substr(from, crlf - from);
    joined += line;
    if (line == "始め" || line == "終わり" || line.empty()) joined += "\r\n";
    ++lines;
    from = crlf + 2;
  }
  EXPECT_GT(lines, 5u);
  EXPECT_EQ(joined, "始め\r\n" + longLine + "終わり\r\n\r\n");
}

TEST_F(SmtpDeliveryTest, RefusedRecipientThrows13) {
  int before = messageCount();
  EXPECT_EQ(send("", "refused@example.net", "x", "x"), 13);
  EXPECT_EQ(messageCount(), before);
}

// Receivers expect an origination date and a message identifier: Python's
// email reads the Date back within a minute of the send, and two mails carry
// two Message-IDs.
TEST_F(SmtpDeliveryTest, DateAndMessageIdReadBackByPython) {
  int before = messageCount();
  std::time_t sentAt = std::time(nullptr);
  ASSERT_EQ(send("", "receiver@example.org", "first", "one"), 0);
  ASSERT_EQ(send("", "receiver@example.org", "second", "two"), 0);

  std::string ids[2];
  for (int i = 0; i < 2; ++i) {
    std::string stamp;
    ASSERT_TRUE(testfiles::readFile(messagePath(before + 1 + i, "stamp"), stamp));
    long long date = 0, receivedAt = 0;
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
  EXPECT_NE(ids[0], ids[1]);
}

}  // namespace
