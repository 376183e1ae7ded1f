#pragma once
#include "tarvia.h"

class QorWindow;
class QorDimension;

// Base of every layout: margins of the container and a free mark. A window
// deletes the layout it holds (on replacement or its own destruction) only
// when the free mark is set.
class TARVIA_API QorLayoutManager {
 public:
  QorLayoutManager();
  QorLayoutManager(const QorLayoutManager& other);
  QorLayoutManager& operator=(const QorLayoutManager& other);
  virtual ~QorLayoutManager();

  // Called by QorWindow::add after the component joined the list; name is
  // the constraint given to add (may be null).
  virtual void addLayoutComponent(const char* name, QorWindow* component) = 0;
  virtual void removeLayoutComponent(QorWindow* component) = 0;
  // Callers pass a fresh 0 x 0 dimension; a layout may leave it unwritten.
  virtual void preferredLayoutSize(const QorWindow* container, QorDimension& size) = 0;
  virtual void minimumLayoutSize(const QorWindow* container, QorDimension& size) = 0;
  // Sizes and positions the children after the container's size changed.
  virtual void layoutContainer(QorWindow* container) = 0;

  // Argument order is top, bottom, left, right (not clockwise).
  void setMargin(int top, int bottom, int left, int right);
  int getTopMargin() const;
  int getBottomMargin() const;
  int getLeftMargin() const;
  int getRightMargin() const;

  bool isFree() const;
  void setFree(bool free);

 private:
  bool freeMark;
  int topMargin;
  int bottomMargin;
  int leftMargin;
  int rightMargin;
};
