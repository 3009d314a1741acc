// Small task-control services; see vhtcsvc.h.
#include "engine/tasks/vhtcsvc.h"

#include <cstring>

#include "common/Generic/Utilities/RegularExpression.h"
#include "engine/api/vhthread.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"

int vh_contains_bytes(const void* text, int32_t textLength, const void* pattern,
                      int32_t patternLength) {
  // Tested before the text length, so an empty pattern is found even in an empty text.
  if (patternLength <= 0) return 1;
  // The pattern length is at least 1 by now, so a negative text length also ends here and the
  // casts below never see a negative number.
  if (textLength < patternLength) return 0;
  return memmem(text, static_cast<size_t>(textLength), pattern,
                static_cast<size_t>(patternLength)) != nullptr
             ? 1
             : 0;
}

int vh_match_pattern(const void* text, int32_t length, RegularExpression* pattern) {
  // An empty text is still handed to the pattern, which may match it.
  if (pattern == nullptr || length < 0) return 0;
  return pattern->matches(static_cast<const char*>(text), static_cast<size_t>(length)) ==
                 RegularExpression::Result::Match
             ? 1
             : 0;
}

int vh_compare_nocase(const char* text, int32_t textLength, const char* name, int32_t nameLength) {
  const int32_t common = textLength < nameLength ? textLength : nameLength;
  for (int32_t i = 0; i < common; ++i) {
    unsigned char a = static_cast<unsigned char>(text[i]);
    unsigned char b = static_cast<unsigned char>(name[i]);
    // Folding by hand keeps the result independent of the locale. Bytes above 127 stay as they are
    // and, being unsigned, sort after every ASCII letter.
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return a < b ? -1 : 1;
  }
  // Reached only when the common part agrees: "Key" against "KEYS" matches for three characters,
  // then the shorter length gives -1.
  if (textLength == nameLength) return 0;
  return textLength < nameLength ? -1 : 1;
}

int vh_monitor_wait_seconds() { return vhthread_is(vhthread_master()) != 0 ? 15 : 200; }

int vh_is_binary_digits(const char* text, int32_t length) {
  // The first other character ends the scan, and an empty text gives 0.
  for (int32_t i = 0; i < length; ++i)
    if (text[i] != '0' && text[i] != '1') return 1;
  return 0;
}

int vhlocale_name_is_native(const char* name) {
  // Answered first because strcmp must not be given a null pointer.
  if (name == nullptr) return 1;
  return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ? 0 : 1;
}

int vh_join_side_count(const TaskDefinition* task) {
  if (task == nullptr || task->taskType != 4) return 0;
  int count = 0;
  for (const JoinSide* side = task->joinSides; side != nullptr; side = side->next) ++count;
  return count;
}
