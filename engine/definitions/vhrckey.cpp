// The check of one key before a run; see vhrckey.h.
#include "engine/definitions/vhrckey.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/fields/vhgroupbyperiod.h"
#include "engine/language/vhdte.h"
#include "engine/fields/FieldResolution.h"
#include "engine/conversions/vhopcls.h"

namespace {

constexpr int kMsgLargeObjectKey = 2699;     // VHIK
constexpr int kMsgPeriodNotDatetime = 1895;  // INCOMPATSUMPERIOD
constexpr int kMsgPeriodTooCoarse = 1935;    // NOGBCMPS
constexpr int kMsgUserValueFunction = 2330;  // UDVINKEY
constexpr uint32_t kRckeyTypeDatetime = 15;
constexpr uint32_t kRckeyTypeLargeObject = 21;

}  // namespace

// Runs the checks from general to specific and stops at the first that fails. From the reference
// check on, result->valid agrees with the return value: each refusal below clears it before
// returning 0.
int vhrckey(FieldResolutionContext* context, KeyDefinition* key, ValueAttributes* result) {
  vh_init_field_attributes(result);
  FieldDefinition* field = fieldresolution_resolve_field(
      key->field, key->fieldReferenceKind == 1 ? 1 : 0, context, &key->location);
  if (field == nullptr) {
    result->valid = 0;
    return 0;
  }
  // Stored before the checks, so a key refused further down is already resolved. Reference kind 1
  // makes a later call pass the field to the resolver as resolved.
  key->field = field;
  key->resolvedField = field;
  key->fieldReferenceKind = 1;
  vh_check_field_reference(field, context, 1, &key->location, result);
  if (result->valid != 1) return 0;
  if (result->dataType == kRckeyTypeLargeObject) {
    const char* name = nullptr;
    int32_t length = 0;
    vh_data_type_name(static_cast<int32_t>(result->dataType), result->format, &name, &length);
    vhck_report_text(kMsgLargeObjectKey, 32, &key->location, name, length);
    result->valid = 0;
    return 0;
  }
  // Order 0 means that no direction was given; 1 is ascending.
  if (key->order == 0) key->order = 1;
  if (key->datePart != 0) {
    if (result->dataType != kRckeyTypeDatetime) {
      vhck_report(kMsgPeriodNotDatetime, 32, &key->location);
      result->valid = 0;
      return 0;
    }
    // The period must keep a part of the field's date format: a year of a time of day is no
    // period of it.
    const auto* format = static_cast<const DateFormatNode*>(result->format);
    // The cast of format above relies on the datetime test just passed. A field without a format
    // or mask hands a null element list to the period check.
    const DateMaskElement* mask =
        format != nullptr && format->mask != nullptr ? format->mask->elements : nullptr;
    if (!vhgroupbyperiod_is_possible(mask, key->datePart)) {
      vhck_report(kMsgPeriodTooCoarse, 32, &key->location);
      result->valid = 0;
      return 0;
    }
  }
  if ((result->usage & kUsageUserValueFunction) != 0) {
    vhck_report(kMsgUserValueFunction, 32, &key->location);
    result->valid = 0;
    return 0;
  }
  // The substitution comes last, so the checks above judge the field that the task named. The
  // attributes are then rebuilt, because the caller must get those of the field the key now points
  // to. A substitute that fails its own check is an internal error, not a message for the user.
  if (result->replacement != nullptr) {
    key->field = result->replacement;
    key->resolvedField = result->replacement;
    vh_init_field_attributes(result);
    vhchkfl(static_cast<FieldDefinition*>(key->field), context, result);
    if (result->valid != 1) vhinterr("vhrckey", 1);
  }
  return 1;
}
