/*
 * Exercises the combo box's item and selection wrappers on one box per test, reading entries back
 * with raw CB_ messages. A derived fixture first asserts that the process runs under the code page
 * the environment asked for. It then reads entries through the wide-character messages, so the
 * narrow strings that were added are checked as the system code page converts them.
 */
#include "QorComboBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestHost.h"

using testhost::container;

namespace {

class QorComboBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel = container(nullptr);
    combo = QorComboBox::create(panel->getHwnd(), 70, 0, 0);
    combo->setFree(true);
    panel->add(combo, nullptr, -1);
  }
  void TearDown() override { QorWindow::destroy(panel); }

  // Reads every entry into a 64-char buffer; the entries used here are short enough to fit.
  std::vector<std::string> entries() {
    std::vector<std::string> list;
    const int count = static_cast<int>(combo->QorSendMessage(CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[64] = {};
      combo->QorSendMessage(CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      list.push_back(text);
    }
    return list;
  }

  QorPanel* panel = nullptr;
  QorComboBox* combo = nullptr;
};

TEST_F(QorComboBoxTest, AddStringAppendsOrInsertsAndKeepsOrder) {
  // AddString returns the new index: -1 appends and 0 inserts ahead of the existing entries.
  EXPECT_EQ(0, combo->AddString("b", -1));
  EXPECT_EQ(1, combo->AddString("c", -1));
  EXPECT_EQ(0, combo->AddString("a", 0));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), entries());
}

TEST_F(QorComboBoxTest, ChangeStringReplacesInPlace) {
  const char* initial[] = {"0", "1", "2", "3", "4"};
  for (const char* text : initial) combo->AddString(text, -1);
  // changeString replaces index 2 without moving its neighbours or changing the count.
  combo->changeString("two", 2);
  EXPECT_EQ((std::vector<std::string>{"0", "1", "two", "3", "4"}), entries());
}

TEST_F(QorComboBoxTest, SelectionRoundTrip) {
  // -1 means no selection, also before any entry exists; setSelectedIndex returns the index it
  // selected.
  EXPECT_EQ(-1, combo->getSelectedIndex());
  combo->AddString("x", -1);
  combo->AddString("y", -1);
  EXPECT_EQ(1, combo->setSelectedIndex(1));
  EXPECT_EQ(1, combo->getSelectedIndex());
  combo->setSelectedIndex(-1);
  EXPECT_EQ(-1, combo->getSelectedIndex());
}

TEST_F(QorComboBoxTest, HeightIsAtLeastThePreferredHeight) {
  combo->setPreferredSize(120, 200);
  // A height below the preferred 200 is raised to it, while the larger 260 below is kept.
  combo->setBounds(5, 6, 100, 20);
  EXPECT_EQ(200, combo->getHeight());
  combo->setBounds(5, 6, 100, 260);
  EXPECT_EQ(260, combo->getHeight());

  // Without a preferred size the height asked for is kept.
  QorComboBox* plain = QorComboBox::create(panel->getHwnd(), 71, 0, 0);
  plain->setBounds(0, 0, 100, 20);
  EXPECT_EQ(20, plain->getHeight());
  QorWindow::destroy(plain);
}

class QorComboBoxCodePageTest : public QorComboBoxTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testhost::systemCodePageAsAsked());
    QorComboBoxTest::SetUp();
  }

  std::vector<std::wstring> wideEntries() {
    std::vector<std::wstring> list;
    const int count = static_cast<int>(combo->QorSendMessageW(CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t text[64] = {};
      combo->QorSendMessageW(CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      list.push_back(text);
    }
    return list;
  }
};

TEST_F(QorComboBoxCodePageTest, EntriesAreShiftJisReadAsCodePage932) {
  combo->AddString("毎日", -1);
  combo->AddString("平日のみ", -1);
  // Inserted at 0 ahead of the two appended entries, so changeString at 1 then replaces the first
  // one appended.
  combo->AddString("ｿｳｼﾝ", 0);
  combo->changeString("毎週 月曜日", 1);
  EXPECT_EQ((std::vector<std::wstring>{L"ｿｳｼﾝ", L"毎週 月曜日", L"平日のみ"}), wideEntries());
}

}  // namespace
