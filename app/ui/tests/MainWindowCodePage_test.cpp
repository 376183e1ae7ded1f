// The main window as on an English Windows (this file's suites run once more
// under code page 1252, see zendrik_add_cp1252_run): the texts the program
// puts in its menus, fields, lists and tray read back as the expected UTF-16,
// and characters typed that code page 932 lacks are saved as 〓 and told.

#include "res/resource.h"
#include "MainWindowFixture.h"
#include "../../../toolkit/tests/ControlTestHost.h"

namespace {

std::wstring wideText(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

std::wstring menuText(HMENU menu, int position) {
  wchar_t text[64] = {};
  GetMenuStringW(menu, position, text, 64, MF_BYPOSITION);
  return text;
}

class MainWindowCodePageTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    ASSERT_TRUE(testhost::systemCodePageAsAsked());
  }
};

TEST_F(MainWindowCodePageTest, MenusFieldsListsAndTrayReadAsJapanese) {
  start([](SettingsStore& store) { store.setSlot(0, validSetting("毎日の報告", "週報です")); });
  command(IDM_RESTORE);

  HMENU bar = GetMenu(window->getHwnd());
  EXPECT_EQ(menuText(bar, 0), L"ファイル(&F)");
  EXPECT_EQ(menuText(GetSubMenu(bar, 1), 1), L"送信予定(&S)");
  EXPECT_EQ(menuText(GetSubMenu(bar, 2), 0), L"使い方(&H)\tF1");

  EXPECT_EQ(wideText(form().nameField->getHwnd()), L"毎日の報告");
  EXPECT_EQ(wideText(form().headerFields[2]->getHwnd()), L"週報です");
  EXPECT_EQ(wideText(form().bodyArea->getHwnd()), L"本文です。\r\n二行目");
  wchar_t item[64] = {};
  SendMessageW(form().nameCombo->getHwnd(), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, L"1. 毎日の報告");

  // What the shell was handed for the tray, in Shift_JIS again.
  ASSERT_FALSE(trayCalls().empty());
  EXPECT_NE(trayCalls().back().tip.find("毎日の報告"), std::string::npos) << trayCalls().back().tip;
}

TEST_F(MainWindowCodePageTest, TypedCharactersOutsideShiftJisAreSavedAsGetaAndTold) {
  start();
  command(IDM_RESTORE);
  SendMessageW(form().headerFields[2]->getHwnd(), WM_SETTEXT, 0,
               reinterpret_cast<LPARAM>(L"𠮷野家で😀会議"));
  SendMessageW(form().nameField->getHwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"한국"));
  command(IDM_SAVE);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "送信できない文字が含まれています（〓として送られます）");
  const MailSetting& saved = *window->store().snapshotSlot(0);
  EXPECT_STREQ(saved.subject, "〓野家で〓会議");
  EXPECT_EQ(saved.nameText(), "〓〓");
  // What is shown now is what was kept.
  EXPECT_EQ(wideText(form().headerFields[2]->getHwnd()), L"〓野家で〓会議");
}

}  // namespace
