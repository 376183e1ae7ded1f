// SUBMIT from the form through the real dispatcher: against the loopback
// SMTP server the test command starts, and against a port nobody listens on.

#include "delivery/MailDispatcher.h"
#include "delivery/NetworkSmtpClientFactory.h"
#include "MainWindowFixture.h"

namespace {

using Boxes = MessageBoxes;

// Falls back to 25300 when the variable is unset; atoi yields 0 for text that is not a number.
int envPort() {
  const char* port = std::getenv("ZENDRIK_SMTPD_PORT");
  return port ? std::atoi(port) : 25300;
}

std::string smtpdFolder() {
  const char* dir = std::getenv("ZENDRIK_SMTPD_DIR");
  return dir ? windowsPath(dir) : buildFolder() + "\\mainwindow-smtpd";
}

// Lists the message-*.eml names in the server's folder; a folder with none gives an empty list
// rather than an error.
std::vector<std::string> receivedMails() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((smtpdFolder() + "\\message-*.eml").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

class MainWindowSubmitTest : public MainWindowFixture {
 protected:
  // The real dispatcher, server on 127.0.0.1 at port, log level 0.
  void startWithServerAt(int port) {
    // The save file is seeded before build so startUp reads this port and log level, and the boxes
    // shown during start-up are then cleared so tests count only their own.
    seedSaveFile([port](SettingsStore& store) {
      store.profile().smtpPort = port;
      store.profile().logLevel = 0;
    });
    build(services(dispatcher));
    ASSERT_EQ(window->startUp(GetModuleHandleA(nullptr)), 0);
    boxes.shown.clear();
  }
  std::string log() { return readWholeFile(directory + "\\zendrik.log"); }

  // Declared before dispatcher, so it is constructed first, ahead of the dispatcher that is built
  // from it.
  NetworkSmtpClientFactory network;
  MailDispatcher dispatcher{network, credentials, files};
};

TEST_F(MainWindowSubmitTest, DeliversOneMailToTheLoopbackServer) {
  // Counting first keeps mails left in the shared folder by earlier runs from changing the result.
  const size_t before = receivedMails().size();
  startWithServerAt(envPort());
  type(form().headerFields[2], "テスト送信の件名");
  boxes.answer(Boxes::IdYes);
  click(form().submitButton);
  EXPECT_EQ(shownTexts(), std::vector<std::string>{"本当にテスト送信しますか？"});
  EXPECT_EQ(receivedMails().size(), before + 1);
  EXPECT_NE(log().find(" TEST SEND: idx=1\r\n"), std::string::npos) << log();
  // Level 2 lines stay out: the test send logs at level 1 only.
  EXPECT_EQ(log().find("send mail success"), std::string::npos);
}

TEST_F(MainWindowSubmitTest, UnreachableServerIsLoggedAndReported) {
  // The next port is taken to have no listener, so the connection fails.
  startWithServerAt(envPort() + 1);
  choose(0);
  boxes.answer(Boxes::IdYes);
  click(form().submitButton);
  EXPECT_EQ(shownTexts(),
            (std::vector<std::string>{"本当にテスト送信しますか？",
                                      "テスト送信に失敗しました。詳細はログを参照してください"}));
  EXPECT_EQ(boxes.shown[1].type, Boxes::Ok | Boxes::IconError);
  const std::string text = log();
  size_t reason = text.find(" TEST SEND: idx=1\r\n");
  size_t failure = text.find(" socket open failed [");
  EXPECT_NE(reason, std::string::npos) << text;
  EXPECT_NE(failure, std::string::npos) << text;
  // The test-send reason line must be logged before the socket failure it led to.
  EXPECT_LT(reason, failure);
  EXPECT_EQ(text.find("send mail failed"), std::string::npos);
}

}  // namespace
