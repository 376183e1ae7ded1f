/*
 * Holds the state every layout shares: four margins, stored exactly as given with no range check,
 * and a free mark, all zero or false after default construction.
 */
#include "QorLayoutManager.h"

QorLayoutManager::QorLayoutManager()
    : freeMark(false), topMargin(0), bottomMargin(0), leftMargin(0), rightMargin(0) {}

// The copy carries the free mark too, so original and copy both report isFree.
QorLayoutManager::QorLayoutManager(const QorLayoutManager& other) = default;

QorLayoutManager& QorLayoutManager::operator=(const QorLayoutManager& other) = default;

QorLayoutManager::~QorLayoutManager() {}

void QorLayoutManager::setMargin(int top, int bottom, int left, int right) {
  topMargin = top;
  bottomMargin = bottom;
  leftMargin = left;
  rightMargin = right;
}

int QorLayoutManager::getTopMargin() const { return topMargin; }

int QorLayoutManager::getBottomMargin() const { return bottomMargin; }

int QorLayoutManager::getLeftMargin() const { return leftMargin; }

int QorLayoutManager::getRightMargin() const { return rightMargin; }

bool QorLayoutManager::isFree() const { return freeMark; }

void QorLayoutManager::setFree(bool free) { freeMark = free; }
