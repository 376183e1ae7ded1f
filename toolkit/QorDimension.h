#pragma once
#include "tarvia.h"

// A width and height pair; values are stored unchecked (negatives included).
// Copies are plain value copies.
class TARVIA_API QorDimension {
 public:
  QorDimension();
  QorDimension(int width, int height);
  QorDimension(const QorDimension& other);
  QorDimension& operator=(const QorDimension& other);
  virtual ~QorDimension();

  void setWidth(int width);
  int getWidth() const;
  void setHeight(int height);
  int getHeight() const;
  // Writes this pair into target.
  void copy(QorDimension& target) const;

 private:
  void init(int width, int height);

  int width;
  int height;
};
