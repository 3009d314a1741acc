// Choices, page number and record number as values; see vhvalchk.h.
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhckltos.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhvalchk.h"
#include "engine/fields/FieldResolution.h"
#include "engine/conversions/vhopcls.h"

// Works out the attributes of a value chosen by a condition: the condition is resolved, both
// branches are evaluated, and their attributes are merged into the caller's result. Page and
// record numbers fill the same kind of result with constants. When a branch returns a replacement,
// the choice is copied member by member and only the copy's branches are changed, so the original
// keeps its own.
ConditionalValue* vh_copy_conditional_value(const ConditionalValue* choice) {
  auto* copy = static_cast<ConditionalValue*>(vhgtmps(sizeof(ConditionalValue)));
  *copy = *choice;
  return copy;
}

int vhvalif(ConditionalValue* choice, const TextPosition*, FieldResolutionContext* context,
            ReferenceSet* references, ValueAttributes* result) {
  int circular = 0;
  // State 0 means not looked up yet, 1 resolved, 2 failed. The outcome is stored in the choice, so
  // a later call neither repeats a failed lookup nor resolves the condition again.
  if (choice->conditionState == 0) {
    NamedCondition* condition = fieldresolution_resolve_condition(choice->condition, context,
                                                                  &choice->conditionLocation);
    if (condition != nullptr) {
      choice->condition = condition;
      choice->conditionState = 1;
    } else {
      choice->conditionState = 2;
    }
  }
  auto* condition = choice->conditionState == 1 ? static_cast<NamedCondition*>(choice->condition)
                                                : nullptr;
  if (condition != nullptr) circular = vhckboo_check_cached(condition, context, references);

  ValueAttributes whenTrue{};
  ValueAttributes whenFalse{};
  vh_init_field_attributes(&whenTrue);
  vh_init_field_attributes(&whenFalse);
  // Both branches are evaluated even when the condition failed, and |= keeps a circular reference
  // found earlier.
  circular |= vhvalvl(choice->whenTrue, &choice->nameLocation, context, references, &whenTrue);
  circular |= vhvalvl(choice->whenFalse, &choice->nameLocation, context, references, &whenFalse);
  vh_combine_value_types(&whenTrue, &whenFalse, result, -1, &choice->conditionLocation);
  if (condition != nullptr && condition->condition != nullptr) {
    // The condition's other usage bits pass to the result, but its kUsageCondition bit is dropped.
    const uint32_t usage = condition->condition->usage & ~kUsageCondition;
    if ((usage & kUsageRecordNumber) != 0) vhinterr("vhvalif", 210);
    if ((usage & kUsagePageNumber) != 0) vhinterr("vhvalif", 212);
    result->usage |= usage;
  }
  // Must follow the combination, which fills result; it also keeps an unresolved condition from
  // producing a replacement.
  if (condition == nullptr) result->valid = 0;
  if (result->valid == 1 &&
      (whenTrue.replacement != nullptr || whenFalse.replacement != nullptr)) {
    ConditionalValue* copy = vh_copy_conditional_value(choice);
    if (whenTrue.replacement != nullptr) copy->whenTrue = static_cast<ValueSpec*>(whenTrue.replacement);
    if (whenFalse.replacement != nullptr) {
      copy->whenFalse = static_cast<ValueSpec*>(whenFalse.replacement);
    }
    auto* spec = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
    spec->valueKind = 3;
    spec->node = copy;
    result->replacement = spec;
  }
  return circular;
}

// Writes only these members; the others keep what the caller put there.
void vh_value_page_number(ValueAttributes* result) {
  result->valid = 1;
  result->dataType = 9;
  result->length = 4;
  result->nullable = 1;
  result->usage = kUsagePageNumber;
  result->nullIndication = 1;
}

void vh_value_record_number(ValueAttributes* result) {
  result->valid = 1;
  result->dataType = 1;
  result->length = 10;
  result->usage = kUsageRecordNumber;
  result->nullIndication = 1;
}
