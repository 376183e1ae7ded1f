/*
 * Arranges up to five child windows of a container into North, South, East, West and Center
 * regions, and reports the size that arrangement wants. Components are bound to a region by name
 * through addLayoutComponent, which keeps each component in at most one slot of the regions array.
 * preferredLayoutSize and layoutContainer then read that array, skipping empty slots and hidden
 * components. Gaps and margins are stored unscaled and converted with the container's DPI on every
 * pass, so a DPI change needs no call here beyond a new layout.
 */
#include "QorBorderLayout.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "QorDimension.h"
#include "QorWindow.h"

// Callers pass these to addLayoutComponent, which compares by content with strcmp, so any equal
// string selects the same region.
const char* const QorBorderLayout::CENTER = "Center";
const char* const QorBorderLayout::NORTH = "North";
const char* const QorBorderLayout::SOUTH = "South";
const char* const QorBorderLayout::EAST = "East";
const char* const QorBorderLayout::WEST = "West";

// Region index order: Center first, so an unknown or null name falls to 0.
const char* const QorBorderLayout::names[REGION_COUNT] = {"Center", "North", "South", "East",
                                                          "West"};

// Default gaps are 5 on both axes.
QorBorderLayout::QorBorderLayout() { init(5, 5); }

QorBorderLayout::QorBorderLayout(int hgap, int vgap) { init(hgap, vgap); }

// The defaulted copy duplicates the region pointers, so both layouts then name the same
// components.
QorBorderLayout::QorBorderLayout(const QorBorderLayout& other) = default;

QorBorderLayout& QorBorderLayout::operator=(const QorBorderLayout& other) = default;

QorBorderLayout::~QorBorderLayout() {}

// Allocation failure returns null instead of throwing.
QorBorderLayout* QorBorderLayout::create() { return new (std::nothrow) QorBorderLayout(); }

QorBorderLayout* QorBorderLayout::create(int hgap, int vgap) {
  return new (std::nothrow) QorBorderLayout(hgap, vgap);
}

void QorBorderLayout::init(int hgap, int vgap) {
  this->hgap = hgap;
  this->vgap = vgap;
  // Every region starts empty, so layout and size passes skip them until components are added.
  for (QorWindow*& region : regions) region = nullptr;
}

bool QorBorderLayout::isChildVisible(QorWindow* component) {
  // A null slot and a hidden component are treated alike: neither is sized nor placed.
  return component != nullptr && component->isVisible();
}

// Names match exactly and case-sensitively; a null or unrecognised name lands in Center.
void QorBorderLayout::addLayoutComponent(const char* name, QorWindow* component) {
  int index = REGION_CENTER;
  if (name != nullptr) {
    for (int i = 0; i < REGION_COUNT; ++i) {
      if (std::strcmp(name, names[i]) == 0) {
        index = i;
        break;
      }
    }
  }
  // Clearing first keeps a component in one region only, so moving it from East to West leaves
  // East empty; a null component just empties the target region.
  removeLayoutComponent(component);
  // Whatever held this region before is replaced here.
  regions[index] = component;
}

void QorBorderLayout::removeLayoutComponent(QorWindow* component) {
  for (QorWindow*& region : regions) {
    if (region == component) region = nullptr;
  }
}

// Unlike the JDK's BorderLayout, hgap is counted once per piece stacked
// vertically (North, Center, South) and vgap once per piece side by side
// (East, West, Center); nested panels of the main form are sized by it.
void QorBorderLayout::preferredLayoutSize(const QorWindow* container, QorDimension& size) {
  int width = 0;
  int height = 0;
  int sideCount = 0;
  int stackCount = 0;
  // Side-by-side pieces add their widths and take the tallest height; Center counts both here and
  // as a stacked piece.
  const int sideOrder[] = {REGION_EAST, REGION_WEST, REGION_CENTER};
  for (int region : sideOrder) {
    if (!isChildVisible(regions[region])) continue;
    QorDimension d;
    regions[region]->getPreferredSize(d);
    width += d.getWidth();
    height = std::max(height, d.getHeight());
    ++sideCount;
    // Example: East 50x20 and Center 100x30 give width 150, height 30, sideCount 2 and stackCount
    // 1.
    if (region == REGION_CENTER) ++stackCount;
  }
  // Stacked pieces take the widest width and add their heights: with North 80x10 after the example
  // above, width stays 150, height becomes 40, and stackCount becomes 2.
  const int stackOrder[] = {REGION_NORTH, REGION_SOUTH};
  for (int region : stackOrder) {
    if (!isChildVisible(regions[region])) continue;
    QorDimension d;
    regions[region]->getPreferredSize(d);
    width = std::max(width, d.getWidth());
    height += d.getHeight();
    ++stackCount;
  }
  // The container is read only for its DPI and must not be null.
  const int dpi = container->getDpi();
  width +=
      QorWindow::scaleForDpi(getLeftMargin(), dpi) + QorWindow::scaleForDpi(getRightMargin(), dpi);
  height +=
      QorWindow::scaleForDpi(getTopMargin(), dpi) + QorWindow::scaleForDpi(getBottomMargin(), dpi);
  // Continuing the example with zero margins and gaps scaled to 5, one hgap and one vgap are
  // added, giving 155x45.
  if (stackCount > 1) width += (stackCount - 1) * QorWindow::scaleForDpi(hgap, dpi);
  if (sideCount > 1) height += (sideCount - 1) * QorWindow::scaleForDpi(vgap, dpi);
  size.setWidth(width);
  size.setHeight(height);
}

// The minimum is the preferred size; nothing is shrunk.
void QorBorderLayout::minimumLayoutSize(const QorWindow* container, QorDimension& size) {
  preferredLayoutSize(container, size);
}

// Gaps and margins are pixels at 96 DPI, applied at the container's DPI.
void QorBorderLayout::layoutContainer(QorWindow* container) {
  const int dpi = container->getDpi();
  const int hgap = QorWindow::scaleForDpi(this->hgap, dpi);
  const int vgap = QorWindow::scaleForDpi(this->vgap, dpi);
  int top = QorWindow::scaleForDpi(getTopMargin(), dpi);
  int bottom = container->getHeight() - QorWindow::scaleForDpi(getBottomMargin(), dpi);
  int left = QorWindow::scaleForDpi(getLeftMargin(), dpi);
  int right = container->getWidth() - QorWindow::scaleForDpi(getRightMargin(), dpi);

  // One dimension for all regions, never reset: a region whose component
  // leaves it unwritten (an empty flow container) inherits the size read
  // for the region before it.
  QorDimension d;
  // Order matters: North and South take the full inner width first, then East and West get only
  // the height left between them, and Center gets the remainder. Example with a 200x100 container,
  // zero margins, gaps of 5, North 20 high, South 10 high, East 30 wide: North (0,0,200,20), South
  // (0,90,200,10), East (170,25,30,60), Center (0,25,135,60).
  if (isChildVisible(regions[REGION_NORTH])) {
    QorWindow* c = regions[REGION_NORTH];
    c->getPreferredSize(d);
    c->setBounds(left, top, right - left, d.getHeight());
    top += d.getHeight() + vgap;
  }
  if (isChildVisible(regions[REGION_SOUTH])) {
    QorWindow* c = regions[REGION_SOUTH];
    c->getPreferredSize(d);
    c->setBounds(left, bottom - d.getHeight(), right - left, d.getHeight());
    bottom -= d.getHeight() + vgap;
  }
  if (isChildVisible(regions[REGION_EAST])) {
    QorWindow* c = regions[REGION_EAST];
    c->getPreferredSize(d);
    c->setBounds(right - d.getWidth(), top, d.getWidth(), bottom - top);
    right -= d.getWidth() + hgap;
  }
  if (isChildVisible(regions[REGION_WEST])) {
    QorWindow* c = regions[REGION_WEST];
    c->getPreferredSize(d);
    c->setBounds(left, top, d.getWidth(), bottom - top);
    left += d.getWidth() + hgap;
  }
  if (isChildVisible(regions[REGION_CENTER])) {
    // Center is not sized by its preferred size; it receives the leftover rectangle as computed,
    // without clamping.
    regions[REGION_CENTER]->setBounds(left, top, right - left, bottom - top);
  }
}

// Gap setters only store the value; the next layout or size pass uses it.
void QorBorderLayout::setHgap(int hgap) { this->hgap = hgap; }
int QorBorderLayout::getHgap() const { return hgap; }
void QorBorderLayout::setVgap(int vgap) { this->vgap = vgap; }
int QorBorderLayout::getVgap() const { return vgap; }
