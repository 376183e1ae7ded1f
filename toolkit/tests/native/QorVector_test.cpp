#include "QorVector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

char a = 'a', b = 'b', c = 'c', e = 'e';

// Reads the elements back as letters without changing the vector.
std::string contents(const QorVector& v) {
  std::string s;
  for (int i = 0; i < v.getSize(); ++i) s += *static_cast<char*>(v.elementAt(i));
  return s;
}

// Elements here are not heap blocks: take them out before the vector frees them.
void drain(QorVector& v) {
  while (v.getSize() > 0) v.pop();
}

struct EditCase {
  const char* name;
  const char* start;
  enum { Insert, Remove, Get, Pop, ElementAt } op;
  int index;
  const char* expected;  // contents afterwards
  char* returned;        // for removals and lookups
};

TEST(QorVector, InsertRemoveAndLookupCases) {
  const EditCase cases[] = {
      {"insert first", "ab", EditCase::Insert, 0, "eab", nullptr},
      {"insert middle", "ab", EditCase::Insert, 1, "aeb", nullptr},
      {"insert at size", "ab", EditCase::Insert, 2, "abe", nullptr},
      {"insert negative appends", "ab", EditCase::Insert, -1, "abe", nullptr},
      {"insert beyond appends", "ab", EditCase::Insert, 99, "abe", nullptr},
      {"remove first", "abc", EditCase::Remove, 0, "bc", &a},
      {"remove last", "abc", EditCase::Remove, 2, "ab", &c},
      {"remove at size", "abc", EditCase::Remove, 3, "abc", nullptr},
      {"remove negative", "abc", EditCase::Remove, -1, "abc", nullptr},
      {"get takes out", "ab", EditCase::Get, 0, "b", &a},
      {"get negative", "ab", EditCase::Get, -5, "ab", nullptr},
      {"pop", "abc", EditCase::Pop, 0, "ab", &c},
      {"pop empty", "", EditCase::Pop, 0, "", nullptr},
      {"elementAt keeps", "a", EditCase::ElementAt, 0, "a", &a},
      {"elementAt at size", "a", EditCase::ElementAt, 1, "a", nullptr},
      {"elementAt negative", "a", EditCase::ElementAt, -1, "a", nullptr},
  };
  for (const EditCase& t : cases) {
    SCOPED_TRACE(t.name);
    QorVector v;
    for (const char* p = t.start; *p; ++p) v.put(*p == 'a' ? &a : *p == 'b' ? &b : &c);
    void* got = nullptr;
    switch (t.op) {
      case EditCase::Insert: v.insert(&e, t.index); break;
      case EditCase::Remove: got = v.remove(t.index); break;
      case EditCase::Get: got = v.get(t.index); break;
      case EditCase::Pop: got = v.pop(); break;
      case EditCase::ElementAt: got = v.elementAt(t.index); break;
    }
    EXPECT_EQ(t.expected, contents(v));
    EXPECT_EQ(static_cast<void*>(t.returned), got);
    // Slots past the last element read as empty again.
    EXPECT_EQ(nullptr, v.elementAt(v.getSize()));
    drain(v);
  }
}

TEST(QorVector, GrowsLinearlyAndKeepsOrder) {
  QorVector v;
  std::vector<int> values(35);
  for (int i = 0; i < 35; ++i) {
    values[i] = i;
    v.put(&values[i]);
  }
  ASSERT_EQ(35, v.getSize());
  for (int i = 0; i < 35; ++i) EXPECT_EQ(&values[i], v.elementAt(i)) << i;
  // Insert at the front across a growth boundary (size 35 -> 40 slots).
  int front = -1;
  for (int i = 0; i < 6; ++i) v.insert(&front, 0);
  EXPECT_EQ(41, v.getSize());
  EXPECT_EQ(&values[0], v.elementAt(6));
  EXPECT_EQ(&values[34], v.elementAt(40));
  drain(v);
}

TEST(QorVector, InvalidConstructorArgumentsStillGrow) {
  const int args[][2] = {{-5, 0}, {0, -3}, {0, 1}, {1, 0}};
  for (const auto& arg : args) {
    SCOPED_TRACE(std::to_string(arg[0]) + "," + std::to_string(arg[1]));
    QorVector v(arg[0], arg[1]);
    char x[3] = {'x', 'y', 'z'};
    for (char& ch : x) v.put(&ch);
    EXPECT_EQ(3, v.getSize());
    EXPECT_EQ(&x[2], v.elementAt(2));
    drain(v);
  }
}

// Run under ASan natively: a leak or double free of the blocks fails the test.
TEST(QorVector, RemoveAllReleasesHeapBlocksAndKeepsCapacity) {
  QorVector v(2, 1);
  v.put(std::malloc(16));
  v.put(nullptr);
  v.put(std::malloc(32));
  v.removeAll();
  EXPECT_EQ(0, v.getSize());
  EXPECT_EQ(nullptr, v.elementAt(0));
  // Reusable afterwards; the destructor releases what is left.
  v.put(std::malloc(8));
  v.put(std::malloc(8));
  EXPECT_EQ(2, v.getSize());
}

}  // namespace
