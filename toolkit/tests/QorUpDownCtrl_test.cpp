/*
 * Checks QorUpDownCtrl against the native up-down control: it is of the common up-down class,
 * takes the given text field as its buddy, writes its position into the buddy as text because of
 * UDS_SETBUDDYINT, and reports its stored 8 x 8 preferred size only once QOR_FLAG_PREFERRED_SIZE
 * is set.
 */
#include "QorUpDownCtrl.h"

#include <gtest/gtest.h>

#include "ControlTestHost.h"
#include "QorTextField.h"

using testhost::container;

namespace {

TEST(QorUpDownCtrl, SpinControlDrivesItsBuddy) {
  QorPanel* panel = container(nullptr);
  QorTextField* buddy = QorTextField::create(panel->getHwnd(), "", 90);
  buddy->setFree(true);
  panel->add(buddy, nullptr, -1);
  QorUpDownCtrl updown(panel->getHwnd(), "", 0, UDS_SETBUDDYINT, 91, buddy->getHwnd(), 0, nullptr);
  ASSERT_NE(nullptr, updown.getHwnd());

  char className[32] = {};
  GetClassNameA(updown.getHwnd(), className, sizeof className);
  EXPECT_STREQ(UPDOWN_CLASSA, className);
  EXPECT_EQ(reinterpret_cast<LRESULT>(buddy->getHwnd()), updown.QorSendMessage(UDM_GETBUDDY, 0, 0));

  // Low word the upper limit, high word the lower one: (10, 0) is 0..10.
  updown.setRange(10, 0);
  // 0x0000000A holds 10 in the low word and 0 in the high word.
  EXPECT_EQ(0x0000000A, updown.QorSendMessage(UDM_GETRANGE, 0, 0));
  updown.setPosition(7);
  EXPECT_EQ(7, LOWORD(updown.QorSendMessage(UDM_GETPOS, 0, 0)));
  char text[8] = {};
  buddy->getText(text, sizeof text);
  EXPECT_STREQ("7", text);

  // 8 x 8 is stored but counts only once the flag is set.
  QorDimension size;
  updown.getPreferredSize(size);
  EXPECT_EQ(0, size.getWidth());
  updown.setFlag(QOR_FLAG_PREFERRED_SIZE);
  updown.getPreferredSize(size);
  EXPECT_EQ(8, size.getWidth());
  EXPECT_EQ(8, size.getHeight());
  // The buddy is marked free and was added to the panel, so destroying the panel takes it along;
  // updown itself ends at scope exit.
  QorWindow::destroy(panel);
}

}  // namespace
