/*
 * Checks that a button group draws its caption as a native group box window placed between the
 * group and its buttons. A grid layout set on the group then positions the buttons in the frame's
 * coordinates. The group is sized with setBounds and the results are read back from the platform.
 */
#include "QorButtonGroup.h"

#include <gtest/gtest.h>

#include "ControlTestHost.h"
#include "QorCheckBox.h"
#include "QorGridLayout.h"

using testhost::Bounds;
using testhost::boundsOf;
using testhost::container;

namespace {

TEST(QorButtonGroup, FrameCoversTheGroupAndParentsItsChildren) {
  QorPanel* panel = container(nullptr);
  QorButtonGroup* group = QorButtonGroup::create(panel->getHwnd(), "pxclass", "Weekdays");
  QorGridLayout* layout = QorGridLayout::create(1, 2);
  layout->setMargin(20, 10, 10, 10);
  layout->setFree(true);
  group->setLayout(layout);
  QorCheckBox* first = QorCheckBox::create(group->getHwnd(), "Sun", 11, 0, 0);
  QorCheckBox* second = QorCheckBox::create(group->getHwnd(), "Mon", 12, 0, 0);
  first->setFree(true);
  second->setFree(true);
  group->add(first, nullptr, -1);
  group->add(second, nullptr, -1);
  group->setFree(true);
  panel->add(group, nullptr, -1);

  // A 1 x 2 grid with no gaps and margins top 20, bottom 10, left 10, right 10 leaves 180 x 90.
  // Each cell is therefore 90 wide, at x 10 and x 100.
  group->setBounds(0, 0, 200, 120);

  HWND frame = GetParent(first->getHwnd());
  ASSERT_NE(group->getHwnd(), frame);
  EXPECT_EQ(frame, GetParent(second->getHwnd()));
  EXPECT_EQ(group->getHwnd(), GetParent(frame));
  char className[16] = {};
  GetClassNameA(frame, className, sizeof className);
  EXPECT_STRCASEEQ("Button", className);
  char caption[16] = {};
  GetWindowTextA(frame, caption, sizeof caption);
  EXPECT_STREQ("Weekdays", caption);
  EXPECT_EQ(BS_GROUPBOX, GetWindowLongA(frame, GWL_STYLE) & BS_TYPEMASK);
  EXPECT_EQ(999, GetWindowLongA(frame, GWL_ID));

  EXPECT_EQ((Bounds{0, 0, 200, 120}), boundsOf(frame));
  // Laid out in the group's coordinates, which are the frame's.
  EXPECT_EQ((Bounds{10, 20, 90, 90}), boundsOf(first));
  EXPECT_EQ((Bounds{100, 20, 90, 90}), boundsOf(second));
  // The frame window is not counted as one of the group's components.
  EXPECT_EQ(2, group->getComponentCount());

  QorWindow::destroy(panel);
}

}  // namespace
