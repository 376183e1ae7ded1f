/*
 * Implements a plain width and height value type; every constructor and copy goes through init,
 * which stores both values as given.
 */
#include "QorDimension.h"

QorDimension::QorDimension() { init(0, 0); }

QorDimension::QorDimension(int width, int height) { init(width, height); }

QorDimension::QorDimension(const QorDimension& other) = default;

QorDimension& QorDimension::operator=(const QorDimension& other) = default;

QorDimension::~QorDimension() {}

void QorDimension::setWidth(int width) { this->width = width; }

int QorDimension::getWidth() const { return width; }

void QorDimension::setHeight(int height) { this->height = height; }

int QorDimension::getHeight() const { return height; }

// Overwrites both values of target; this object is unchanged.
void QorDimension::copy(QorDimension& target) const { target.init(width, height); }

void QorDimension::init(int width, int height) {
  this->width = width;
  this->height = height;
}
