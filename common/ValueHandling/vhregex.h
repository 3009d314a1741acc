// Regular-expression literals of the task language, compiled once into a small record: the
// compiled pattern (owned through an object collector, so it is freed with the collector even
// when the record is never freed) and a match vector sized for the pattern's groups.
#pragma once

#include <cstdint>

class ObjectCollector;
class GarbageCollectedMemoryAllocator;
struct RegexInfo;

struct vhregex {
  ObjectCollector* collector;
  GarbageCollectedMemoryAllocator* allocator;
  void* compiled;      // pcre2_code, null before a successful compile
  void* study;         // study data; PCRE2 needs none, so always null
  RegexInfo* registration;
  int32_t* matchVector;  // (groups + 1) x 3 integers
  int32_t matchVectorSize;
  int32_t groupCount;
  const char* errorText;
  int32_t errorOffset;
  vhregex* (*clone)(const vhregex* record);
  void (*free)(vhregex* record);
  char* pattern;  // NUL-terminated copy of the last pattern compiled
  int32_t utf8;
  void* spare;
};

// The compiled pattern as the collector holds it; deleting it frees the pattern.
struct RegexInfo {
  RegexInfo(void* compiled, void* study) : compiled(compiled), study(study) {}
  ~RegexInfo();
  RegexInfo(const RegexInfo&) = delete;
  RegexInfo& operator=(const RegexInfo&) = delete;
  void* compiled;
  void* study;
};

// A new zeroed record from the allocator.
vhregex* vhregex_new(ObjectCollector* collector, GarbageCollectedMemoryAllocator* allocator);
// Compiles the pattern (DOTALL, DOLLAR_ENDONLY, UTF-8 when the record's flag is set); 1 on
// success, 0 with the error text and offset in the record.
int vhregex_compile(const char* pattern, int32_t length, vhregex* record);
// Takes the compiled pattern back from the collector and frees it and the match vector.
void vhregex_free(vhregex* record);
