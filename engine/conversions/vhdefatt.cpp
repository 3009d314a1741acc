// Default attributes of values; see vhdefatt.h.
#include "engine/conversions/vhdefatt.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtlnc.h"
#include "engine/conversions/vhedate.h"
#include "engine/language/vhdte.h"
#include "engine/tasks/vhvalset.h"

// Settles the type, information, length and length mode of a value from the kind of its edit
// format, changing the caller's current values in place. vhdefatt dispatches on the kind: 5 and 7
// take their type from vh_default_type_for_kind, and 5, 6 and 7 leave the length to
// vh_default_length_mode, while 1, 3 and 4 handle it themselves. A requested type of 12 means that
// none was asked for. The functions at the end are small reads of task inputs and field records.
void vh_default_length_mode(int32_t* mode, int32_t detail, int32_t knownLength, int32_t* length) {
  switch (*mode) {
    case 1:
    case 2:
      *mode = knownLength != 0 ? 1 : 2;
      *length = knownLength;
      return;
    case 3:
      *mode = detail == 1 ? 3 : 4;
      // The length stays as the caller had it: modes 3 and 4 ignore the known length.
      return;
    case 4:
      return;
    default:
      vhinterr("VHDEFATT", 3);
  }
}

void vh_default_type_for_kind(int32_t* type, void** information, int textFlag, int nonDigitText,
                              int32_t requestedType, void* requestedInformation) {
  if (requestedType != 12) {
    *type = requestedType;
    *information = requestedInformation;
    return;
  }
  if (textFlag != 0 && *type >= 0 && *type <= 22 &&
      unicode_field_needs_conversion(*type, *information) != 0) {
    return;
  }
  // The range test comes first because vhdtclas raises an internal error for codes outside 0 to
  // 22. A current type of 1 with digit-only texts becomes 16, a current type of 0 stays 0.
  const bool numericClass = *type >= 0 && *type <= 22 && vhdtclas(*type) == kTypeClassNumeric;
  *type = numericClass && nonDigitText == 0 ? 16 : 0;
  *information = nullptr;
}

void vhdefatt(EditFormatAttributes* format, int32_t requestedType, void* requestedInformation,
              int32_t requestedLength, int32_t* type, void** information, int32_t* length,
              int32_t* lengthMode, int32_t* modeDetail) {
  switch (format->kind) {
    case 0:
      break;
    case 1:
      if (requestedType != 12) {
        *type = requestedType;
        *information = requestedInformation;
      }
      if (requestedLength > 0) *length = requestedLength;
      if (format->subKind == 1) {
        if (*type == 1 || *type == 2) *type = 16;
        // These types end with length 0 even when a length was requested above, and mode 1 becomes
        // 2, the same pairing vh_default_length_mode uses for an unknown length. Types 1 and 2
        // arrive here already turned into 16.
        if (*type == 0 || *type == 1 || *type == 2 || *type == 15 || *type == 16 || *type == 21 ||
            *type == 22) {
          *length = 0;
          if (*lengthMode == 1) *lengthMode = 2;
        }
      } else if (format->subKind == 2) {
        if (*type == 0 || *type == 21) {
          *length = 0;
          if (*lengthMode == 1) *lengthMode = 2;
        }
      } else {
        vhinterr("VHDEFATT", 1);
      }
      break;
    case 3:
    case 4:
      if (requestedType != 12 || requestedInformation != nullptr || requestedLength > 0) {
        reportInternalError("vhdefatt", 3);
      }
      // The length is written back to the format record, so a later call with the same record does
      // not measure the mask again.
      if (format->storedLength < 0) {
        if (format->kind == 3) {
          if (format->numericMask == nullptr) reportInternalError("vhdefatt", 4);
          format->storedLength = vhnmask_total_length(format->numericMask);
        } else {
          if (format->dateMask == nullptr) reportInternalError("vhdefatt", 4);
          format->storedLength = vhdtlnc_text_length(format->dateMask->elements);
        }
      }
      *type = 0;
      *information = nullptr;
      *length = format->storedLength;
      *lengthMode = 1;
      break;
    case 5:
      if (requestedLength > 0) reportInternalError("vhdefatt", 5);
      vh_default_type_for_kind(type, information, format->textFlag, format->nonDigitText,
                               requestedType, requestedInformation);
      vh_default_length_mode(lengthMode, *modeDetail, format->storedLength, length);
      break;
    case 6: {
      const auto* current = static_cast<const DateMaskRecord*>(*information);
      if (current == nullptr || current->elements == nullptr) reportInternalError("vhdefatt", 6);
      DateMaskElement* kept = vhgtcdtp(format->partSet, current->elements);
      if (kept == nullptr) reportInternalError("vhdefatt", 7);
      // The kept elements get a record of their own; the one *information pointed to is left
      // unchanged.
      auto* record = static_cast<DateMaskRecord*>(vhgtmef(sizeof(DateMaskRecord)));
      record->maskType = -1;
      record->elements = kept;
      int32_t exact = 0;
      const int32_t minimum = vhdtlnc(kept, &exact);
      *type = 15;
      *information = record;
      // Only an exact length counts as known. A mask whose texts all have 8 characters turns mode
      // 2 into mode 1 with length 8; one with varying texts passes 0 and gives mode 2.
      vh_default_length_mode(lengthMode, *modeDetail, exact != 0 ? minimum : 0, length);
      break;
    }
    case 7:
      vh_default_type_for_kind(type, information, 0, 0, requestedType, requestedInformation);
      vh_default_length_mode(lengthMode, *modeDetail, 0, length);
      break;
    default:
      vhinterr("VHDEFATT", 2);
  }
  if (*lengthMode != 3) *modeDetail = 0;
}

void* vh_first_input_of_kind1(const TaskDefinition* task) {
  for (InputEntry* e = task->inputList.head; e != nullptr; e = e->next) {
    if (e->sourceKind == 1) return e->sourcePart;
  }
  return nullptr;
}

InputEntry* vh_task_first_input(const TaskDefinition* task) { return task->inputList.head; }

int32_t vh_field_length_kind2(const FieldDefinition* field) {
  return field->kind == 2 ? 8 : field->value.length;
}
