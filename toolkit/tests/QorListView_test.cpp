/*
 * Checks that a list view made under a test container comes up in report view with two titled
 * columns and three filled rows, read back through list-view messages in both ANSI and wide forms.
 * The wide test first asserts the system code page the host was asked for, then compares each
 * column title and each cell against the exact Japanese texts.
 */
#include "QorListView.h"

#include <gtest/gtest.h>

#include <string>

#include "ControlTestHost.h"

using testhost::container;

namespace {

// Reads one cell through LVM_GETITEMTEXTA: the row goes in wParam and iSubItem picks the column.
// The zeroed buffer makes a failed read come back as an empty string.
std::string cellText(QorWindow* view, int row, int column) {
  char text[64] = {};
  LVITEMA item = {};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  view->QorSendMessage(LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  return text;
}

TEST(QorListView, ShowsTwoColumnsAndThreeSampleRows) {
  QorPanel* panel = container(nullptr);
  QorListView* view = QorListView::create(panel->getHwnd(), "", 80, 0, 0);
  ASSERT_NE(nullptr, view->getHwnd());
  EXPECT_EQ(LVS_REPORT, view->getWindowLong(GWL_STYLE) & LVS_TYPEMASK);
  EXPECT_EQ(3, view->QorSendMessage(LVM_GETITEMCOUNT, 0, 0));

  char title[16] = {};
  LVCOLUMNA column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = title;
  column.cchTextMax = sizeof title;
  // Index 1 is the second column; LVCF_WIDTH makes cx come back alongside the title, bounded by
  // the 16-byte buffer.
  ASSERT_TRUE(view->QorSendMessage(LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&column)));
  EXPECT_STREQ("住所", title);
  EXPECT_EQ(200, column.cx);

  for (int row = 0; row < 3; ++row) {
    EXPECT_FALSE(cellText(view, row, 0).empty()) << "row " << row;
    EXPECT_FALSE(cellText(view, row, 1).empty()) << "row " << row;
  }
  QorWindow::destroy(view);
  QorWindow::destroy(panel);
}

// Wide twin of cellText: cchTextMax counts wchar_t units here, so it is 64 rather than a byte
// size.
std::wstring wideCellText(QorWindow* view, int row, int column) {
  wchar_t text[64] = {};
  LVITEMW item = {};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 64;
  view->QorSendMessageW(LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  return text;
}

TEST(QorListViewCodePage, ColumnsAndRowsHoldTheJapaneseTexts) {
  ASSERT_TRUE(testhost::systemCodePageAsAsked());
  QorPanel* panel = container(nullptr);
  QorListView* view = QorListView::create(panel->getHwnd(), "", 81, 0, 0);
  ASSERT_NE(nullptr, view->getHwnd());

  const wchar_t* titles[] = {L"名前", L"住所"};
  for (int index = 0; index < 2; ++index) {
    wchar_t title[16] = {};
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = 16;
    ASSERT_TRUE(view->QorSendMessageW(LVM_GETCOLUMNW, index, reinterpret_cast<LPARAM>(&column)));
    EXPECT_EQ(std::wstring(titles[index]), title);
  }
  const wchar_t* cells[3][2] = {
      {L"佐藤 花子", L"札幌市"}, {L"鈴木 一郎", L"名古屋市"}, {L"高橋 美咲", L"福岡市"}};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(std::wstring(cells[row][0]), wideCellText(view, row, 0)) << "row " << row;
    EXPECT_EQ(std::wstring(cells[row][1]), wideCellText(view, row, 1)) << "row " << row;
  }
  QorWindow::destroy(view);
  QorWindow::destroy(panel);
}

}  // namespace
