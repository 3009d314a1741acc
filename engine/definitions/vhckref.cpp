// Field references of keys, aggregates and call-interface definitions checked before a run; see
// vhckref.h.
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/functions/Condition.h"
#include "engine/fields/FieldResolution.h"
#include "engine/conversions/vhopcls.h"

namespace {

constexpr int kMsgAggregateNotExpected = 665;  // AGGREGATEIV
constexpr int kMsgControlNotExpected = 667;    // CONTROLIV
constexpr int kMsgPageNumber = 678;            // PAGENUMIV
constexpr int kMsgRecordNumber = 967;          // RECNUMIV
constexpr int kMsgSubcube = 2288;              // SUBFUNIV
constexpr int kMsgNotAvailable = 317;          // OFNA
constexpr int kMsgFieldNumber = 503;           // FLDNUMIV
constexpr int kMsgDelimitedType = 998;

FieldDefinition* resolve(void* reference, FieldResolutionContext* context, int32_t kind,
                         const TextPosition* location) {
  // Kind 1 is passed on as 1 and every other kind as 0, so a name is what the resolver assumes by
  // default.
  return condition_resolve_field(reference, kind == 1 ? 1 : 0, context, location);
}

}  // namespace

// One call reports at most one mark, in the order page number, record number, subcube. With usage
// 3 (record number 1 and page number 2) it reports 678 and leaves usage 1.
void vh_check_function_use(ValueAttributes* result, const TextPosition* location) {
  uint32_t mark = 0;
  int message = 0;
  if ((result->usage & kUsagePageNumber) != 0) {
    mark = kUsagePageNumber;
    message = kMsgPageNumber;
  } else if ((result->usage & kUsageRecordNumber) != 0) {
    mark = kUsageRecordNumber;
    message = kMsgRecordNumber;
  } else if ((result->usage & kUsageSubcube) != 0) {
    mark = kUsageSubcube;
    message = kMsgSubcube;
  }
  if (message == 0) return;
  vhck_report(message, 32, location);
  // Only the reported mark is cleared. Another call on the same result would go on to the next
  // mark instead of repeating this message.
  result->usage &= ~mark;
  result->valid = 0;
}

void vh_check_field_reference(void* reference, FieldResolutionContext* context,
                              int32_t referenceKind, const TextPosition* location,
                              ValueAttributes* result) {
  // Aggregates and controls are refused, and without the reformat check the null field list is not
  // used.
  vh_check_value_reference(reference, context, referenceKind, location, 0, 0, nullptr, 0, result);
  // A result already invalid skips this step, so a field that failed gets no second message about
  // its function uses.
  if (result->valid == 1) vh_check_function_use(result, location);
}

void vh_check_value_reference(void* reference, FieldResolutionContext* context,
                              int32_t referenceKind, const TextPosition* location,
                              int aggregateAllowed, int controlAllowed,
                              FieldDefinition** available, int reformatCheck,
                              ValueAttributes* result) {
  FieldDefinition* field = resolve(reference, context, referenceKind, location);
  // An unresolved reference adds no message here; the result is just marked invalid.
  if (field == nullptr) {
    result->valid = 0;
    return;
  }
  // Both kind tests come before the attributes are set up, so on these early returns only the
  // valid flag is written and the other attributes keep what the caller had in them.
  if (field->kind == 0 && aggregateAllowed == 0) {
    vhck_report(kMsgAggregateNotExpected, 32, location);
    result->valid = 0;
    return;
  }
  if (field->kind == 1 && controlAllowed == 0) {
    vhck_report(kMsgControlNotExpected, 32, location);
    result->valid = 0;
    return;
  }
  // The attributes must be reset before vhchkfl, which fills them in and decides the valid flag
  // read below.
  vh_init_field_attributes(result);
  vhchkfl(field, context, result);
  // Availability is asked only for a field that passed its own check, so one reference does not
  // collect both kinds of fault.
  if (result->valid == 1 && reformatCheck != 0) {
    // vhckflo takes the address of a pointer; it gets this local copy, so the field variable
    // itself cannot be changed by the call.
    void* bound = field;
    if (vhckflo(&bound, available, field) == 0) {
      vhck_report(kMsgNotAvailable, 32, location);
      result->valid = 0;
    }
  }
}

int vh_check_delimited_number(PositionPart* part, int report, const TextPosition* location,
                              int32_t number) {
  if (number <= 0) {
    if (report != 0) vhck_report(kMsgFieldNumber, 32, location);
    return 0;
  }
  // Start and end on the same field with zero offsets mean one whole field. Number 5 gives fields
  // 5 to 5, which the layout check answers as occurrence 3 with a count of 1. A refused number
  // leaves the part untouched.
  part->delimited.startField = number;
  part->delimited.endField = number;
  part->delimited.startOffset = 0;
  part->delimited.endOffset = 0;
  return 1;
}

int vh_check_delimited_type(PositionPart* part, int report, const TextPosition* location,
                            int32_t dataType) {
  switch (dataType) {
    case 0: case 12: case 15: case 16: case 22:
      // Only the type is stored. The digits and decimals, which the layout check reads for type
      // 16, stay as they were.
      part->delimited.dataType = dataType;
      return 1;
    default:
      if (report != 0) vhck_report(kMsgDelimitedType, 32, location);
      return 0;
  }
}

FieldDefinition* vh_new_delimited_companion(FieldDefinition* field) {
  // The part is read as a delimited one without a test of its subKind, so the caller must pass
  // only delimited fields.
  const PositionPart* part = field->layout.positionPart;
  FieldDefinition* companion = nullptr;
  vh_new_value_field(&companion);
  companion->name = field->name;
  companion->nameLocation = field->nameLocation;
  ValueNode* node = nullptr;
  vh_new_value_node(&node);
  // The node leads straight back to the original field and is marked as resolved, so the
  // companion's value is that field and its name need not be looked up.
  node->target = field;
  node->referenceKind = 1;
  node->resolutionState = 1;
  node->nameLocation = field->nameLocation;
  auto* value = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
  value->valueKind = 0;
  value->node = node;
  companion->value.value = value;
  // These are copies taken now, and the format and sequence pointers are shared with the field.
  // The layout check calls this after settling the field's sequence, so a sequence given by name
  // has already become its descriptor (kind 1). Built earlier, the companion would keep the
  // unresolved name.
  companion->value.dataType = part->delimited.dataType;
  companion->value.formatSettings = part->delimited.formatSettings;
  companion->value.collationNumber = part->delimited.collationNumber;
  companion->value.collatingSequence = part->delimited.collatingSequence;
  companion->value.collationKind = part->delimited.collationKind;
  // The companion is not linked to the field here; the caller stores it.
  return companion;
}
