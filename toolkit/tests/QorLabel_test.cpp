/*
 * Checks that a label made under a test container reports a preferred size computed from its text
 * until setPreferredSize overrides it, and that it is a Static control whose GWL_ID is the
 * identifier passed to create.
 */
#include "QorLabel.h"

#include <gtest/gtest.h>

#include "ControlTestHost.h"

using testhost::container;

namespace {

TEST(QorLabel, PreferredSizeFromTextUnlessSetExplicitly) {
  QorPanel* panel = container(nullptr);
  QorLabel* label = QorLabel::create(panel->getHwnd(), "Hello", 0, 7);
  QorDimension size;
  label->getPreferredSize(size);
  EXPECT_EQ(70, size.getWidth());
  EXPECT_EQ(30, size.getHeight());

  label->setPreferredSize(40, 16);
  QorDimension explicitSize;
  label->getPreferredSize(explicitSize);
  EXPECT_EQ(40, explicitSize.getWidth());
  EXPECT_EQ(16, explicitSize.getHeight());

  char className[16] = {};
  GetClassNameA(label->getHwnd(), className, sizeof className);
  EXPECT_STRCASEEQ("Static", className);
  EXPECT_EQ(7, label->getWindowLong(GWL_ID));
  QorWindow::destroy(label);
  QorWindow::destroy(panel);
}

}  // namespace
