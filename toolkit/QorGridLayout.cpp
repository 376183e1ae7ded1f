/*
 * Places a container's components into a grid of equal cells, filling row by row in component-list
 * order. When rows is positive it fixes the row count and the column count is derived from the
 * number of components; otherwise cols fixes the columns and rows are derived. The size queries
 * instead multiply the configured rows and cols by the largest visible component size. No
 * components are tracked here, so the add and remove hooks do nothing.
 */
#include "QorGridLayout.h"

#include <algorithm>
#include <new>

#include "QorDimension.h"
#include "QorWindow.h"

// One row with zero columns: the layout pass derives columns from the component count.
QorGridLayout::QorGridLayout() { init(1, 0, 0, 0); }

QorGridLayout::QorGridLayout(int rows, int cols) { init(rows, cols, 0, 0); }

QorGridLayout::QorGridLayout(int rows, int cols, int hgap, int vgap) {
  init(rows, cols, hgap, vgap);
}

QorGridLayout::QorGridLayout(const QorGridLayout& other) = default;

QorGridLayout& QorGridLayout::operator=(const QorGridLayout& other) = default;

QorGridLayout::~QorGridLayout() {}

QorGridLayout* QorGridLayout::create() { return new (std::nothrow) QorGridLayout(); }

QorGridLayout* QorGridLayout::create(int rows, int cols) {
  return new (std::nothrow) QorGridLayout(rows, cols);
}

QorGridLayout* QorGridLayout::create(int rows, int cols, int hgap, int vgap) {
  return new (std::nothrow) QorGridLayout(rows, cols, hgap, vgap);
}

void QorGridLayout::init(int rows, int cols, int hgap, int vgap) {
  this->rows = rows;
  this->cols = cols;
  this->hgap = hgap;
  this->vgap = vgap;
}

// The grid works on the container's own component list, so nothing is recorded.
void QorGridLayout::addLayoutComponent(const char* name, QorWindow* component) {}

void QorGridLayout::removeLayoutComponent(QorWindow* component) {}

namespace {

// The largest width and the largest height among the visible components,
// each as the given size query answers it.
QorDimension largestVisible(const QorWindow* container,
                            void (QorWindow::*sizeOf)(QorDimension&) const) {
  // Width and height maxima are taken independently, so a cell can combine the widest component's
  // width with another's height.
  int maxWidth = 0;
  int maxHeight = 0;
  const int count = container->getComponentCount();
  for (int i = 0; i < count; ++i) {
    QorWindow* component = container->getComponent(i);
    if (!component->isVisible()) continue;
    QorDimension d;
    (component->*sizeOf)(d);
    maxWidth = std::max(maxWidth, d.getWidth());
    maxHeight = std::max(maxHeight, d.getHeight());
  }
  return QorDimension(maxWidth, maxHeight);
}

}  // namespace

// The preferred size uses rows and cols as configured, not the counts the
// layout pass derives from the number of components.
void QorGridLayout::preferredLayoutSize(const QorWindow* container, QorDimension& size) {
  const int dpi = container->getDpi();
  // Example with cols 3, widest 40, zero margins and hgap scaled to 5: width 3*40 + 2*5 = 130.
  const QorDimension cell = largestVisible(container, &QorWindow::getPreferredSize);
  size.setWidth(QorWindow::scaleForDpi(getLeftMargin(), dpi) +
                QorWindow::scaleForDpi(getRightMargin(), dpi) + cols * cell.getWidth() +
                (cols - 1) * QorWindow::scaleForDpi(hgap, dpi));
  size.setHeight(QorWindow::scaleForDpi(getTopMargin(), dpi) +
                 QorWindow::scaleForDpi(getBottomMargin(), dpi) + rows * cell.getHeight() +
                 (rows - 1) * QorWindow::scaleForDpi(vgap, dpi));
}

void QorGridLayout::minimumLayoutSize(const QorWindow* container, QorDimension& size) {
  const QorDimension cell = largestVisible(container, &QorWindow::getMinimumSize);
  // The minimum adds no margins, only cells and gaps.
  size.setWidth(cols * cell.getWidth() + (cols - 1) * container->scale(hgap));
  size.setHeight(rows * cell.getHeight() + (rows - 1) * container->scale(vgap));
}

// Every component takes a cell, visible or not. Remainder pixels of the
// truncated cell size stay empty at the right and bottom edges.
void QorGridLayout::layoutContainer(QorWindow* container) {
  const int count = container->getComponentCount();
  if (count == 0) return;
  int r;
  int c;
  // A positive row count wins and cols is ignored; example: 7 components, rows 3 gives c = (7+2)/3
  // = 3.
  if (rows > 0) {
    r = rows;
    c = (count + rows - 1) / rows;
  } else {
    c = cols;
    if (c <= 0) return;  // no usable shape: leave the components alone
    // Example: 7 components, cols 3 gives r = (7+2)/3 = 3, the last row holding one component.
    r = (count + cols - 1) / cols;
  }
  // Gaps and margins are pixels at 96 DPI, applied at the container's DPI.
  const int dpi = container->getDpi();
  const int top = QorWindow::scaleForDpi(getTopMargin(), dpi);
  const int left = QorWindow::scaleForDpi(getLeftMargin(), dpi);
  const int hgap = QorWindow::scaleForDpi(this->hgap, dpi);
  const int vgap = QorWindow::scaleForDpi(this->vgap, dpi);
  // Integer division truncates: width 200, zero margins, hgap 5 and c 3 give (200-10)/3 = 63 per
  // cell, leaving 1 pixel unused.
  const int cellWidth = (container->getWidth() - left -
                         QorWindow::scaleForDpi(getRightMargin(), dpi) - (c - 1) * hgap) /
                        c;
  const int cellHeight = (container->getHeight() - top -
                          QorWindow::scaleForDpi(getBottomMargin(), dpi) - (r - 1) * vgap) /
                         r;
  int next = 0;
  // The loop stops when components run out, so trailing cells of the last row stay empty.
  for (int row = 0; row < r && next < count; ++row) {
    const int y = top + row * (cellHeight + vgap);
    for (int col = 0; col < c && next < count; ++col) {
      const int x = left + col * (cellWidth + hgap);
      // Hidden components are placed too, so they keep their cell.
      container->getComponent(next++)->setBounds(x, y, cellWidth, cellHeight);
    }
  }
}

// Setters store only; the next layout pass uses the new values.
void QorGridLayout::setRows(int rows) { this->rows = rows; }
int QorGridLayout::getRows() const { return rows; }
void QorGridLayout::setCols(int cols) { this->cols = cols; }
int QorGridLayout::getCols() const { return cols; }
void QorGridLayout::setHgap(int hgap) { this->hgap = hgap; }
int QorGridLayout::getHgap() const { return hgap; }
void QorGridLayout::setVgap(int vgap) { this->vgap = vgap; }
int QorGridLayout::getVgap() const { return vgap; }
