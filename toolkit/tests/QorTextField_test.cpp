/*
 * Checks a single-line text field's byte limit, the keepWithinBytes helper that trims wide text
 * back under a Shift_JIS byte count, numeric input, the styles added to the caller's own, and Tab
 * moving focus with a full selection. Fields are added to a panel made in SetUp and destroyed in
 * TearDown.
 */
#include "QorTextField.h"

#include <gtest/gtest.h>

#include <string>

#include "ControlTestHost.h"

using testhost::container;

namespace {

// getText fills a zeroed 128-byte buffer, enough for every text these tests set.
std::string textOf(QorWindow* window) {
  char buffer[128] = {};
  window->getText(buffer, sizeof buffer);
  return buffer;
}

// Sends each byte as WM_CHAR; the cast to unsigned char keeps bytes above 127 from becoming
// negative wParam values.
void type(QorWindow* window, const char* keys) {
  for (const char* k = keys; *k != '\0'; ++k) {
    window->QorSendMessage(WM_CHAR, static_cast<unsigned char>(*k), 1);
  }
}

class QorTextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override { panel = container(nullptr); }
  void TearDown() override { QorWindow::destroy(panel); }

  // Passes limit straight to the constructor; -1 sets no limit on the edit, as
  // NegativeLimitIsOnlyRemembered shows.
  QorTextField* make(const char* text, int limit) {
    QorTextField* field = new QorTextField(panel->getHwnd(), text, 50, 0, 0, limit);
    field->setFree(true);
    panel->add(field, nullptr, -1);
    return field;
  }

  QorPanel* panel = nullptr;
};

TEST_F(QorTextFieldTest, TypingStopsAtTheLimit) {
  QorTextField* field = make("", 3);
  // Limit 3: of five characters only "abc" land; raising it to 5 lets two more in.
  type(field, "abcde");
  EXPECT_EQ("abc", textOf(field));
  EXPECT_EQ(3, field->getLimit());

  field->setLimit(5);
  type(field, "defgh");
  EXPECT_EQ("abcde", textOf(field));
}

// The limit counts Shift_JIS bytes as the text is kept: a Unicode edit
// would let twice as many of Japanese in.
TEST_F(QorTextFieldTest, JapaneseTypedPastTheLimitIsTakenBack) {
  // Limit 6 bytes: each hiragana takes two Shift_JIS bytes, so the fourth would make 8 and is
  // removed, leaving three.
  QorTextField* field = make("", 6);
  for (wchar_t c : std::wstring(L"あいうえ")) field->QorSendMessageW(WM_CHAR, c, 1);
  wchar_t text[16] = {};
  field->getTextWide(text, 16);
  EXPECT_STREQ(text, L"あいう");
}

TEST_F(QorTextFieldTest, KeepWithinBytesTakesBackWhatCameLastBeforeTheCaret) {
  QorTextField* field = make("", -1);
  const struct {
    const wchar_t* text;
    int caret, bytes;
    const wchar_t* kept;
    int keptCaret;
  } cases[] = {
      {L"abcあい", 5, 5, L"abcあ", 4},
      // Pasted into the middle: the pasted characters go, the rest stays.
      {L"ab漢字cd", 4, 5, L"abcd", 2},
      // 𠮷 is two units and counts as its 〓, two bytes.
      {L"a𠮷b", 3, 3, L"ab", 1},
      // Nothing before the caret to take: the end goes.
      {L"あいう", 0, 4, L"あい", 0},
      {L"xあいう", 1, 4, L"あい", 0},
      // Half-width katakana are one byte each.
      {L"ｱｲｳｴ", 4, 4, L"ｱｲｳｴ", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    field->setTextWide(c.text);
    field->QorSendMessageW(EM_SETSEL, c.caret, c.caret);
    // keepWithinBytes returns true exactly when it removed something. With the caret at 5 in
    // "abcあい" (7 bytes) and a limit of 5, the い just before the caret goes, leaving 5 bytes and
    // the caret at 4.
    EXPECT_EQ(QorTextField::keepWithinBytes(field->getHwnd(), c.bytes),
              std::wstring(c.text) != c.kept);
    wchar_t text[16] = {};
    field->getTextWide(text, 16);
    EXPECT_STREQ(text, c.kept);
    DWORD start = 0, end = 0;
    field->QorSendMessageW(EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                           reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(int(end), c.keptCaret);
  }
}

TEST_F(QorTextFieldTest, NegativeLimitIsOnlyRemembered) {
  QorTextField* field = QorTextField::create(panel->getHwnd(), "", 51);
  field->setFree(true);
  panel->add(field, nullptr, -1);
  EXPECT_EQ(-1, field->getLimit());
  // The edit's own limit before any positive setLimit, kept to show that it exceeds 8.
  const LRESULT untouched = field->QorSendMessage(EM_GETLIMITTEXT, 0, 0);

  field->setLimit(8);
  // A negative limit is stored and returned by getLimit but leaves the edit's limit at the last
  // positive value, 8.
  field->setLimit(-5);
  EXPECT_EQ(-5, field->getLimit());
  EXPECT_EQ(8, field->QorSendMessage(EM_GETLIMITTEXT, 0, 0));
  EXPECT_GT(untouched, 8);
}

TEST_F(QorTextFieldTest, NumberInputFieldTakesDigitsOnly) {
  QorTextField* field = make("", -1);
  type(field, "1a");
  EXPECT_EQ("1a", textOf(field));

  field->setText("");
  // Before setNumberInputField letters get through; after it, ES_NUMBER rejects all but digits, so
  // "4x2-9 " yields "429".
  field->setNumberInputField();
  EXPECT_NE(0, field->getWindowLong(GWL_STYLE) & ES_NUMBER);
  type(field, "4x2-9 ");
  EXPECT_EQ("429", textOf(field));
}

TEST_F(QorTextFieldTest, StylesAddedToTheCallersOwn) {
  QorTextField* field =
      new QorTextField(panel->getHwnd(), "", 52, WS_EX_TRANSPARENT, ES_PASSWORD, -1);
  field->setFree(true);
  panel->add(field, nullptr, -1);
  const LONG style = field->getWindowLong(GWL_STYLE);
  // The caller's ES_PASSWORD and WS_EX_TRANSPARENT are kept alongside the child, visible,
  // auto-scroll and client-edge styles the field adds.
  EXPECT_EQ(static_cast<LONG>(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_PASSWORD),
            style & static_cast<LONG>(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_PASSWORD));
  EXPECT_NE(0, field->getWindowLong(GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_NE(0, field->getWindowLong(GWL_EXSTYLE) & WS_EX_TRANSPARENT);
}

TEST_F(QorTextFieldTest, TabIntoFieldSelectsAllOfIt) {
  QorTextField* from = make("first", -1);
  QorTextField* to = make("second field", -1);
  from->setNextComponent(to);
  from->setPrevComponent(to);
  from->setFlag(QOR_FLAG_SUBCLASS);
  to->QorSendMessage(EM_SETSEL, 2, 4);

  // The Tab returns 0 and moves focus to the next component, which then has its whole 12-character
  // text selected in place of the 2..4 selection set before.
  EXPECT_EQ(0, from->QorSendMessage(WM_CHAR, VK_TAB, 1));

  DWORD start = 0, end = 0;
  to->QorSendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(0u, start);
  EXPECT_EQ(12u, end);
  EXPECT_EQ("first", textOf(from));  // the Tab was consumed, not typed
  from->clearFlag(QOR_FLAG_SUBCLASS);
}

}  // namespace
