// One part of a name as written in a task text: A.B[2].C is the list C, [2], B, A (last part
// written first; a subscript part stands before the name part it follows in the text).
#pragma once

#include <cstdint>

struct QualifiedNamePart {
  std::int32_t length;
  const char* text;           // null for a subscript part
  std::int32_t subscript;     // 1 or more for a subscript part, 0 for a name part
  QualifiedNamePart* next;    // the next outer part
};
