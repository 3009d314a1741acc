// Questions about a task's summary list; see vhSumInfo.h.
#include "engine/tasks/vhSumInfo.h"

#include <cstdlib>

#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhckref.h"
#include "engine/tasks/vhvalset.h"

namespace {

constexpr int32_t kTotal = 2;
constexpr int32_t kAverage = 6;
constexpr int32_t kLowestWeight = 12;
constexpr int32_t kHighestWeight = 13;
constexpr int32_t kAny = 14;
constexpr int32_t kLayoutField = 2;
constexpr int32_t kValueField = 3;

// Function 14 counts only on a field with a precision; fields of other kinds have none.
bool counts(const SummaryFieldEntry* entry) {
  if (entry->function != kAny) return true;
  const auto* field = static_cast<const FieldDefinition*>(entry->field);
  if (field == nullptr || (field->kind != kLayoutField && field->kind != kValueField)) return false;
  if (field->kind == kLayoutField &&
      (field->layout.positionPart == nullptr || field->layout.positionPart->subKind > 2)) {
    return false;
  }
  // Starting at -1 makes a field whose precision vhgetprc leaves untouched count as having none,
  // while a precision of 0 does count.
  int32_t precision = -1;
  int32_t scale = -1;
  vhgetprc(field, &precision, &scale);
  return precision >= 0;
}

template <class Test>
int any(const SummaryFieldEntry* list, Test test) {
  // Ends at the first entry that passes both checks. A null list gives 0, so the callers that
  // forbid one must test for it themselves.
  for (const SummaryFieldEntry* e = list; e != nullptr; e = e->next) {
    if (counts(e) && test(e->function)) return 1;
  }
  return 0;
}

}  // namespace

int vhsuminfo_has_extended_functions(const SummaryFieldEntry* list) {
  // An entry of function 14 with a precision makes this 1 as well, since 14 differs from 2.
  return any(list, [](int32_t f) { return f != kTotal; });
}

int vhsuminfo_has_ordered_functions(const SummaryFieldEntry* list) {
  if (list == nullptr) vhinterr("VHSUMINFO", 1);
  return any(list, [](int32_t f) { return f == kLowestWeight || f == kHighestWeight; });
}

int vhsuminfo_has_summary_fields(const SummaryFieldEntry* list) {
  if (list == nullptr) vhinterr("VHSUMINFO", 2);
  // The test accepts every function, so the answer rests on counts alone: a list holding only
  // function 14 entries without a precision gives 0.
  return any(list, [](int32_t) { return true; });
}

int vhsuminfo_has_average(const SummaryFieldEntry* list) {
  return any(list, [](int32_t f) { return f == kAverage; });
}

int vhsuminfo_integrated_average(int32_t applicationType, const SummaryFieldEntry* list) {
  const char* setting = std::getenv("VARNHOLT_ISUM");
  // atoi also gives 0 for text that does not start with a number, so "no" turns the extension off
  // just as "0" does; the last condition keeps an empty setting from doing so.
  const bool off = setting != nullptr && std::atoi(setting) == 0 && setting[0] != '\0';
  return !off && applicationType == 1 && vhsuminfo_has_average(list) != 0 ? 1 : 0;
}
