#pragma once
#include "tarvia.h"
#include "QorLayoutManager.h"

// Lines the children up left to right at their preferred sizes, wrapping to a
// new row when the next one does not fit, and aligns each row.
class TARVIA_API QorFlowLayout : public QorLayoutManager {
 public:
  // Alignment 4 behaves as ALIGN_RIGHT; any other value as ALIGN_LEFT.
  enum { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };

  QorFlowLayout();                        // left, gaps 5
  explicit QorFlowLayout(int alignment);  // gaps 5
  QorFlowLayout(int hgap, int vgap);      // left alignment
  QorFlowLayout(int alignment, int hgap, int vgap);
  QorFlowLayout(const QorFlowLayout& other);
  QorFlowLayout& operator=(const QorFlowLayout& other);
  virtual ~QorFlowLayout();

  // Null when memory runs out.
  static QorFlowLayout* create();
  static QorFlowLayout* create(int alignment);
  static QorFlowLayout* create(int hgap, int vgap);
  static QorFlowLayout* create(int alignment, int hgap, int vgap);

  virtual void addLayoutComponent(const char* name, QorWindow* component);
  virtual void removeLayoutComponent(QorWindow* component);
  virtual void preferredLayoutSize(const QorWindow* container, QorDimension& size);
  virtual void minimumLayoutSize(const QorWindow* container, QorDimension& size);
  virtual void layoutContainer(QorWindow* container);

  void setAlignment(int alignment);
  int getAlignment() const;
  // The gaps set the margins only at construction; later changes keep them.
  void setHgap(int hgap);
  int getHgap() const;
  void setVgap(int vgap);
  int getVgap() const;

 private:
  void init(int alignment, int hgap, int vgap);
  void moveComponents(QorWindow* container, int x, int y, int width, int height, int rowStart,
                      int rowEnd);

  int alignment;
  int hgap;
  int vgap;
};
