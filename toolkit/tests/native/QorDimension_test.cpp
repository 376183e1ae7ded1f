/*
 * Checks that QorDimension starts at 0 x 0, stores any value including negatives, and that copy()
 * and the copy constructor give independent values.
 */
#include "QorDimension.h"

#include <gtest/gtest.h>

TEST(QorDimension, StoresValuesUncheckedAndCopiesIntoTarget) {
  QorDimension d;
  EXPECT_EQ(0, d.getWidth());
  EXPECT_EQ(0, d.getHeight());

  QorDimension(120, 30).copy(d);
  EXPECT_EQ(120, d.getWidth());
  EXPECT_EQ(30, d.getHeight());

  d.setWidth(-1);
  d.setHeight(-1);
  QorDimension copy(d);
  EXPECT_EQ(-1, copy.getWidth());
  EXPECT_EQ(-1, copy.getHeight());
  copy.setWidth(7);
  EXPECT_EQ(-1, d.getWidth());  // a value copy, not shared
}
