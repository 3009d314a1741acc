// The set-up of a variable key part; see vhvarkey.h.
#include "engine/definitions/vhvarkey.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/conversions/vhnumchr.h"

namespace {

// Prepares a key part whose value has a varying length, choosing its kind, key length, buffer and
// compare code from the data type, the collation and the way it is compared. Edited numbers are
// either padded into number text or read through a private work area built from the digit table.
// Other values are compared as bytes, by a routine or through collation weights. Each part takes
// the next 8 bytes of the context's running slot total, so the order of the calls fixes the
// positions.
constexpr uint32_t kTypeEditedNumeric = 16;

// Asks for at least one byte, so a length of zero still yields a buffer of its own.
unsigned char* zeroedBuffer(int32_t length) {
  auto* buffer = static_cast<unsigned char*>(vhgtmef(length > 0 ? length : 1));
  std::memset(buffer, 0, static_cast<size_t>(length > 0 ? length : 1));
  return buffer;
}

}  // namespace

NumericTextWorkArea* vh_new_numeric_text_area() {
  NumericCharTable* table = vh_get_digit_table();
  auto* area = static_cast<NumericTextWorkArea*>(vhgtmef(sizeof(NumericTextWorkArea)));
  vh_numeric_text_area_init(area, static_cast<unsigned char>(table->decimalCharacter),
                            static_cast<unsigned char>(table->groupingCharacter), 0);
  // The rest of the separator lives in the invocation's kept table, not in this copy.
  if (table->separatorRest != nullptr) {
    // Only the pointer is kept, so the text it points to must outlive the work area.
    area->separatorRest = reinterpret_cast<const unsigned char*>(table->separatorRest);
    area->separatorRestLength = static_cast<int32_t>(std::strlen(table->separatorRest));
  }
  // The two characters are already in the area, so the table copy can go; vhfrmef takes the
  // address of a pointer, hence the local variable.
  void* copy = table;
  vhfrmef(&copy);
  return area;
}

void vh_setup_variable_key_part(FieldProcessingInfo* info, ProcessingContext* context,
                                KeyNode* part, int32_t localeFlag,
                                const void* compareRoutine, const ContextCollation* collation,
                                int16_t* compareCode, int32_t padAsked) {
  part->valueDescriptor = info->valueDescriptor;
  // The position is read before the total advances: with a total of 16 this part gets 16 and the
  // next one 24.
  part->position = static_cast<int32_t>(context->variableSlotTotal);
  context->variableSlotTotal += 8;
  const auto length = static_cast<int32_t>(info->length);
  if (info->dataType == kTypeEditedNumeric) {
    *compareCode = kCmpVariableRoutine;
    if (padAsked != 0) {
      part->kind = kKeyPartVariableNumberText;
      part->keyLength = length + 3;
      part->padBuffer = zeroedBuffer(part->keyLength);
    } else {
      // The text is compared as it stands, read with the part's own copy of the invocation's
      // digit table; a delimited field's separators follow the grouping rules of style 3.
      part->kind = kKeyPartVariable;
      part->keyLength = length;
      NumericTextWorkArea* area = vh_new_numeric_text_area();
      const FieldDefinition* field = info->field;
      if (field != nullptr && field->kind == 2 && field->layout.positionPart != nullptr &&
          field->layout.positionPart->subKind == 2) {
        area->groupingStyle = 3;
        part->delimitedFlag = field->layout.positionPart->delimited.numericTextFlag != 0 ? 1 : 0;
      }
      part->routine = area;
    }
  } else {
    // One extra byte is counted when a routine or the locale does the comparing, so a value of
    // length 10 has key length 11, else 10.
    const int32_t terminator = compareRoutine != nullptr || localeFlag != 0 ? 1 : 0;
    *compareCode = terminator != 0 ? kCmpVariableRoutine : kCmpVariableBytes;
    if (collation != nullptr && (collation->table != nullptr || collation->weights != nullptr)) {
      part->kind = kKeyPartVariableCollated;
      part->routine = const_cast<ContextCollation*>(collation);
      // The width multiplies the value length but not the terminator: width 2, length 10 and a
      // terminator give 21 bytes. The compare code chosen above stays as it is.
      part->keyLength = collation->width * length + terminator;
      part->padBuffer = zeroedBuffer(part->keyLength);
    } else {
      part->kind = kKeyPartVariable;
      part->keyLength = length + terminator;
    }
  }
  part->slotLength = 0;
}
