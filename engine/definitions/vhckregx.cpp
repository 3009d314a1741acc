// Regular expressions of conditions and sub-field formats, compiled once before a run; see
// vhckboo.h.
#include <string>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/ValueHandling/vhregex.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/api/vherrframe.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/execution/RunContext.h"

namespace {

constexpr int kMsgPatternSyntax = 969;    // RESYNTAXERR
constexpr int kMsgSubfieldNumber = 163;   // BADSUBFIELDNUM

// A new pattern record for the operand's expression (matched by character when its options
// ask for it), from the invocation's collector and allocator.
vhregex* newRecord(const RegexOperand* operand, ObjectCollector* collector,
                   GarbageCollectedMemoryAllocator* allocator) {
  vhregex* record = vhregex_new(collector, allocator);
  record->utf8 = operand->options != 0 ? 1 : 0;
  return record;
}

const char* patternOf(const RegexOperand* operand) {
  return operand->pattern != nullptr ? operand->pattern : "";
}

int32_t lengthOf(const RegexOperand* operand) {
  return operand->patternLength > 0 ? operand->patternLength : 0;
}

}  // namespace

int vhckregx(RegexOperand* operand) {
  if (operand->compiled != nullptr) return 1;
  ObjectCollector* collector = runcontext_get_object_collector();
  GarbageCollectedMemoryAllocator* allocator = runcontext_get_memory_allocator();
  // Without a run context (a check outside a run) nothing keeps the compiled pattern: it is
  // compiled into a scratch record and again when needed.
  ObjectCollector scratchCollector;
  DefaultGarbageCollectedMemoryAllocator scratchAllocator;
  const bool kept = collector != nullptr && allocator != nullptr;
  vhregex* record = kept ? newRecord(operand, collector, allocator)
                         : newRecord(operand, &scratchCollector, &scratchAllocator);
  if (vhregex_compile(patternOf(operand), lengthOf(operand), record) == 1) {
    if (kept) {
      operand->compiled = record;
    } else {
      vhregex_free(record);
    }
    return 1;
  }
  if (operand->location.line == nullptr) vhinterr("vhckregx", 91);
  TextPosition at = operand->location;
  at.column += record->errorOffset + 1;
  const std::string reason = record->errorText != nullptr ? record->errorText : "";
  // The record's texts live in the allocator: the reason is copied before the report unwinds.
  vhck_report_text(kMsgPatternSyntax, 32, &at, reason.data(), static_cast<int32_t>(reason.size()));
  return 0;
}

int vh_check_subfield_numbers(SubfieldFormat* format) {
  int32_t largest = 0;
  for (SubfieldElement* element = format->elements; element != nullptr; element = element->next) {
    if (element->kind == 1 && element->number > largest) largest = element->number;
  }
  int groups = 0;
  if (auto* compiled = static_cast<vhregex*>(format->expression->compiled)) {
    groups = compiled->groupCount;
  } else {
    ObjectCollector scratchCollector;
    DefaultGarbageCollectedMemoryAllocator scratchAllocator;
    vhregex* record = newRecord(format->expression, &scratchCollector, &scratchAllocator);
    if (vhregex_compile(patternOf(format->expression), lengthOf(format->expression), record)) {
      groups = record->groupCount;
      vhregex_free(record);
    }
  }
  if (largest > groups) {
    vhck_report(kMsgSubfieldNumber, 32, &format->location);
    return 0;
  }
  return 1;
}
