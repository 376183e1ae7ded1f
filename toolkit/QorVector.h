#pragma once
#include "tarvia.h"

// Growable array of untyped pointers; grows linearly by a fixed increment and
// never shrinks. Elements still stored at removeAll or destruction are treated
// as raw malloc blocks and released with free(), without any destructor.
// Take out anything that needs its destructor run before that happens.
//
// Copying is deleted: a copy would share (and later free) the same elements.
class TARVIA_API QorVector {
 public:
  // A capacity below 0 is raised to 0 and an increment below 1 to 1, so a
  // full vector can always grow.
  QorVector(int capacity = 10, int increment = 10);
  QorVector(const QorVector&) = delete;
  QorVector& operator=(const QorVector&) = delete;
  virtual ~QorVector();

  // Appends (insert at index size).
  void put(void* element);
  // An index below 0 or above size appends. If the buffer cannot grow
  // (out of memory) the element is not stored.
  void insert(void* element, int index);
  // Null for an index outside 0..size-1; the vector is unchanged.
  void* elementAt(int index) const;
  // Same as remove: takes the element out.
  void* get(int index);
  // Takes the element out and closes the gap; null for an index outside
  // 0..size-1.
  void* remove(int index);
  // Takes out the last element; null when empty.
  void* pop();
  int getSize() const;
  // free() on every stored element, then size 0; capacity is kept.
  void removeAll();

 private:
  int capacity;
  int increment;
  int size;
  void** buffer;
};
