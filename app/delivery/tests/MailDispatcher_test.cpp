#include "delivery/MailDispatcher.h"
#include "delivery/NetworkSmtpClientFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "delivery/MailContent.h"
#include "delivery/NetworkSmtpClientFactory.h"
#include "delivery/SmtpClientFactory.h"
#include "platform/ActivityLog.h"
#include "platform/CancelFlag.h"
#include "settings/MailSetting.h"
#include "settings/SettingsStore.h"
#include "testing/ManualClock.h"
#include "testing/MemoryCredentialStore.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"
#include "testing/TestThread.h"
#include "QorSecureSmtpSocket.h"
#include "QorSmtpSocket.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
#endif

namespace {

// Ports of dispatch_peers.py, started by the test's fixture.
const int kDeliveringPort = 25200;    // aiosmtpd
const int kRefusingGreeting = 25201;  // 554 greeting
const int kRefusingEhlo = 25202;
const int kRefusingData = 25203;
const int kSilentPort = 25204;
const int kAuthPort = 25205;      // aiosmtpd that wants AUTH as zendrik / p4ss-w0rd
const int kDropAfterDot = 25206;  // takes the message, then closes without a reply
const int kBusyGreeting = 25207;  // 421 greeting
const int kAuthLater = 25208;     // 454 to AUTH
const int kAuthRefused = 25209;   // 535 to AUTH
// Connections that go under a step: reset (RST) before the greeting, when
// EHLO arrives, or right behind the reply to EHLO, MAIL, RCPT or DATA; or
// no more reading after DATA's 354.
const int kResetAtOnce = 25210;
const int kResetAtEhlo = 25211;
const int kResetAfterEhlo = 25212;
const int kResetAfterMail = 25213;
const int kResetAfterRcpt = 25214;
const int kResetAfterData = 25215;
const int kStallAfterData = 25216;
const int kSizeLimited = 25217;  // aiosmtpd with SIZE 100000
const int kNobodyListens = 25299;

const char kReasonLine[] = "send mail timer: 2005/06/01 09:30: i=3,j=0";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string mailDirectory() {
  const char* build = std::getenv("ZENDRIK_BUILD");
  return std::string(build ? build : ".") + "/dispatch-mail/";
}

// Fields of a delivered mail as the peer's email package decoded them.
struct Received {
  std::string fromName, fromAddress, to, cc, subject, mailer, body;
};

bool readReceived(const std::string& rcpt, Received& out) {
  const std::string all = readFile(mailDirectory() + rcpt + ".decoded");
  std::vector<std::string> fields;
  size_t pos = 0;
  for (size_t end; (end = all.find('\0', pos)) != std::string::npos; pos = end + 1)
    fields.push_back(all.substr(pos, end - pos));
  if (fields.size() != 7) return false;
  out = {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]};
  return true;
}

void forgetMail(const std::string& rcpt) {
  std::remove((mailDirectory() + rcpt + ".decoded").c_str());
  std::remove((mailDirectory() + rcpt + ".eml").c_str());
  std::remove((mailDirectory() + rcpt + ".files").c_str());
}

// A file attached to a delivered mail, as the peer's email package read it.
struct ReceivedFile {
  std::string name;  // UTF-8
  std::string type;
  std::string bytes;
};

std::vector<ReceivedFile> receivedFiles(const std::string& rcpt) {
  const std::string all = readFile(mailDirectory() + rcpt + ".files");
  std::vector<ReceivedFile> files;
  size_t pos = 0;
  while (pos < all.size()) {
    ReceivedFile file;
    const size_t nameEnd = all.find('\0', pos);
    const size_t typeEnd = all.find('\0', nameEnd + 1);
    const size_t lengthEnd = all.find('\0', typeEnd + 1);
    if (lengthEnd == std::string::npos) break;
    file.name = all.substr(pos, nameEnd - pos);
    file.type = all.substr(nameEnd + 1, typeEnd - nameEnd - 1);
    const size_t length = std::stoul(all.substr(typeEnd + 1, lengthEnd - typeEnd - 1));
    file.bytes = all.substr(lengthEnd + 1, length);
    files.push_back(file);
    pos = lengthEnd + 1 + length;
  }
  return files;
}

std::vector<uint8_t> bytesOf(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Bytes of every value, in an order no two files share.
std::string pattern(size_t size, unsigned seed) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i)
    out[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
  return out;
}

class MailDispatcherTest : public ::testing::Test {
 protected:
  static constexpr const char* kLogPath = "MailDispatcher_test.log";

  MailDispatcherTest()
      : log(clock), store(files, boxes, log), dispatcher(sockets, credentials, files) {}

  void SetUp() override {
    store.applyProfileDefaults();
    std::strcpy(store.profile().smtpServer, "127.0.0.1");
    store.profile().smtpPort = kDeliveringPort;
    std::strcpy(store.profile().mailAddress, "sender@example.com");
    std::strcpy(store.profile().userName, "Sender");
    std::strcpy(setting.subject, "Report");
    setting.body = std::string("Hello.\r\n");
    setting.to = std::string("ok@example.com");
    setting.cc = std::string();
    clock.set({2005, 6, 3, 1, 9, 30, 0, 0});
    openFreshLog();
  }

  void TearDown() override {
    closeTheLog();
    std::remove(kLogPath);
  }

  void openFreshLog() {
    closeTheLog();
    std::remove(kLogPath);
    ASSERT_TRUE(log.open(kLogPath));
  }

  void closeTheLog() { log.close(); }

  std::vector<std::string> logMessages() {
    const std::string all = readFile(kLogPath);
    std::vector<std::string> lines;
    size_t pos = 0;
    for (size_t end; (end = all.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
      const std::string line = all.substr(pos, end - pos);
      EXPECT_EQ("2005/06/01 09:30:00 ", line.substr(0, 20));
      lines.push_back(line.substr(20));
    }
    EXPECT_EQ(all.size(), pos) << "log ends inside a line";
    return lines;
  }

  ManualClock clock;
  ActivityLog log;
  MemoryFileSystem files;
  ScriptedMessageBoxes boxes;
  SettingsStore store;
  NetworkSmtpClientFactory sockets;
  MemoryCredentialStore credentials;
  MailDispatcher dispatcher;
  MailSetting setting;
};

struct FailureCase {
  const char* name;
  const char* host;
  int port;
  const char* sender;
  const char* to;
  const char* failureLine;  // the level 1 line between reason and summary
};

const FailureCase kFailures[] = {
    {"host not found", "zendrik-no-such-host.invalid", kDeliveringPort, "sender@example.com",
     "ok@example.com", "socket open failed [2: ホストがみつかりません]"},
    {"nothing listening", "127.0.0.1", kNobodyListens, "sender@example.com", "ok@example.com",
     "socket open failed [4: ホストに接続できませんでした]"},
    {"greeting 554", "127.0.0.1", kRefusingGreeting, "sender@example.com", "ok@example.com",
     "send message failed [5: サーバーに接続を拒否されました]"},
    {"EHLO refused", "127.0.0.1", kRefusingEhlo, "sender@example.com", "ok@example.com",
     "send message failed [11: 予期しないエラーが発生しました]"},
    {"sender refused", "127.0.0.1", kDeliveringPort, "refused-sender@example.com", "ok@example.com",
     "send message failed [12: あなたのメールアドレスが正しくありません]"},
    {"recipient refused", "127.0.0.1", kDeliveringPort, "sender@example.com",
     "refused-rcpt@example.com",
     "send message failed [13: 送信先のメールアドレスが正しくありません]"},
    {"DATA refused", "127.0.0.1", kRefusingData, "sender@example.com", "ok@example.com",
     "send message failed [14: 予期しないエラーが発生しました]"},
    {"message refused", "127.0.0.1", kDeliveringPort, "sender@example.com",
     "refused-message@example.com", "send message failed [15: 予期しないエラーが発生しました]"},
    // The end of the message went out and no reply came: the server may
    // have the mail.
    {"dropped after the final dot", "127.0.0.1", kDropAfterDot, "sender@example.com",
     "ok@example.com", "send message failed [15: 送信されたか不明です]"},
    // The greeting never comes: the receive times out and the greeting step fails.
    {"silent server", "127.0.0.1", kSilentPort, "sender@example.com", "ok@example.com",
     "send message failed [5: サーバーに接続を拒否されました]"},
    // The step's code stays, but nothing was refused.
    {"reset before the greeting", "127.0.0.1", kResetAtOnce, "sender@example.com", "ok@example.com",
     "send message failed [5: サーバーとの接続が切れました]"},
    {"reset after EHLO", "127.0.0.1", kResetAfterEhlo, "sender@example.com", "ok@example.com",
     "send message failed [12: サーバーとの接続が切れました]"},
};

// Configured level, or -2 for "log handle invalid".
const int kLevels[] = {0, 1, 2, 9, -2};
const int kInvalidHandle = -2;

std::vector<std::string> expectedLines(int level, const char* failureLine) {
  std::vector<std::string> lines;
  if (level >= 1) lines.push_back(kReasonLine);
  if (level >= 1 && failureLine) lines.push_back(failureLine);
  if (level >= 2) lines.push_back(failureLine ? "send mail failed" : "send mail success");
  return lines;
}

TEST_F(MailDispatcherTest, FailuresAreLoggedWithTheirReasonAtEachLevel) {
  dispatcher.setTimeouts(400, 200);
  // Static: the fixture's dispatcher keeps the address past this scope.
  static int endsOfMessage;
  endsOfMessage = 0;
  dispatcher.setBeforeEndOfMessage([](void* count) { ++*static_cast<int*>(count); },
                                   &endsOfMessage);
  for (const FailureCase& c : kFailures) {
    for (int level : kLevels) {
      SCOPED_TRACE(testing::Message() << c.name << ", level " << level);
      openFreshLog();
      std::strcpy(store.profile().smtpServer, c.host);
      store.profile().smtpPort = c.port;
      std::strcpy(store.profile().mailAddress, c.sender);
      setting.to = std::string(c.to);
      if (level == kInvalidHandle) closeTheLog();

      EXPECT_EQ(1, dispatcher.sendSetting(setting, store.profile(), log,
                                          level == kInvalidHandle ? 9 : level, kReasonLine));

      EXPECT_EQ(expectedLines(level, c.failureLine), logMessages());
      // The reason is kept for the caller whatever the level let through.
      const std::string line = c.failureLine;
      const size_t from = line.find(": ") + 2;
      EXPECT_EQ(line.substr(from, line.size() - 1 - from), dispatcher.lastFailureReason());
      // Only a mail whose end went out unanswered is unknown; the hook runs
      // before every final dot, refused or not.
      const bool dotSent = c.port == kDropAfterDot || std::strstr(c.to, "refused-message");
      EXPECT_EQ(c.port == kDropAfterDot, dispatcher.lastAttemptUnknown());
      EXPECT_EQ(dotSent ? 1 : 0, endsOfMessage);
      endsOfMessage = 0;
    }
  }
}

void sleepMilliseconds(int milliseconds) {
#ifdef _WIN32
  Sleep(milliseconds);
#else
  usleep(static_cast<useconds_t>(milliseconds) * 1000);
#endif
}

// A flag raised while the greeting is awaited (another thread, as the window
// raises it) ends the attempt long before its 30-second time-out, logged
// with the flag's reason and code 20; one raised before the attempt stops it
// before the connection. The cut is not the server's fault: the reason kept
// for the caller is the flag's.
TEST_F(MailDispatcherTest, RaisedCancelFlagCutsTheAttemptShortWithItsReason) {
  std::strcpy(store.profile().smtpServer, "127.0.0.1");
  store.profile().smtpPort = kSilentPort;
  {
    CancelFlag flag;
    dispatcher.setCancelFlag(&flag);
    TestThread window([&flag] {
      sleepMilliseconds(300);
      flag.raise(CancelFlag::Suspend);
    });
    EXPECT_EQ(1, dispatcher.sendSetting(setting, store.profile(), log, 2, kReasonLine));
    EXPECT_TRUE(flag.raised()) << "ended before the flag: not by the cut";
  }
  EXPECT_EQ((std::vector<std::string>{kReasonLine,
                                      "send message failed [20: スリープのため送信を中断しました]",
                                      "send mail failed"}),
            logMessages());
  EXPECT_EQ("スリープのため送信を中断しました", dispatcher.lastFailureReason());

  openFreshLog();
  CancelFlag before;
  before.raise(CancelFlag::Exit);
  dispatcher.setCancelFlag(&before);
  EXPECT_EQ(1, dispatcher.sendSetting(setting, store.profile(), log, 2, kReasonLine));
  dispatcher.setCancelFlag(nullptr);
  EXPECT_EQ((std::vector<std::string>{kReasonLine,
                                      "socket open failed [20: 終了のため送信を中断しました]",
                                      "send mail failed"}),
            logMessages());

  // Raised just before the final dot (the journal could not record that it
  // goes): the connection is dropped without it, and the server has nothing.
  openFreshLog();
  const std::string rcpt = "held-back@example.com";
  forgetMail(rcpt);
  setting.to = rcpt;
  store.profile().smtpPort = kDeliveringPort;
  static CancelFlag atTheDot;
  dispatcher.setCancelFlag(&atTheDot);
  dispatcher.setBeforeEndOfMessage(
      [](void* flag) { static_cast<CancelFlag*>(flag)->raise(CancelFlag::Journal); }, &atTheDot);
  EXPECT_EQ(1, dispatcher.sendSetting(setting, store.profile(), log, 2, kReasonLine));
  dispatcher.setBeforeEndOfMessage(nullptr, nullptr);
  dispatcher.setCancelFlag(nullptr);
  EXPECT_FALSE(dispatcher.lastAttemptUnknown());
  EXPECT_EQ(
      (std::vector<std::string>{
          kReasonLine, "send message failed [20: 送信の記録を書き込めないため送信を中断しました]",
          "send mail failed"}),
      logMessages());
  sleepMilliseconds(500);  // the peer would have written it by now
  Received mail;
  EXPECT_FALSE(readReceived(rcpt, mail));
}

TEST_F(MailDispatcherTest, SuccessIsLoggedAtEachLevelAndAlwaysSent) {
  for (int level : kLevels) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    openFreshLog();
    const std::string rcpt = "ok-level" + std::to_string(level + 2) + "@example.com";
    forgetMail(rcpt);
    setting.to = rcpt;
    if (level == kInvalidHandle) closeTheLog();
    // A failure before: its reason must not outlive the next success.
    EXPECT_EQ(1, dispatcher.dispatchMail(setting, "127.0.0.1", kNobodyListens, "", "a@example.com",
                                         log, -1));
    EXPECT_EQ("ホストに接続できませんでした", dispatcher.lastFailureReason());

    EXPECT_EQ(0, dispatcher.sendSetting(setting, store.profile(), log,
                                        level == kInvalidHandle ? 9 : level, kReasonLine));

    EXPECT_EQ("", dispatcher.lastFailureReason());
    EXPECT_EQ(expectedLines(level, nullptr), logMessages());
    Received mail;
    ASSERT_TRUE(readReceived(rcpt, mail));
    EXPECT_EQ("Report", mail.subject);
    EXPECT_EQ("Zendrik ver.1.03", mail.mailer);
  }
}

// Japanese texts arrive as they were written, half-width katakana as their
// full-width forms (ISO-2022-JP cannot carry the half-width set).
TEST_F(MailDispatcherTest, JapaneseTextsArriveIntact) {
  const std::string rcpt = "japanese@example.com";
  forgetMail(rcpt);
  std::strcpy(store.profile().userName, "ｻﾞｲﾀｸ送信者");
  std::strcpy(setting.subject, "週報ﾃﾞｰﾀ 第3回 ﾊﾟｽ");
  setting.body = std::string(
      "お疲れさまです。\r\nﾊﾝｶｸｶﾅの行 ｶﾞｷﾞｸﾞ ﾊﾟﾋﾟﾌﾟ ｳﾞ\r\n.dot line\r\nASCII line\r\n表示・漢字");
  setting.to = rcpt;
  setting.cc = std::string("japanese-cc@example.com");

  ASSERT_EQ(0, dispatcher.sendSetting(setting, store.profile(), log, 9, kReasonLine));

  Received mail;
  ASSERT_TRUE(readReceived(rcpt, mail));
  EXPECT_EQ("ザイタク送信者", mail.fromName);
  EXPECT_EQ("sender@example.com", mail.fromAddress);
  EXPECT_EQ(rcpt, mail.to);
  EXPECT_EQ("japanese-cc@example.com", mail.cc);
  EXPECT_EQ("週報データ 第3回 パス", mail.subject);
  // The client ends every message with an empty line.
  EXPECT_EQ(std::string("お疲れさまです。\r\nハンカクカナの行 ガギグ パピプ ヴ\r\n.dot line\r\n"
                        "ASCII line\r\n表示・漢字\r\n\r\n"),
            mail.body);

  const std::string raw = readFile(mailDirectory() + rcpt + ".eml");
  EXPECT_NE(std::string::npos, raw.find("Subject: =?ISO-2022-JP?B?")) << raw;
  for (unsigned char c : raw) ASSERT_LT(c, 0x80) << "8-bit byte in the mail";
}

TEST_F(MailDispatcherTest, EmptyDisplayNameAndAsciiSubjectGoOutPlain) {
  const std::string rcpt = "plain@example.com";
  forgetMail(rcpt);
  store.profile().userName[0] = '\0';
  std::strcpy(setting.subject, "Plain subject");
  setting.to = rcpt;

  ASSERT_EQ(0, dispatcher.sendSetting(setting, store.profile(), log, 0, kReasonLine));

  const std::string raw = readFile(mailDirectory() + rcpt + ".eml");
  EXPECT_NE(std::string::npos, raw.find("From: <sender@example.com>\r\n")) << raw;
  EXPECT_NE(std::string::npos, raw.find("Subject: Plain subject\r\n")) << raw;
}

// The worker hands over the subject, body and files with their dates filled
// in: those go, not the setting's own, also a subject longer than the
// record's field.
TEST_F(MailDispatcherTest, FilledInContentGoesInPlaceOfTheSettingsOwn) {
  const std::string rcpt = "content@example.com";
  forgetMail(rcpt);
  setting.to = rcpt;
  MailContent content;
  content.subject = "【日報】2026年12月14日（月） 開発チーム 進捗と来週の予定について";
  ASSERT_GT(content.subject.size(), sizeof setting.subject);
  content.body = "12/14 の報告です。\r\n";
  dispatcher.setContent(&content);
  ASSERT_EQ(0, dispatcher.sendSetting(setting, store.profile(), log, 0, kReasonLine));
  dispatcher.setContent(nullptr);
  Received mail;
  ASSERT_TRUE(readReceived(rcpt, mail));
  EXPECT_EQ(content.subject, mail.subject);
  // The client ends every message with an empty line.
  EXPECT_EQ("12/14 の報告です。\r\n\r\n\r\n", mail.body);

  forgetMail(rcpt);
  ASSERT_EQ(0, dispatcher.sendSetting(setting, store.profile(), log, 0, kReasonLine));
  ASSERT_TRUE(readReceived(rcpt, mail));
  EXPECT_EQ("Report", mail.subject);
}

// Each address of To, Cc and Bcc gets the mail; Bcc is in no header.
TEST_F(MailDispatcherTest, EveryAddressGetsTheMailAndBccStaysHidden) {
  const std::vector<std::string> everyone = {"to1@example.com", "to2@example.com",
                                             "cc1@example.com", "hidden1@example.com",
                                             "hidden2@example.com"};
  for (const std::string& rcpt : everyone) forgetMail(rcpt);
  setting.to = std::string("to1@example.com; to2@example.com");
  setting.cc = std::string("cc1@example.com");
  setting.extraText = std::string("hidden1@example.com,hidden2@example.com");
  ASSERT_EQ(0, dispatcher.sendSetting(setting, store.profile(), log, 0, kReasonLine));
  for (const std::string& rcpt : everyone) {
    Received mail;
    ASSERT_TRUE(readReceived(rcpt, mail)) << rcpt;
    EXPECT_EQ("to1@example.com, to2@example.com", mail.to) << rcpt;
    EXPECT_EQ("cc1@example.com", mail.cc) << rcpt;
    EXPECT_EQ(std::string::npos, readFile(mailDirectory() + rcpt + ".eml").find("hidden")) << rcpt;
  }
}

// Each file is read when the mail goes: a file changed between two sends
// goes as it is at the second.
TEST_F(MailDispatcherTest, AttachedFilesGoAsTheyAreWhenTheMailGoes) {
  const std::string rcpt = "files@example.com";
  setting.to = rcpt;
  // 週報 in UTF-8, as the paths are kept.
  const std::string report = "C:\\reports\\\xE9\x80\xB1\xE5\xA0\xB1.xlsx";
  const std::string data = "C:\\reports\\data.bin";
  setting.attachments = {report, data};
  for (unsigned round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    forgetMail(rcpt);
    files.files[report] = bytesOf(pattern(1000 * round + 1, round));
    files.files[data] = bytesOf(pattern(300000 + round, round + 5));
    ASSERT_EQ(0, dispatcher.sendSetting(setting, store.profile(), log, 0, kReasonLine));
    const std::vector<ReceivedFile> got = receivedFiles(rcpt);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ("\xE9\x80\xB1\xE5\xA0\xB1.xlsx", got[0].name);
    EXPECT_EQ("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", got[0].type);
    EXPECT_EQ(pattern(1000 * round + 1, round), got[0].bytes);
    EXPECT_EQ("data.bin", got[1].name);
    EXPECT_EQ("application/octet-stream", got[1].type);
    EXPECT_EQ(pattern(300000 + round, round + 5), got[1].bytes);
    Received mail;
    ASSERT_TRUE(readReceived(rcpt, mail));
    EXPECT_EQ("Hello.\r\n\r\n\r\n", mail.body) << "the text as a mail without files has it";
  }
}

// A file that cannot go fails the mail before anything is sent (nothing
// listens on the port: a connection would show in the log); a missing or
// unreadable one is passing, since a report is often written late; a mail
// too big is lasting. Told with the file's name in Shift_JIS.
TEST_F(MailDispatcherTest, FilesThatCannotGoFailTheMailBeforeItStarts) {
  const std::string report = "C:\\\xE9\x80\xB1\xE5\xA0\xB1.xlsx";
  const std::string big = "C:\\big.zip";
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> prepare;
    std::string failureLine;
    FailureClass::Kind kind;
  } cases[] = {
      {"missing", [](MemoryFileSystem&) {},
       "send message failed [24: 添付ファイルが見つかりません: 週報.xlsx]", FailureClass::Passing},
      {"held by another program",
       [&](MemoryFileSystem& fs) {
         fs.files[report] = bytesOf("x");
         fs.held.insert(report);
       },
       "send message failed [24: 添付ファイルを読み込めません: 週報.xlsx（held by another "
       "program）]",
       FailureClass::Passing},
      {"above 25 MB together",
       [&](MemoryFileSystem& fs) {
         fs.files[report] = std::vector<uint8_t>(1024 * 1024);
         fs.files[big] = std::vector<uint8_t>(MailDispatcher::AttachmentLimit - 1024 * 1024 + 1);
       },
       "send message failed [23: メールが大きすぎます（26 MB）]", FailureClass::Lasting},
  };
  store.profile().smtpPort = kNobodyListens;
  setting.attachments = {report, big};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    files.files.clear();
    files.held.clear();
    files.files[big] = bytesOf("zip");
    c.prepare(files);
    openFreshLog();
    EXPECT_EQ(1, dispatcher.sendSetting(setting, store.profile(), log, 2, kReasonLine));
    EXPECT_EQ(expectedLines(2, c.failureLine.c_str()), logMessages());
    EXPECT_EQ(c.kind, dispatcher.lastFailureKind());
    EXPECT_FALSE(dispatcher.lastAttemptUnknown());
    const std::string reason = c.failureLine.substr(c.failureLine.find(": ") + 2);
    EXPECT_EQ(reason.substr(0, reason.size() - 1), dispatcher.lastToldReason());
  }
  files.files.clear();
}

// What only shows once the mail is under way: a server whose SIZE is too
// small refuses before MAIL FROM (lasting); a file that breaks while it goes
// leaves the server without the mail (passing, no final dot).
TEST_F(MailDispatcherTest, FilesThatFailUnderWayLeaveTheServerWithoutTheMail) {
  const std::string path = "C:\\scan.pdf";
  setting.attachments = {path};
  const struct {
    const char* what;
    int port;
    size_t breaksAfter;
    const char* failureLine;
    FailureClass::Kind kind;
  } cases[] = {
      {"above the server's SIZE", kSizeLimited, SIZE_MAX,
       "send message failed [23: メールが大きすぎます（1 MB）]", FailureClass::Lasting},
      {"a read that fails", kDeliveringPort, 100000,
       "send message failed [24: 添付ファイルを読み込めません: scan.pdf]", FailureClass::Passing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string rcpt = std::string("underway-") + std::to_string(c.port) + "@example.com";
    forgetMail(rcpt);
    setting.to = rcpt;
    store.profile().smtpPort = c.port;
    files.files[path] = bytesOf(pattern(200000, 3));
    files.breaksAfter.clear();
    if (c.breaksAfter != SIZE_MAX) files.breaksAfter[path] = c.breaksAfter;
    openFreshLog();
    EXPECT_EQ(1, dispatcher.sendSetting(setting, store.profile(), log, 2, kReasonLine));
    EXPECT_EQ(expectedLines(2, c.failureLine), logMessages());
    EXPECT_EQ(c.kind, dispatcher.lastFailureKind());
    EXPECT_FALSE(dispatcher.lastAttemptUnknown());
    sleepMilliseconds(500);  // the peer would have written it by now
    Received mail;
    EXPECT_FALSE(readReceived(rcpt, mail));
  }
  files.breaksAfter.clear();
}

// A network layer that cannot start fails the attempt; the program goes on.
class NoNetwork : public SmtpClientFactory {
 public:
  std::unique_ptr<QorSmtpSocket> create(const char*, int) override {
    throw QorSocket::ERR_STARTUP;  // the enumeration type, as the socket library throws it
  }
  std::unique_ptr<QorSecureSmtpSocket> createSecure(const char*, int) override {
    throw QorSocket::ERR_STARTUP;
  }
};

TEST_F(MailDispatcherTest, NetworkThatCannotStartFailsTheAttempt) {
  NoNetwork network;
  MailDispatcher withoutNetwork(network, credentials, files);
  EXPECT_EQ(1, withoutNetwork.sendSetting(setting, store.profile(), log, 2, kReasonLine));
  EXPECT_EQ("予期しないエラーが発生しました", withoutNetwork.lastFailureReason());
  EXPECT_EQ((std::vector<std::string>{kReasonLine,
                                      "socket open failed [1: 予期しないエラーが発生しました]",
                                      "send mail failed"}),
            logMessages());
}

// Real clients, counted by kind.
class CountingClients : public SmtpClientFactory {
 public:
  std::unique_ptr<QorSmtpSocket> create(const char* host, int port) override {
    ++plain;
    return real.create(host, port);
  }
  std::unique_ptr<QorSecureSmtpSocket> createSecure(const char* host, int port) override {
    ++secure;
    return real.createSecure(host, port);
  }
  NetworkSmtpClientFactory real;
  int plain = 0;
  int secure = 0;
};

TEST_F(MailDispatcherTest, ProtectionAndLoginReachTheServerAndFailuresLogTheirReason) {
  const char kTarget[] = "Zendrik:SMTP:zendrik@127.0.0.1";
  struct Case {
    const char* name;
    int port;
    int security;
    int auth;
    const char* user;
    const char* storedTarget;  // null: no credential
    const char* storedPassword;
    const char* failureLine;  // null: delivered
    int plainClients, secureClients;
  };
  const Case cases[] = {
      {"as before", kDeliveringPort, 0, 0, "", nullptr, nullptr, nullptr, 1, 0},
      {"login", kAuthPort, 0, 1, "zendrik", kTarget, "p4ss-w0rd", nullptr, 0, 1},
      {"wrong password", kAuthPort, 0, 1, "zendrik", kTarget, "wrong",
       "send message failed [19: SMTP認証に失敗しました]", 0, 1},
      // Nothing to log in with: no connection is made at all.
      {"no credential", kAuthPort, 0, 1, "zendrik", nullptr, nullptr,
       "send message failed [19: SMTP認証に失敗しました]", 0, 0},
      {"credential of another server", kAuthPort, 0, 1, "zendrik", "Zendrik:SMTP:zendrik@localhost",
       "p4ss-w0rd", "send message failed [19: SMTP認証に失敗しました]", 0, 0},
      {"no login name", kAuthPort, 0, 1, "", "Zendrik:SMTP:@127.0.0.1", "p4ss-w0rd",
       "send message failed [19: SMTP認証に失敗しました]", 0, 0},
      // A stored name without the switch logs nothing in, so the server refuses the sender.
      {"login switched off", kAuthPort, 0, 0, "zendrik", kTarget, "p4ss-w0rd",
       "send message failed [12: あなたのメールアドレスが正しくありません]", 1, 0},
      // TLS from the first byte against a plain server; natively there is no TLS at all.
      {"TLS to a plain server", kDeliveringPort, 2, 0, "", nullptr, nullptr,
       "send message failed [16: TLSの接続に失敗しました]", 0, 1},
#ifdef _WIN32
      {"STARTTLS not offered", kDeliveringPort, 1, 0, "", nullptr, nullptr,
       "send message failed [18: STARTTLSが使えませんでした]", 0, 1},
#else
      {"STARTTLS without TLS", kDeliveringPort, 1, 0, "", nullptr, nullptr,
       "send message failed [16: TLSの接続に失敗しました]", 0, 1},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openFreshLog();
    CountingClients clients;
    MemoryCredentialStore stored;
    if (c.storedTarget) stored.credentials[c.storedTarget] = {c.user, c.storedPassword};
    MailDispatcher secured(clients, stored, files);
    secured.setTimeouts(3000, 500);
    store.profile().smtpPort = c.port;
    store.profile().smtpSecurity = c.security;
    store.profile().smtpAuth = c.auth;
    std::strcpy(store.profile().smtpUser, c.user);
    const std::string rcpt =
        std::string("protected-") + std::to_string(&c - cases) + "@example.com";
    forgetMail(rcpt);
    setting.to = rcpt;

    EXPECT_EQ(c.failureLine ? 1 : 0,
              secured.sendSetting(setting, store.profile(), log, 9, kReasonLine));

    EXPECT_EQ(expectedLines(9, c.failureLine), logMessages());
    // The reason the failure balloon shows is the logged one.
    const std::string line = c.failureLine ? c.failureLine : "";
    const size_t from = line.find(": ") + 2;
    EXPECT_EQ(c.failureLine ? line.substr(from, line.size() - 1 - from) : "",
              secured.lastFailureReason());
    Received mail;
    EXPECT_EQ(c.failureLine == nullptr, readReceived(rcpt, mail));
    EXPECT_EQ(c.plainClients, clients.plain);
    EXPECT_EQ(c.secureClients, clients.secure);
    EXPECT_EQ(std::string::npos, readFile(kLogPath).find("p4ss-w0rd"));
  }
}

// Whether a failure is worth another attempt, and what the user is told:
// a temporary refusal and a silent server in their own words, the log's
// lines as they were.
TEST_F(MailDispatcherTest, FailuresAreClassedForRetryAndToldInTheirOwnWords) {
  const char kTarget[] = "Zendrik:SMTP:zendrik@127.0.0.1";
  struct Case {
    const char* name;
    int port;
    const char* to;
    bool login;
    FailureClass::Kind kind;
    const char* told;
    const char* body = nullptr;  // null: the fixture's
  };
  const FailureClass::Kind passing = FailureClass::Passing, lasting = FailureClass::Lasting;
  const char kLost[] = "サーバーとの接続が切れました";
  // Far more than the buffers of both ends hold: the sends stall.
  std::string large;
  while (large.size() < 8u * 1024 * 1024) large += std::string(76, 'x') + "\r\n";
  const Case cases[] = {
      {"421 greeting", kBusyGreeting, "ok@example.com", false, passing,
       "サーバーが一時的に受け付けませんでした（421）"},
      {"554 greeting", kRefusingGreeting, "ok@example.com", false, lasting,
       "サーバーに接続を拒否されました"},
      {"451 to RCPT", kDeliveringPort, "later-rcpt@example.com", false, passing,
       "サーバーが一時的に受け付けませんでした（451）"},
      {"550 to RCPT", kDeliveringPort, "refused-rcpt@example.com", false, lasting,
       "送信先のメールアドレスが正しくありません"},
      {"451 to the dot", kDeliveringPort, "later-message@example.com", false, passing,
       "サーバーが一時的に受け付けませんでした（451）"},
      {"554 to the dot", kDeliveringPort, "refused-message@example.com", false, lasting,
       "予期しないエラーが発生しました"},
      {"drop after the dot", kDropAfterDot, "ok@example.com", false, FailureClass::Unknown,
       "送信されたか不明です"},
      {"silence", kSilentPort, "ok@example.com", false, passing, "サーバーが応答しませんでした"},
      {"nothing listening", kNobodyListens, "ok@example.com", false, passing,
       "ホストに接続できませんでした"},
      {"454 to AUTH", kAuthLater, "ok@example.com", true, passing,
       "サーバーが一時的に受け付けませんでした（454）"},
      {"535 to AUTH", kAuthRefused, "ok@example.com", true, lasting, "SMTP認証に失敗しました"},
      // No reply to the step, whichever came before: the connection went.
      {"reset before the greeting", kResetAtOnce, "ok@example.com", false, passing, kLost},
      {"reset at EHLO", kResetAtEhlo, "ok@example.com", false, passing, kLost},
      {"reset after EHLO", kResetAfterEhlo, "ok@example.com", false, passing, kLost},
      {"reset after MAIL", kResetAfterMail, "ok@example.com", false, passing, kLost},
      {"reset after RCPT", kResetAfterRcpt, "ok@example.com", false, passing, kLost},
      {"reset after 354", kResetAfterData, "ok@example.com", false, passing, kLost},
      {"stall after 354", kStallAfterData, "ok@example.com", false, passing, kLost, large.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openFreshLog();
    CountingClients clients;
    MemoryCredentialStore stored;
    stored.credentials[kTarget] = {"zendrik", "p4ss-w0rd"};
    MailDispatcher classed(clients, stored, files);
    classed.setTimeouts(400, 200);
    // Time for a reset behind the 354 to arrive before the dot goes out,
    // should every line of the message have gone out before it.
    classed.setBeforeEndOfMessage([](void*) { sleepMilliseconds(300); }, nullptr);
    std::strcpy(store.profile().smtpServer, "127.0.0.1");
    store.profile().smtpPort = c.port;
    store.profile().smtpAuth = c.login ? 1 : 0;
    std::strcpy(store.profile().smtpUser, "zendrik");
    setting.to = std::string(c.to);
    setting.body = std::string(c.body ? c.body : "Hello.\r\n");
    EXPECT_EQ(1, classed.sendSetting(setting, store.profile(), log, 9, kReasonLine));
    EXPECT_EQ(c.kind, classed.lastFailureKind());
    EXPECT_EQ(c.told, classed.lastToldReason());
  }
  // With no password there is nothing to try again with.
  openFreshLog();
  CountingClients clients;
  MemoryCredentialStore none;
  MailDispatcher noPassword(clients, none, files);
  store.profile().smtpPort = kAuthPort;
  store.profile().smtpAuth = 1;
  EXPECT_EQ(1, noPassword.sendSetting(setting, store.profile(), log, 9, kReasonLine));
  EXPECT_EQ(FailureClass::Lasting, noPassword.lastFailureKind());
}

// The decisions only Windows' TLS reaches, on the codes themselves, and
// what the user is told of them (null: as logged).
TEST(FailureClassTable, TlsCertificateAndSignIn) {
  const int lost = QorSocket::WIRE_LOST, silent = QorSocket::WIRE_SILENT;
  struct Case {
    int code, lastReply;
    bool endSent, tlsUp;
    FailureClass::Kind kind;
    int wire = 0;
    const char* told = nullptr;
  } cases[] = {
      {16, 220, false, false, FailureClass::Lasting},  // handshake refused
      {16, 250, false, true, FailureClass::Passing},   // broken after it was set up
      {16, 0, true, true, FailureClass::Passing},      // broken around the dot: not a reply
      {17, 0, false, false, FailureClass::Lasting},
      {18, 250, false, false, FailureClass::Lasting},  // STARTTLS not offered
      // STARTTLS refused for now.
      {18, 454, false, false, FailureClass::Passing, 0,
       "サーバーが一時的に受け付けませんでした（454）"},
      {18, 554, false, false, FailureClass::Lasting},
      {19, 250, false, true, FailureClass::Lasting},  // no mechanism we have
      {20, 0, false, false, FailureClass::Lasting},   // sign in again
      {21, 0, false, false, FailureClass::Passing},   // sign-in server unreachable
      {-1, 0, false, false, FailureClass::Lasting},
      {15, 0, true, false, FailureClass::Unknown},
      // The network under the handshake, or under STARTTLS's reply.
      {16, 0, false, false, FailureClass::Passing, lost, "サーバーとの接続が切れました"},
      {16, 0, false, false, FailureClass::Passing, silent, "サーバーが応答しませんでした"},
      {18, 0, false, false, FailureClass::Passing, lost, "サーバーとの接続が切れました"},
      // A record of ours that did not get out whole: TLS broken.
      {16, 0, false, true, FailureClass::Passing, lost, "サーバーとの接続が切れました"},
      {16, 0, true, true, FailureClass::Passing, lost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.lastReply << " " << c.wire);
    EXPECT_EQ(c.kind, FailureClass::classify(c.code, c.lastReply, c.endSent, c.tlsUp, c.wire));
    EXPECT_EQ(c.told ? c.told : "logged",
              FailureClass::toldReason(c.code, c.lastReply, c.endSent, c.wire, "logged"));
  }
}

#ifdef _WIN32
// Against a TLS server of the secure delivery test, whose CA the machine
// trusts: a certificate whose revocation server cannot be reached is a soft
// fail, noted at level 5. (That test sees a revoked one fail: Wine applies
// a CRL only the first time it fetches it.)
TEST_F(MailDispatcherTest, RevocationLeftUncheckedIsLoggedAtLevelFive) {
  const char* directory = std::getenv("ZENDRIK_TLS_DIR");
  ASSERT_NE(directory, nullptr) << "run through ctest";
  const std::string der = readFile(std::string(directory) + "/certs/ca.der");
  ASSERT_FALSE(der.empty());
  HCERTSTORE root =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(CertAddEncodedCertificateToStore(
      root, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
      static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr));
  CertCloseStore(root, 0);

  const char kUnchecked[] =
      "server certificate revocation not checked: revocation server unreachable";
  const struct {
    const char* server;
    int level;
    int result;
    std::vector<std::string> lines;
  } cases[] = {
      {"ZENDRIK_TLS_PORT_CRLOFFLINE", 5, 0, {kReasonLine, kUnchecked, "send mail success"}},
      {"ZENDRIK_TLS_PORT_CRLOFFLINE", 4, 0, {kReasonLine, "send mail success"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.server << ", level " << c.level);
    openFreshLog();
    const char* port = std::getenv(c.server);
    ASSERT_NE(port, nullptr);
    std::strcpy(store.profile().smtpServer, "localhost");
    store.profile().smtpPort = std::atoi(port);
    store.profile().smtpSecurity = 2;
    dispatcher.setTimeouts(5000, 500);
    EXPECT_EQ(c.result,
              dispatcher.sendSetting(setting, store.profile(), log, c.level, kReasonLine));
    EXPECT_EQ(c.lines, logMessages());
  }
}
#endif

TEST(MailDispatcherText, ReasonsOfTheSecureDialogue) {
  EXPECT_STREQ("TLSの接続に失敗しました", MailDispatcher::sendReason(16));
  EXPECT_STREQ("サーバー証明書を確認できませんでした", MailDispatcher::sendReason(17));
  EXPECT_STREQ("STARTTLSが使えませんでした", MailDispatcher::sendReason(18));
  EXPECT_STREQ("SMTP認証に失敗しました", MailDispatcher::sendReason(19));
  EXPECT_STREQ("再サインインが必要です", MailDispatcher::sendReason(20));
  EXPECT_STREQ("サインインサーバーに接続できませんでした", MailDispatcher::sendReason(21));
  EXPECT_STREQ("メールが大きすぎます", MailDispatcher::sendReason(23));
  EXPECT_STREQ("添付ファイルを読み込めません", MailDispatcher::sendReason(24));
  EXPECT_STREQ("予期しないエラーが発生しました", MailDispatcher::sendReason(25));
  EXPECT_STREQ("予期しないエラーが発生しました", MailDispatcher::connectReason(16));
}

TEST(CredentialStoreName, TargetIsPrefixUserAtServer) {
  EXPECT_EQ("Zendrik:SMTP:taro@example.jp@smtp.example.jp",
            CredentialStore::targetName("taro@example.jp", "smtp.example.jp"));
  EXPECT_EQ("Zendrik:SMTP:@", CredentialStore::targetName("", ""));
  std::string secret = "p4ss-w0rd";
  CredentialStore::wipe(secret);
  EXPECT_TRUE(secret.empty());
}

TEST(MailDispatcherText, HeaderWordsAndBody) {
  struct Case {
    const char* input;
    const char* headerWord;
    const char* body;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Weekly report\r\n", "Weekly report\r\n", "Weekly report\r\n"},
      // ESC $ B 0x24 0x22 ESC ( B
      {"あ", "=?ISO-2022-JP?B?GyRCJCIbKEI=?=", "\x1b$B$\"\x1b(B"},
      {"ｱ", "=?ISO-2022-JP?B?GyRCJSIbKEI=?=", "\x1b$B%\"\x1b(B"},
      {"a あ\r\nb", "=?ISO-2022-JP?B?YSAbJEIkIhsoQgpi?=", "a \x1b$B$\"\x1b(B\nb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.headerWord, MailDispatcher::encodeHeaderWord(c.input)) << c.input;
    EXPECT_EQ(c.body, MailDispatcher::toJisText(c.input)) << c.input;
  }

  // Single bytes that are no character leave as the geta mark, alone and
  // inside Japanese text; the trail byte of a pair stays the pair's.
  const Case stray[] = {
      {"\x80", "=?ISO-2022-JP?B?GyRCIi4bKEI=?=", "\x1b$B\".\x1b(B"},
      {"\xa0", "=?ISO-2022-JP?B?GyRCIi4bKEI=?=", "\x1b$B\".\x1b(B"},
      {"\xfd\xfe\xff", "=?ISO-2022-JP?B?GyRCIi4iLiIuGyhC?=", "\x1b$B\".\".\".\x1b(B"},
      {"\x82\xa0\xff\x82\xa2", "=?ISO-2022-JP?B?GyRCJCIiLiQkGyhC?=", "\x1b$B$\"\".$$\x1b(B"},
      {"a\x80\r\n\xa0"
       "b",
       "=?ISO-2022-JP?B?YRskQiIuGyhCChskQiIuGyhCYg==?=", "a\x1b$B\".\x1b(B\n\x1b$B\".\x1b(Bb"},
  };
  for (const Case& c : stray) {
    EXPECT_EQ(c.headerWord, MailDispatcher::encodeHeaderWord(c.input)) << c.input;
    EXPECT_EQ(c.body, MailDispatcher::toJisText(c.input)) << c.input;
  }

  // However long, a subject stays one encoded word.
  const std::string word = MailDispatcher::encodeHeaderWord(
      "とても長い件名とても長い件名とても長い件名とても長い件名とても長い件名");
  EXPECT_EQ(0u, word.find("=?ISO-2022-JP?B?"));
  EXPECT_EQ(word.size() - 2, word.find("?="));
  EXPECT_EQ(std::string::npos, word.find_first_of(" \r\n"));
}

TEST(MailDispatcherText, UnsendableCharacters) {
  struct Case {
    const char* name;
    const char* text;
    bool unsendable;
  };
  const Case cases[] = {
      {"null", nullptr, false},
      {"empty", "", false},
      {"ascii", "Weekly report\r\n", false},
      {"髙橋 as Windows writes it", "\xfb\xfc\x8b\xb4", false},
      {"山﨑 as Windows writes it", "\x8e\x52\xfa\xb1", false},
      {"ⅰ and Ⅰ", "\xfa\x40\x87\x54", false},
      {"the geta mark typed", "\x81\xac", false},
      {"half-width katakana", "\xb1\xde\xdf", false},
      {"0x80 alone", "\x80", true},
      {"0xA0 inside Japanese", "\x82\xa0\xa0\x82\xa2", true},
      {"0xFD, 0xFE, 0xFF after ASCII", "ab\xfd\xfe\xff", true},
      {"0xFD as a trail byte", "\x88\xfd", true},
      {"0xA0 and 0x80 as trail bytes", "\x82\xa0\x88\x80", false},
      {"F0 as a trail byte", "\x88\xf0\x40", false},
      {"lead byte cut by the end", "abc\x82", false},
      {"user-defined area, first", "\xf0\x40", true},
      {"user-defined area, last, inside text", "\x82\xa0 \xf9\xfc x", true},
      {"past the IBM extension block", "\xfc\x4c", true},
      {"lead byte before a control byte", "\x82\r\n", true},
      {"lead byte before DEL", "\x82\x7f", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.unsendable, MailDispatcher::hasUnsendableCharacter(c.text)) << c.name;

  // Every character alone: unsendable exactly when its mail text holds the
  // geta mark it did not hold itself.
  for (unsigned lead = 0x81; lead <= 0xfc; ++lead) {
    for (unsigned trail = 1; trail <= 0xff; ++trail) {
      const char text[3] = {static_cast<char>(lead), static_cast<char>(trail), 0};
      const bool geta = MailDispatcher::toJisText(text).find("\x22\x2e") != std::string::npos;
      const bool typedGeta = lead == 0x81 && trail == 0xac;
      ASSERT_EQ(geta && !typedGeta, MailDispatcher::hasUnsendableCharacter(text))
          << std::hex << lead << " " << trail;
    }
  }
}

TEST(MailDispatcherText, UnsendableCharacterInNameSubjectOrBody) {
  Profile profile = {};
  MailSetting setting;
  std::snprintf(profile.userName, sizeof profile.userName, "\xfb\xfc\x8b\xb4");
  std::snprintf(setting.subject, sizeof setting.subject, "\x8e\x52\xfa\xb1");
  setting.body = std::string("\xfb\xfc\x8b\xb4\r\n\x8e\x52\xfa\xb1");
  EXPECT_FALSE(MailDispatcher::mailHasUnsendableCharacter(profile, setting));

  const char kUserDefined[] = "a\xf0\x40";
  {
    Profile named = profile;
    std::snprintf(named.userName, sizeof named.userName, "%s", kUserDefined);
    EXPECT_TRUE(MailDispatcher::mailHasUnsendableCharacter(named, setting));
  }
  {
    MailSetting subject;
    std::snprintf(subject.subject, sizeof subject.subject, "%s", kUserDefined);
    EXPECT_TRUE(MailDispatcher::mailHasUnsendableCharacter(profile, subject));
  }
  {
    MailSetting body;
    body.body = std::string(kUserDefined);
    EXPECT_TRUE(MailDispatcher::mailHasUnsendableCharacter(profile, body));
  }
  // A subject that fills its field to the last byte is read no further.
  MailSetting full;
  std::memset(full.subject, 'x', sizeof full.subject);
  EXPECT_FALSE(MailDispatcher::mailHasUnsendableCharacter(profile, full));
}

}  // namespace
