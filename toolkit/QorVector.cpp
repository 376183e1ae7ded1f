/*
 * Growable array of void pointers: removeAll and the destructor free each stored element with
 * std::free, while remove, get and pop hand it back unfreed; out-of-range indexes yield null.
 */
#include "QorVector.h"

#include <cstdlib>
#include <cstring>

// Negative capacity becomes 0 and an increment below 1 becomes 1.
QorVector::QorVector(int capacity, int increment)
    : capacity(capacity < 0 ? 0 : capacity),
      increment(increment < 1 ? 1 : increment),
      size(0),
      buffer(nullptr) {
  if (this->capacity > 0) {
    buffer = static_cast<void**>(std::calloc(this->capacity, sizeof(void*)));
    // A failed allocation leaves an empty vector that grows on first insert.
    if (buffer == nullptr) this->capacity = 0;
  }
}

QorVector::~QorVector() {
  removeAll();
  std::free(buffer);
}

void QorVector::put(void* element) { insert(element, size); }

void QorVector::insert(void* element, int index) {
  // An out-of-range index appends.
  if (index > size || index < 0) index = size;
  if (size >= capacity) {
    int newCapacity = capacity + increment;
    while (size >= newCapacity) newCapacity += increment;
    void** grown = static_cast<void**>(std::calloc(newCapacity, sizeof(void*)));
    // On failure the element is not stored and the caller keeps it.
    if (grown == nullptr) return;
    if (size > 0) std::memcpy(grown, buffer, size * sizeof(void*));
    std::free(buffer);
    buffer = grown;
    capacity = newCapacity;
  }
  for (int i = size; i > index; --i) buffer[i] = buffer[i - 1];
  buffer[index] = element;
  ++size;
}

void* QorVector::elementAt(int index) const {
  if (index < 0 || index >= size) return nullptr;
  return buffer[index];
}

void* QorVector::get(int index) { return remove(index); }

void* QorVector::remove(int index) {
  if (index < 0 || index >= size) return nullptr;
  void* element = buffer[index];
  --size;
  for (int i = index; i < size; ++i) buffer[i] = buffer[i + 1];
  buffer[size] = nullptr;
  return element;
}

// On an empty vector the index is -1, so this returns null.
void* QorVector::pop() { return remove(size - 1); }

int QorVector::getSize() const { return size; }

void QorVector::removeAll() {
  for (int i = 0; i < size; ++i) {
    std::free(buffer[i]);
    buffer[i] = nullptr;
  }
  size = 0;
}
