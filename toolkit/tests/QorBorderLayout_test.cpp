/*
 * Checks the border layout by adding fixed-size blocks to regions of a panel under the shared test
 * host. Each test sizes the panel with setBounds, which runs the layout, then compares the child
 * bounds the platform reports, and the panel's preferred size, with values worked out by hand.
 * Every test builds its own container and destroys it at the end, taking the layout and the blocks
 * marked free with it. Preferred sizes are read through the panel, so they come from the layout's
 * own preferred-size computation.
 */
#include "QorBorderLayout.h"

#include <gtest/gtest.h>

#include "ControlTestHost.h"
#include "QorComboBox.h"
#include "QorDimension.h"

using testhost::block;
using testhost::Bounds;
using testhost::boundsOf;
using testhost::container;

namespace {

// Returns the size by value; the window writes it into a default-constructed dimension.
QorDimension preferredOf(QorWindow* window) {
  QorDimension size;
  window->getPreferredSize(size);
  return size;
}

TEST(QorBorderLayout, NameConstantsAreTheRegionNames) {
  EXPECT_STREQ("Center", QorBorderLayout::CENTER);
  EXPECT_STREQ("North", QorBorderLayout::NORTH);
  EXPECT_STREQ("South", QorBorderLayout::SOUTH);
  EXPECT_STREQ("East", QorBorderLayout::EAST);
  EXPECT_STREQ("West", QorBorderLayout::WEST);
}

TEST(QorBorderLayout, FiveRegionsIn300x200) {
  QorPanel* panel = container(QorBorderLayout::create());
  QorPanel* north = block(100, 20);
  QorPanel* south = block(80, 30);
  QorPanel* east = block(60, 40);
  QorPanel* west = block(50, 40);
  QorPanel* center = block(120, 60);
  panel->add(north, QorBorderLayout::NORTH, -1);
  panel->add(south, QorBorderLayout::SOUTH, -1);
  panel->add(east, QorBorderLayout::EAST, -1);
  panel->add(west, QorBorderLayout::WEST, -1);
  panel->add(center, QorBorderLayout::CENTER, -1);

  // Default gaps are 5. North spans the full width at its 20-pixel height and South takes the
  // bottom 30. The middle band is 200 - 20 - 30 - 2 * 5 = 140 high from y 25. West and East keep
  // their widths at the edges, and Center gets 300 - 50 - 60 - 2 * 5 = 180 from x 55.
  panel->setBounds(0, 0, 300, 200);

  EXPECT_EQ((Bounds{0, 0, 300, 20}), boundsOf(north));
  EXPECT_EQ((Bounds{0, 170, 300, 30}), boundsOf(south));
  EXPECT_EQ((Bounds{240, 25, 60, 140}), boundsOf(east));
  EXPECT_EQ((Bounds{0, 25, 50, 140}), boundsOf(west));
  EXPECT_EQ((Bounds{55, 25, 180, 140}), boundsOf(center));
  // Preferred width is the widest of North 100, South 80 and the middle 50 + 120 + 60 + 2 * 5 =
  // 240; height is 20 + 30 + the tallest middle piece 60 + 2 * 5 = 120.
  QorDimension size = preferredOf(panel);
  EXPECT_EQ(240, size.getWidth());
  EXPECT_EQ(120, size.getHeight());
  QorWindow::destroy(panel);
}

TEST(QorBorderLayout, MarginsBoundTheRegionsButGapsOnlySeparateThem) {
  QorBorderLayout* layout = QorBorderLayout::create(3, 7);
  layout->setMargin(10, 20, 30, 40);
  QorPanel* panel = container(layout);
  QorPanel* north = block(100, 20);
  QorPanel* center = block(50, 50);
  panel->add(north, "North", -1);
  panel->add(center, "Center", -1);

  // Here hgap is 3, vgap 7 and margins top 10, bottom 20, left 30, right 40. North spans 300 - 30
  // - 40 = 230 from (30, 10); Center starts at 10 + 20 + 7 = 37 and reaches the bottom margin,
  // giving 200 - 20 - 37 = 143.
  panel->setBounds(0, 0, 300, 200);

  EXPECT_EQ((Bounds{30, 10, 230, 20}), boundsOf(north));
  EXPECT_EQ((Bounds{30, 37, 230, 143}), boundsOf(center));
  // Two stacked pieces: one hgap (not vgap) is added to the width.
  QorDimension size = preferredOf(panel);
  EXPECT_EQ(100 + 30 + 40 + 3, size.getWidth());
  // The height is 20 + 50 plus the top and bottom margins, with no vgap between North and Center.
  EXPECT_EQ(70 + 10 + 20, size.getHeight());
  QorWindow::destroy(panel);
}

TEST(QorBorderLayout, NorthAndSouthAlonePreferSummedHeightWithoutGap) {
  QorPanel* panel = container(QorBorderLayout::create());
  QorPanel* north = block(100, 20);
  QorPanel* south = block(80, 30);
  panel->add(north, "North", -1);
  panel->add(south, "South", -1);

  QorDimension size = preferredOf(panel);
  // Width is the wider piece, 100, plus one hgap of 5 although nothing sits beside it; height is
  // 20 + 30 with no vgap between them.
  EXPECT_EQ(105, size.getWidth());
  EXPECT_EQ(50, size.getHeight());

  panel->setBounds(0, 0, 200, 100);
  EXPECT_EQ((Bounds{0, 0, 200, 20}), boundsOf(north));
  // South is pinned to the bottom edge at 100 - 30 = 70, and the band between the two regions
  // stays empty.
  EXPECT_EQ((Bounds{0, 70, 200, 30}), boundsOf(south));
  QorWindow::destroy(panel);
}

// A name is matched exactly; anything else, lower case included, is Center
// and replaces the component there, which then stays where it was.
TEST(QorBorderLayout, UnknownNamesMeanCenterAndReplaceIt) {
  // The names are a case mismatch, an empty string, a misspelling and null; each one, null
  // included, lands in Center.
  const char* names[] = {"north", "", "Centre", nullptr};
  for (const char* name : names) {
    SCOPED_TRACE(name != nullptr ? name : "(null)");
    QorPanel* panel = container(QorBorderLayout::create());
    QorPanel* first = block(10, 10);
    QorPanel* second = block(10, 10);
    panel->add(first, "Center", -1);
    // Laying out before the second add fixes first at 100 x 80, so unchanged bounds after the next
    // layout show it was no longer placed.
    panel->setBounds(0, 0, 100, 80);
    panel->add(second, name, -1);
    panel->setBounds(0, 0, 120, 90);
    EXPECT_EQ((Bounds{0, 0, 120, 90}), boundsOf(second));
    EXPECT_EQ((Bounds{0, 0, 100, 80}), boundsOf(first));
    // The replaced component stays a child of the panel; only the layout stops placing it.
    EXPECT_EQ(2, panel->getComponentCount());
    QorWindow::destroy(panel);
  }
}

TEST(QorBorderLayout, AddingAgainMovesTheComponentToItsNewRegion) {
  QorBorderLayout* layout = QorBorderLayout::create(0, 0);
  QorPanel* panel = container(layout);
  QorPanel* side = block(40, 10);
  panel->add(side, "West", -1);
  // QorWindow::add ignores a component already present: it stays West.
  panel->add(side, "East", -1);
  panel->setBounds(0, 0, 200, 100);
  EXPECT_EQ((Bounds{0, 0, 40, 100}), boundsOf(side));

  // Telling the layout directly rebinds the component to East, so the next pass puts it at 200 -
  // 40 = 160 over the full height.
  layout->addLayoutComponent("East", side);
  panel->setBounds(0, 0, 200, 100);
  EXPECT_EQ((Bounds{160, 0, 40, 100}), boundsOf(side));
  QorDimension size = preferredOf(panel);
  // With both gaps 0 and one region filled, the preferred width is that block's 40.
  EXPECT_EQ(40, size.getWidth());
  QorWindow::destroy(panel);
}

// Empty flow panels leave the shared dimension as the previous region left
// it: an empty North gets height 0, an empty South after a 20-pixel North 20.
TEST(QorBorderLayout, EmptyPanelRegionInheritsThePreviousRegionsSize) {
  QorPanel* panel = container(QorBorderLayout::create());
  // Created directly under the bordered panel and given no preferred size, unlike the blocks from
  // block().
  QorPanel* emptyNorth = QorPanel::create(panel->getHwnd(), 0, 0, nullptr);
  emptyNorth->setFree(true);
  panel->add(emptyNorth, "North", -1);
  panel->setBounds(0, 0, 200, 100);
  EXPECT_EQ((Bounds{0, 0, 200, 0}), boundsOf(emptyNorth));
  QorWindow::destroy(panel);

  panel = container(QorBorderLayout::create());
  QorPanel* north = block(60, 20);
  QorPanel* emptySouth = QorPanel::create(panel->getHwnd(), 0, 0, nullptr);
  emptySouth->setFree(true);
  panel->add(north, "North", -1);
  panel->add(emptySouth, "South", -1);
  panel->setBounds(0, 0, 200, 100);
  // South keeps North's 20-pixel height and is pinned at 100 - 20 = 80.
  EXPECT_EQ((Bounds{0, 80, 200, 20}), boundsOf(emptySouth));
  QorWindow::destroy(panel);
}

TEST(QorBorderLayout, ComboBoxInLowRegionKeepsItsPreferredListHeight) {
  QorPanel* panel = container(QorBorderLayout::create());
  QorPanel* north = block(60, 20);
  QorComboBox* combo = QorComboBox::create(panel->getHwnd(), 300, 0, 0);
  combo->setPreferredSize(120, 200);
  combo->setFree(true);
  panel->add(north, "North", -1);
  panel->add(combo, "Center", -1);
  panel->setBounds(0, 0, 300, 45);  // Center is 20 pixels high
  Bounds b = boundsOf(combo);
  // North's 20 plus the vgap of 5 puts Center at y 25, and its width spans the whole panel.
  EXPECT_EQ(0, b.x);
  EXPECT_EQ(25, b.y);
  EXPECT_EQ(300, b.width);
  // The platform may report only the closed field's height; the height
  // the layout asked for is the one the toolkit stored.
  EXPECT_EQ(200, combo->getHeight());
  QorWindow::destroy(panel);
}

}  // namespace
