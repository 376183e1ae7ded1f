// The warning after a save whose texts hold a character that mail cannot
// carry, under Wine with the window's real edit controls.

#include "res/resource.h"
#include "MainWindowFixture.h"

namespace {

using Boxes = MessageBoxes;

const char kWarning[] = "送信できない文字が含まれています（〓として送られます）";

class MainWindowSaveWarningTest : public MainWindowFixture {
 public:
  // What the input method hands an edit control: UTF-16, which the
  // program reads back into code page 932.
  void typeWide(QorWindow* control, const wchar_t* value) {
    SendMessageW(control->getHwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value));
  }
  std::string savedSubject() { return window->store().snapshotSlot(0)->subject; }
  std::string savedBody() { return window->store().snapshotSlot(0)->bodyText(); }
};

// Windows writes these names in the IBM extension block: they go out as
// typed, so nothing is said.
TEST_F(MainWindowSaveWarningTest, NamesInTheIbmExtensionBlockSaveWithoutWarning) {
  start();
  typeWide(form().headerFields[2], L"髙橋と山﨑");
  typeWide(form().bodyArea, L"髙橋様\r\n山﨑様\r\nⅰ");
  EXPECT_EQ(text(form().headerFields[2]), "\xfb\xfc\x8b\xb4\x82\xc6\x8e\x52\xfa\xb1");
  command(IDM_SAVE);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(savedSubject(), "\xfb\xfc\x8b\xb4\x82\xc6\x8e\x52\xfa\xb1");
  EXPECT_EQ(savedBody(), "\xfb\xfc\x8b\xb4\x97\x6c\r\n\x8e\x52\xfa\xb1\x97\x6c\r\n\xfa\x40");
}

// A user-defined character in the sender's name, the subject or the body:
// one warning per save, and the save is kept.
TEST_F(MainWindowSaveWarningTest, UnsendableCharacterWarnsOncePerSaveAndKeepsTheSave) {
  struct Case {
    const char* name;
    const wchar_t* subject;
    const wchar_t* body;
    const char* senderName;
    bool warns;
  };
  const Case cases[] = {
      {"subject", L"件名\xE000", L"本文", "", true},
      {"body", L"件名", L"本文\r\n\xE757", "", true},
      {"sender name", L"件名", L"本文", "\xf0\x40", true},
      {"all three", L"\xE000", L"\xE000", "\xf0\x40", true},
      {"nothing unsendable", L"髙橋", L"山﨑", "髙橋", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    command(IDM_RESTORE);
    std::snprintf(window->profile().userName, sizeof window->profile().userName, "%s",
                  c.senderName);
    typeWide(form().headerFields[2], c.subject);
    typeWide(form().bodyArea, c.body);
    const std::string subject = text(form().headerFields[2]);

    command(IDM_SAVE);
    if (c.warns) {
      ASSERT_EQ(boxes.shown.size(), 1u);
      EXPECT_EQ(boxes.shown[0].text, kWarning);
      EXPECT_EQ(boxes.shown[0].caption, "Zendrik");
      EXPECT_EQ(boxes.shown[0].type, Boxes::Ok | Boxes::IconExclamation);
      EXPECT_EQ(boxes.shown[0].owner, window->getHwnd());
    } else {
      EXPECT_TRUE(boxes.shown.empty());
    }
    EXPECT_EQ(savedSubject(), subject);
    EXPECT_FALSE(window->store().modified());
    EXPECT_TRUE(visible());

    // OK saves again: again one box, and the window hides.
    boxes.shown.clear();
    click(form().okButton);
    EXPECT_EQ(boxes.shown.size(), c.warns ? 1u : 0u);
    EXPECT_FALSE(visible());
    EXPECT_EQ(savedSubject(), subject);
    TearDown();
    SetUp();
  }
}

// The user-defined area F040-F9FC as Windows writes it from Unicode's
// private use area.
TEST_F(MainWindowSaveWarningTest, PrivateUseCharactersArriveAsTheUserDefinedArea) {
  start();
  typeWide(form().headerFields[2], L"\xE000\xE757");
  EXPECT_EQ(text(form().headerFields[2]), "\xf0\x40\xf9\xfc");
}

// Saving at the exit question warns once and still ends the program.
TEST_F(MainWindowSaveWarningTest, SaveAtExitWarnsAndEnds) {
  start();
  typeWide(form().headerFields[2], L"件名\xE000");
  boxes.answer(Boxes::IdYes);
  command(IDM_EXIT);
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"変更を保存しますか？", kWarning}));
  EXPECT_FALSE(alive());
  EXPECT_EQ(window->store().snapshotSlot(0)->subject, std::string("\x8c\x8f\x96\xbc\xf0\x40"));
}

// A save the file refuses says so and nothing more.
TEST_F(MainWindowSaveWarningTest, FailedSaveShowsNoWarning) {
  start();
  typeWide(form().headerFields[2], L"件名\xE000");
  files.failOpenForWrite = true;
  command(IDM_SAVE);
  EXPECT_EQ(shownTexts(), std::vector<std::string>{"ファイルオープン中にエラーが発生しました"});
}

}  // namespace
