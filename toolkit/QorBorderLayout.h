/*
 * Declares the five-region layout manager, its region name constants, nothrow factories, and the
 * layout hooks that a container calls to bind components and to size and place them.
 */
#pragma once
#include "tarvia.h"
#include "QorLayoutManager.h"

class QorWindow;
class QorDimension;

// Five regions: North and South take the full inner width at the top and
// bottom, East and West the height left between them, Center the rest.
class TARVIA_API QorBorderLayout : public QorLayoutManager {
 public:
  // Region names for addLayoutComponent; matching goes by string content against the private names
  // table.
  static const char* const CENTER;
  static const char* const NORTH;
  static const char* const SOUTH;
  static const char* const EAST;
  static const char* const WEST;

  QorBorderLayout();
  QorBorderLayout(int hgap, int vgap);
  QorBorderLayout(const QorBorderLayout& other);
  QorBorderLayout& operator=(const QorBorderLayout& other);
  virtual ~QorBorderLayout();

  static QorBorderLayout* create();
  static QorBorderLayout* create(int hgap, int vgap);

  virtual void addLayoutComponent(const char* name, QorWindow* component);
  virtual void removeLayoutComponent(QorWindow* component);
  virtual void preferredLayoutSize(const QorWindow* container, QorDimension& size);
  virtual void minimumLayoutSize(const QorWindow* container, QorDimension& size);
  virtual void layoutContainer(QorWindow* container);

  void setHgap(int hgap);
  int getHgap() const;
  void setVgap(int vgap);
  int getVgap() const;

 private:
  // Indexes both regions and names; Center is 0 so it serves as the fallback region.
  enum { REGION_CENTER, REGION_NORTH, REGION_SOUTH, REGION_EAST, REGION_WEST, REGION_COUNT };

  void init(int hgap, int vgap);
  bool isChildVisible(QorWindow* component);

  static const char* const names[REGION_COUNT];

  // One component per region, null when empty; addLayoutComponent keeps a component in at most one
  // slot.
  QorWindow* regions[REGION_COUNT];
  // Both gaps are unscaled values, converted with the container's DPI during each pass.
  int hgap;
  int vgap;
};
