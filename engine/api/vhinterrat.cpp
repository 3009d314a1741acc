// The internal-error stop of the class-based modules; see vhinterrat.h.
#include "engine/api/vhinterrat.h"

#include <algorithm>
#include <cstring>

#include "engine/api/vherrframe.h"

namespace {

constexpr int32_t kTextCapacity = 512;

// Appends at most what remains of the capacity; returns the new length.
int32_t appendCut(char* text, int32_t used, const char* bytes, int32_t length) {
  const int32_t take = std::max<int32_t>(0, std::min(length, kTextCapacity - used));
  if (take > 0) std::memcpy(text + used, bytes, static_cast<size_t>(take));
  return used + take;
}

}  // namespace

void report_internal_error_at(const char* detail, int32_t detailLength, const char* sourceName,
                              int32_t nameLength, int caseNumber) {
  char text[kTextCapacity + 1];
  int32_t used = 0;
  if (sourceName != nullptr) used = appendCut(text, used, sourceName, nameLength);
  if (detail != nullptr) {
    used = appendCut(text, used, " : ", 3);
    used = appendCut(text, used, detail, detailLength);
  }
  text[used] = '\0';
  vhinterr(text, caseNumber);
}
