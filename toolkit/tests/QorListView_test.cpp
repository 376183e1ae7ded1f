#include "QorListView.h"

#include <gtest/gtest.h>

#include <string>

#include "ControlTestHost.h"

using testhost::container;

namespace {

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

}  // namespace
