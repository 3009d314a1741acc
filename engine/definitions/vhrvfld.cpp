// Extraction of a value from the current record; see vhrvfld.h.
#include "engine/definitions/vhrvfld.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/modules/NullIndication.h"
#include "engine/sort/vhfldesc.h"

// Hands back a pointer into the record's own bytes instead of a copy, so the value is usable only
// while the record data stays in place.
void vhrvfld(const ProcessingDescriptor* descriptor, const ComparedRecord* record,
             const unsigned char** data, int32_t* length, int32_t* nullState) {
  const auto* nulls = static_cast<const NullIndicationSpec*>(descriptor->nullIndication);
  if (descriptor->kind != kDescRecordField || descriptor->slot[kFieldSlotBitOffset].word != 0 ||
      (nulls != nullptr && nulls->kind != 0)) {
    vh_raise_not_built();
  }
  const auto offset = static_cast<int32_t>(descriptor->slot[kFieldSlotOffset].word);
  auto n = static_cast<int32_t>(descriptor->slot[kFieldSlotLength].word);
  // In a 10-byte record, a field at offset 8 with length 4 gives 2 bytes; one at offset 12 gives
  // 0, with the pointer held at the record's end.
  if (offset >= record->length)
    n = 0;
  else if (offset + n > record->length)
    n = record->length - offset;
  *data = record->data + (offset < record->length ? offset : record->length);
  *length = n;
  *nullState = 0;
}
