// Bcc and the files to attach in the form: the list with 追加... and 削除,
// what a save stores, and the warning for files not there, under Wine with
// the window's real controls.

#include "platform/WideText.h"
#include "res/resource.h"
#include "MainWindowFixture.h"

namespace {

using Boxes = MessageBoxes;

// Paths as the open-file dialog hands them over: UTF-8, any character.
const std::string kReport =
    "C:\\\xE5\xA0\xB1\xE5\x91\x8A\\\xE9\x80\xB1\xE5\xA0\xB1.xlsx";  // 報告\週報
const std::string kOutside = "C:\\\xF0\xA0\xAE\xB7\\a.pdf";         // U+20BB7, no Shift_JIS code
const std::string kMissing = "C:\\missing.csv";

class MainWindowAttachmentsTest : public MainWindowFixture {
 public:
  HWND list() { return form().attachmentList->getHwnd(); }
  // UTF-8, read wide: the list shows every character of a name exactly.
  std::vector<std::string> listed() {
    std::vector<std::string> items;
    const int count = int(SendMessageW(list(), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t item[512] = {};
      SendMessageW(list(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
      items.push_back(WideText::toUtf8(item));
    }
    return items;
  }
  const MailSetting& saved() { return *window->store().snapshotSlot(0); }
};

// Chosen files go into the list once each, are saved exactly as chosen and
// come back with the setting; 削除 takes out the selected one.
TEST_F(MainWindowAttachmentsTest, ChosenFilesAreListedSavedAndRemoved) {
  files.files[kReport] = {1, 2, 3};
  files.files[kOutside] = {4};
  start();
  command(IDM_RESTORE);
  picker.next = {kReport, kOutside, kReport};
  click(form().addAttachmentButton);
  EXPECT_EQ(picker.asked, 1);
  EXPECT_EQ(listed(), (std::vector<std::string>{kReport, kOutside}));
  type(form().bccField, "boss@example.com; me@example.com");

  command(IDM_SAVE);
  EXPECT_TRUE(boxes.shown.empty()) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
  EXPECT_EQ(saved().attachments, (std::vector<std::string>{kReport, kOutside}));
  EXPECT_STREQ(saved().bccText(), "boss@example.com; me@example.com");

  // Another setting and back: the list follows the setting shown.
  choose(1);
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(text(form().bccField), "");
  choose(0);
  EXPECT_EQ(listed().size(), 2u);
  EXPECT_EQ(text(form().bccField), "boss@example.com; me@example.com");

  // Nothing selected: 削除 does nothing; then the first goes.
  click(form().removeAttachmentButton);
  EXPECT_EQ(listed().size(), 2u);
  SendMessageA(list(), LB_SETCURSEL, 0, 0);
  click(form().removeAttachmentButton);
  EXPECT_EQ(listed(), std::vector<std::string>{kOutside});
  command(IDM_SAVE);
  EXPECT_EQ(saved().attachments, std::vector<std::string>{kOutside});

  // A cancelled dialog adds nothing.
  picker.next.clear();
  click(form().addAttachmentButton);
  EXPECT_EQ(listed().size(), 1u);
}

// Ten files at most: the rest is left out and the user told.
TEST_F(MainWindowAttachmentsTest, TheEleventhFileIsLeftOutAndTold) {
  start();
  command(IDM_RESTORE);
  for (int i = 0; i < 11; ++i) {
    const std::string path = "C:\\f" + std::to_string(i) + ".txt";
    files.files[path] = {1};
    picker.next.push_back(path);
  }
  click(form().addAttachmentButton);
  EXPECT_EQ(listed().size(), 10u);
  EXPECT_EQ(shownTexts(), std::vector<std::string>{"添付できるファイルは 10 個までです"});
  EXPECT_EQ(boxes.shown[0].type, Boxes::Ok | Boxes::IconExclamation);
}

// A file not there when the setting is saved: the save is kept, and one
// box names each such file as the next mail would look for it, dates filled
// in.
TEST_F(MainWindowAttachmentsTest, FilesNotThereAreToldAfterTheSave) {
  files.files[kReport] = {1};
  start();
  command(IDM_RESTORE);
  // The next send is 2005/06/01 09:30 (a Wednesday).
  picker.next = {kReport, kMissing, "C:\\daily-{yyyymmdd}.txt"};
  click(form().addAttachmentButton);
  command(IDM_SAVE);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text,
            "添付ファイルが見つかりません。送信のときにもなければ、あとで送り直します。\n"
            "C:\\missing.csv\nC:\\daily-20050601.txt");
  EXPECT_EQ(boxes.shown[0].type, Boxes::Ok | Boxes::IconExclamation);
  EXPECT_EQ(saved().attachments.size(), 3u);
  EXPECT_FALSE(window->store().modified());

  // Once they are there, nothing is said.
  files.files[kMissing] = {1};
  files.files["C:\\daily-20050601.txt"] = {1};
  boxes.shown.clear();
  command(IDM_SAVE);
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
