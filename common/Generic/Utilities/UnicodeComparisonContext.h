// What the engine's plain compare functions receive (by the address of a pointer to it): the
// comparator, the success of the last comparison and a buffer for its error text.
#pragma once

class UnicodeComparator;

struct UnicodeComparisonContext {
  UnicodeComparator* comparator;
  int ok;             // 1 at creation
  char* errorText;    // caller's buffer, or null
  int errorCapacity;  // its capacity on entry; the copied length after a failure
};
