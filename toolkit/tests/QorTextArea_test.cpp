#include "QorTextArea.h"

#include <gtest/gtest.h>

#include "ControlTestHost.h"

using testhost::container;
using testhost::host;

namespace {

struct Selection {
  DWORD start, end;
};

Selection selectionOf(QorWindow* window) {
  Selection s{0, 0};
  window->QorSendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s.start),
                         reinterpret_cast<LPARAM>(&s.end));
  return s;
}

// A field and an area linked both ways into one Tab ring, both subclassed
// so their Tab and focus messages reach the toolkit.
class QorTextAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Real focus needs a shown, active top-level window; showing it
    // is slow under Wine, so it stays shown for the whole suite.
    if (!IsWindowVisible(host()->getHwnd())) {
      host()->setVisible(SW_SHOW);
      SetForegroundWindow(host()->getHwnd());
    }
    panel = container(nullptr);
    field = QorTextField::create(panel->getHwnd(), "name", 60);
    area = QorTextArea::create(panel->getHwnd(), "line one\r\nline two", 61);
    QorTextField* ring[] = {field, area};
    for (int i = 0; i < 2; ++i) {
      ring[i]->setNextComponent(ring[1 - i]);
      ring[i]->setPrevComponent(ring[1 - i]);
      ring[i]->setFlag(QOR_FLAG_SUBCLASS);
      ring[i]->setFree(true);
      panel->add(ring[i], nullptr, -1);
    }
    panel->setBounds(0, 0, 300, 200);
  }
  void TearDown() override {
    field->clearFlag(QOR_FLAG_SUBCLASS);
    area->clearFlag(QOR_FLAG_SUBCLASS);
    QorWindow::destroy(panel);
  }

  QorPanel* panel = nullptr;
  QorTextField* field = nullptr;
  QorTextArea* area = nullptr;
};

TEST_F(QorTextAreaTest, StylesMakeAMultiLineEdit) {
  const LONG style = area->getWindowLong(GWL_STYLE);
  const LONG wanted = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_AUTOHSCROLL;
  EXPECT_EQ(wanted, style & wanted);
}

TEST_F(QorTextAreaTest, TabBackRestoresTheSelectionSavedAtFocusLoss) {
  SetFocus(area->getHwnd());
  ASSERT_EQ(area->getHwnd(), GetFocus());
  area->QorSendMessage(EM_SETSEL, 5, 12);

  area->QorSendMessage(WM_CHAR, VK_TAB, 1);  // to the field: focus leaves
  ASSERT_EQ(field->getHwnd(), GetFocus());
  area->QorSendMessage(EM_SETSEL, 0, 0);

  field->QorSendMessage(WM_CHAR, VK_TAB, 1);  // back to the area
  EXPECT_EQ(area->getHwnd(), GetFocus());
  Selection s = selectionOf(area);
  EXPECT_EQ(5u, s.start);
  EXPECT_EQ(12u, s.end);
  // The field, by contrast, had all its text selected on arrival.
  s = selectionOf(field);
  EXPECT_EQ(0u, s.start);
  EXPECT_EQ(4u, s.end);
}

TEST_F(QorTextAreaTest, ResetSelectionLeavesCaretWhereItIs) {
  area->QorSendMessage(EM_SETSEL, 3, 3);
  area->setCurPos(1, 6);
  area->resetCurPos();
  field->QorSendMessage(WM_CHAR, VK_TAB, 1);
  Selection s = selectionOf(area);
  EXPECT_EQ(s.start, s.end);
  EXPECT_EQ(3u, s.start);
}

TEST_F(QorTextAreaTest, SetCurPosIsWhatTabRestores) {
  area->setCurPos(2, 7);
  field->QorSendMessage(WM_CHAR, VK_TAB, 1);
  Selection s = selectionOf(area);
  EXPECT_EQ(2u, s.start);
  EXPECT_EQ(7u, s.end);
}

}  // namespace
