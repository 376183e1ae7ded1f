/*
 * Declares the equal-cell grid layout manager with row, column and gap settings, nothrow
 * factories, and the hooks a container calls for sizing and placement.
 */
#pragma once
#include "tarvia.h"
#include "QorLayoutManager.h"

class QorWindow;
class QorDimension;

// Equal cells, filled row by row in component-list order.
class TARVIA_API QorGridLayout : public QorLayoutManager {
 public:
  QorGridLayout();
  QorGridLayout(int rows, int cols);
  QorGridLayout(int rows, int cols, int hgap, int vgap);
  QorGridLayout(const QorGridLayout& other);
  QorGridLayout& operator=(const QorGridLayout& other);
  virtual ~QorGridLayout();

  static QorGridLayout* create();
  static QorGridLayout* create(int rows, int cols);
  static QorGridLayout* create(int rows, int cols, int hgap, int vgap);

  virtual void addLayoutComponent(const char* name, QorWindow* component);
  virtual void removeLayoutComponent(QorWindow* component);
  virtual void preferredLayoutSize(const QorWindow* container, QorDimension& size);
  virtual void minimumLayoutSize(const QorWindow* container, QorDimension& size);
  virtual void layoutContainer(QorWindow* container);

  void setRows(int rows);
  int getRows() const;
  void setCols(int cols);
  int getCols() const;
  void setHgap(int hgap);
  int getHgap() const;
  void setVgap(int vgap);
  int getVgap() const;

 private:
  void init(int rows, int cols, int hgap, int vgap);

  // When positive, fixes the row count in layout and leaves cols unused there.
  int rows;
  // Used by the layout pass only when rows is not positive; a non-positive value then stops
  // layout.
  int cols;
  // Both gaps are unscaled values converted with the container's DPI at use.
  int hgap;
  int vgap;
};
