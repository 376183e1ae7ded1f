/*
 * Checks the grid layout by filling a panel under the shared host with equal-size blocks, sizing
 * it, and comparing cell bounds and preferred sizes with hand-worked values. Cells take equal
 * shares of the panel after gaps and margins, whatever the blocks prefer. The preferred size
 * instead scales the largest preferred block by the configured shape.
 */
#include "QorGridLayout.h"

#include <gtest/gtest.h>

#include <vector>

#include "ControlTestHost.h"
#include "QorComboBox.h"
#include "QorDimension.h"

using testhost::block;
using testhost::Bounds;
using testhost::boundsOf;
using testhost::container;

namespace {

struct Grid {
  QorPanel* panel;
  std::vector<QorPanel*> cells;
};

// Blocks are added in order, so block i goes to row i / columns and column i % columns.
Grid makeGrid(QorGridLayout* layout, int count, int prefWidth = 10, int prefHeight = 10) {
  Grid grid{container(layout), {}};
  for (int i = 0; i < count; ++i) {
    grid.cells.push_back(block(prefWidth, prefHeight));
    grid.panel->add(grid.cells.back(), nullptr, -1);
  }
  return grid;
}

QorDimension preferredOf(QorWindow* window) {
  QorDimension size;
  window->getPreferredSize(size);
  return size;
}

TEST(QorGridLayout, FiveComponentsIn200x100) {
  Grid grid = makeGrid(QorGridLayout::create(2, 3, 5, 4), 5);
  grid.cells[2]->setPreferredSize(50, 25);
  grid.panel->setBounds(0, 0, 200, 100);

  // With 2 rows, 3 columns, hgap 5 and vgap 4: w = (200 - 2 * 5) / 3 = 63 and h = (100 - 4) / 2 =
  // 48. Columns start at 0, 68, 136 and rows at 0, 52.
  const Bounds expected[] = {
      {0, 0, 63, 48}, {68, 0, 63, 48}, {136, 0, 63, 48}, {0, 52, 63, 48}, {68, 52, 63, 48}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(expected[i], boundsOf(grid.cells[i])) << "component " << i;
  }
  QorDimension size = preferredOf(grid.panel);
  // Preferred uses the largest block, 50 x 25, for every cell: 3 * 50 + 2 * 5 = 160 wide and 2 *
  // 25 + 4 = 54 high.
  EXPECT_EQ(160, size.getWidth());
  EXPECT_EQ(54, size.getHeight());
  QorWindow::destroy(grid.panel);
}

// Rows win: 14 components in 7 rows make 2 columns, while the preferred
// size still counts the configured 3 columns.
TEST(QorGridLayout, FormGridSevenByThreeWithFourteenComponents) {
  QorGridLayout* layout = QorGridLayout::create(7, 3, 8, 1);
  layout->setMargin(2, 2, 4, 4);
  Grid grid = makeGrid(layout, 14, 100, 24);
  grid.panel->setBounds(0, 0, 300, 200);

  // w = (300 - 8 - 8) / 2 = 142, h = (200 - 4 - 6) / 7 = 27
  for (int i = 0; i < 14; ++i) {
    // Steps are cell plus gap, 142 + 8 = 150 across and 27 + 1 = 28 down, counted from the left
    // margin 4 and top margin 2.
    const Bounds expected{4 + (i % 2) * 150, 2 + (i / 2) * 28, 142, 27};
    EXPECT_EQ(expected, boundsOf(grid.cells[i])) << "component " << i;
  }
  QorDimension size = preferredOf(grid.panel);
  EXPECT_EQ(8 + 3 * 100 + 2 * 8, size.getWidth());
  EXPECT_EQ(4 + 7 * 24 + 6 * 1, size.getHeight());
  QorWindow::destroy(grid.panel);
}

TEST(QorGridLayout, ColumnsOnlyFillsRowsAndLeavesTheLastRowShort) {
  // With rows 0, 7 components in 3 columns need 3 rows, each 60 / 3 = 20 high, with cells 90 / 3 =
  // 30 wide.
  Grid grid = makeGrid(QorGridLayout::create(0, 3), 7);
  grid.panel->setBounds(0, 0, 90, 60);
  EXPECT_EQ((Bounds{60, 20, 30, 20}), boundsOf(grid.cells[5]));
  EXPECT_EQ((Bounds{0, 40, 30, 20}), boundsOf(grid.cells[6]));
  QorWindow::destroy(grid.panel);
}

TEST(QorGridLayout, DefaultIsOneRowOfEqualCells) {
  Grid grid = makeGrid(QorGridLayout::create(), 4, 30, 12);
  // Four components make four columns sharing 203 as 50 each; the 3 pixels left over go unused.
  grid.panel->setBounds(0, 0, 203, 40);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ((Bounds{i * 50, 0, 50, 40}), boundsOf(grid.cells[i])) << "component " << i;
  }
  // cols 0: no cells and minus one gap.
  QorDimension size = preferredOf(grid.panel);
  EXPECT_EQ(0, size.getWidth());
  EXPECT_EQ(12, size.getHeight());
  QorWindow::destroy(grid.panel);
}

// Regression: with neither rows nor cols positive the layout pass would
// divide by zero; it must leave the components untouched instead.
TEST(QorGridLayout, NoPositiveShapeLeavesComponentsAlone) {
  const int shapes[][2] = {{0, 0}, {0, -2}, {-1, 0}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(::testing::Message() << shape[0] << " x " << shape[1]);
    Grid grid = makeGrid(QorGridLayout::create(shape[0], shape[1]), 3);
    // Set before the layout pass so that any move made by the pass would show.
    grid.cells[0]->setBounds(7, 8, 9, 10);
    grid.panel->setBounds(0, 0, 200, 100);
    EXPECT_EQ((Bounds{7, 8, 9, 10}), boundsOf(grid.cells[0]));
    QorWindow::destroy(grid.panel);
  }
}

TEST(QorGridLayout, CellsNarrowerThanTheGapsArePassedOn) {
  Grid grid = makeGrid(QorGridLayout::create(1, 0, 20, 0), 3);
  grid.panel->setBounds(0, 0, 30, 10);
  // w = (30 - 40) / 3 = -3: the platform clamps the window to zero width.
  EXPECT_EQ(0, boundsOf(grid.cells[1]).width);
  EXPECT_EQ(-3, grid.cells[1]->getWidth());
  QorWindow::destroy(grid.panel);
}

TEST(QorGridLayout, ComboBoxInLowCellKeepsItsPreferredListHeight) {
  // One block and then the combo fill the 2 x 1 grid, so in 40 pixels the combo's row starts at
  // 20.
  Grid grid = makeGrid(QorGridLayout::create(2, 1), 1);
  QorComboBox* combo = QorComboBox::create(grid.panel->getHwnd(), 301, 0, 0);
  combo->setPreferredSize(120, 200);
  combo->setFree(true);
  grid.panel->add(combo, nullptr, -1);
  grid.panel->setBounds(0, 0, 150, 40);
  Bounds b = boundsOf(combo);
  EXPECT_EQ(0, b.x);
  EXPECT_EQ(20, b.y);
  EXPECT_EQ(150, b.width);
  // The stored height is raised to the preferred 200 although the cell is only 20 high.
  EXPECT_EQ(200, combo->getHeight());
  QorWindow::destroy(grid.panel);
}

}  // namespace
