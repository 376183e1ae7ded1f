#include "QorFlowLayout.h"

#include <algorithm>
#include <new>

#include "QorDimension.h"
#include "QorWindow.h"

QorFlowLayout::QorFlowLayout() { init(ALIGN_LEFT, 5, 5); }

QorFlowLayout::QorFlowLayout(int alignment) { init(alignment, 5, 5); }

QorFlowLayout::QorFlowLayout(int hgap, int vgap) { init(ALIGN_LEFT, hgap, vgap); }

QorFlowLayout::QorFlowLayout(int alignment, int hgap, int vgap) { init(alignment, hgap, vgap); }

QorFlowLayout::QorFlowLayout(const QorFlowLayout& other) = default;

QorFlowLayout& QorFlowLayout::operator=(const QorFlowLayout& other) = default;

QorFlowLayout::~QorFlowLayout() {}

QorFlowLayout* QorFlowLayout::create() { return new (std::nothrow) QorFlowLayout(); }

QorFlowLayout* QorFlowLayout::create(int alignment) {
  return new (std::nothrow) QorFlowLayout(alignment);
}

QorFlowLayout* QorFlowLayout::create(int hgap, int vgap) {
  return new (std::nothrow) QorFlowLayout(hgap, vgap);
}

QorFlowLayout* QorFlowLayout::create(int alignment, int hgap, int vgap) {
  return new (std::nothrow) QorFlowLayout(alignment, hgap, vgap);
}

void QorFlowLayout::init(int alignment, int hgap, int vgap) {
  this->alignment = alignment;
  this->hgap = hgap;
  this->vgap = vgap;
  setMargin(vgap, vgap, hgap, hgap);
}

// The flow layout works on the container's own component list.
void QorFlowLayout::addLayoutComponent(const char*, QorWindow*) {}

void QorFlowLayout::removeLayoutComponent(QorWindow*) {}

namespace {

// The visible components side by side as the given size query answers:
// their widths with hgap before each one past list index 0, and the tallest
// height.
QorDimension visibleRow(const QorWindow* container, int hgap,
                        void (QorWindow::*sizeOf)(QorDimension&) const) {
  int width = 0;
  int maxHeight = 0;
  const int count = container->getComponentCount();
  for (int i = 0; i < count; ++i) {
    QorWindow* component = container->getComponent(i);
    if (!component->isVisible()) continue;
    QorDimension d;
    (component->*sizeOf)(d);
    maxHeight = std::max(maxHeight, d.getHeight());
    if (i > 0) width += hgap;
    width += d.getWidth();
  }
  return QorDimension(width, maxHeight);
}

}  // namespace

// Gaps and margins are pixels at 96 DPI, applied at the container's DPI.
// Unlike Java's FlowLayout the margins do not count here: twice the gaps
// stand in for them, and the gap test goes by list index, not by the number
// of components placed. An empty container leaves size unwritten.
void QorFlowLayout::preferredLayoutSize(const QorWindow* container, QorDimension& size) {
  if (container->getComponentCount() == 0) return;
  const int h = container->scale(hgap);
  const QorDimension row = visibleRow(container, h, &QorWindow::getPreferredSize);
  size.setWidth(row.getWidth() + 2 * h);
  size.setHeight(row.getHeight() + 2 * container->scale(vgap));
}

void QorFlowLayout::minimumLayoutSize(const QorWindow* container, QorDimension& size) {
  const int h = container->scale(hgap);
  const QorDimension row = visibleRow(container, h, &QorWindow::getMinimumSize);
  size.setWidth(row.getWidth() + 2 * h);
  size.setHeight(row.getHeight() + 2 * container->scale(vgap));
}

// Not Java's FlowLayout arithmetic, on purpose: the program's forms are laid
// out by these rules. The first row's height starts at the top margin rather
// than 0, and the remaining width handed to moveComponents is maxWidth - x
// where x already includes the left margin, so the left margin is counted
// twice and rows are aligned within W - 2*left - right.
void QorFlowLayout::layoutContainer(QorWindow* container) {
  const int dpi = container->getDpi();
  const int left = QorWindow::scaleForDpi(getLeftMargin(), dpi);
  const int top = QorWindow::scaleForDpi(getTopMargin(), dpi);
  const int hgap = QorWindow::scaleForDpi(this->hgap, dpi);
  const int vgap = QorWindow::scaleForDpi(this->vgap, dpi);
  const int maxWidth = container->getWidth() - left - QorWindow::scaleForDpi(getRightMargin(), dpi);
  int x = left;
  int y = top;
  int rowHeight = top;
  int rowStart = 0;
  const int count = container->getComponentCount();
  for (int i = 0; i < count; ++i) {
    QorWindow* component = container->getComponent(i);
    if (!component->isVisible()) continue;
    QorDimension pref;
    component->getPreferredSize(pref);
    component->setSize(pref.getWidth(), pref.getHeight());
    // The gap is not part of the fit test.
    if (x == left || x + pref.getWidth() <= maxWidth) {
      if (x > left) x += hgap;
      x += pref.getWidth();
      rowHeight = std::max(rowHeight, pref.getHeight());
    } else {
      moveComponents(container, left, y, maxWidth - x, rowHeight, rowStart, i);
      x = left + pref.getWidth();
      y += vgap + rowHeight;
      rowHeight = pref.getHeight();
      rowStart = i;
    }
  }
  moveComponents(container, left, y, maxWidth - x, rowHeight, rowStart, count);
}

void QorFlowLayout::moveComponents(QorWindow* container, int x, int y, int width, int height,
                                   int rowStart, int rowEnd) {
  const int hgap = container->scale(this->hgap);
  switch (alignment) {
    case ALIGN_CENTER:
      x += width / 2;  // width may be negative: the row then shifts left
      break;
    case ALIGN_RIGHT:
    case 4: x += width; break;
    default: break;
  }
  for (int i = rowStart; i < rowEnd; ++i) {
    QorWindow* component = container->getComponent(i);
    if (!component->isVisible()) continue;
    component->setLocation(x, y + (height - component->getHeight()) / 2);
    x += component->getWidth() + hgap;
  }
}

void QorFlowLayout::setAlignment(int alignment) { this->alignment = alignment; }

int QorFlowLayout::getAlignment() const { return alignment; }

void QorFlowLayout::setHgap(int hgap) { this->hgap = hgap; }

int QorFlowLayout::getHgap() const { return hgap; }

void QorFlowLayout::setVgap(int vgap) { this->vgap = vgap; }

int QorFlowLayout::getVgap() const { return vgap; }
