// The value format of a single value from a field; see vhvalfmt.h.
#include "engine/conversions/vhvalfmt.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"

namespace {
// Copies a layout field's type, settings, length and encoding into a value format, choosing the
// source by the kind of its position part; nullability is left untouched.
constexpr int32_t kTypeBit = 19;
}  // namespace

void vh_field_to_value_format(const FieldDefinition* field, ValueFormatRecord* valueFormat) {
  // The order matters: the layout is consulted only once the kind is known to be 2.
  if (field == nullptr || field->kind != 2 || field->layout.positionPart == nullptr) {
    vhinterr("vhvalfmt", 1);
  }
  const PositionPart* part = field->layout.positionPart;
  switch (part->subKind) {
    case 0:
      valueFormat->dataType = kTypeBit;
      valueFormat->formatSettings = nullptr;
      // This length counts bits, not bytes.
      valueFormat->length = part->bit.bitCount;
      valueFormat->encoding = 9;
      break;
    case 1:
      valueFormat->dataType = part->positional.dataType;
      valueFormat->formatSettings = part->positional.formatSettings;
      valueFormat->length = part->positional.length;
      valueFormat->encoding = part->positional.encoding;
      break;
    // Every remaining kind is read as delimited, and its length is reported as 0.
    default:
      valueFormat->dataType = part->delimited.dataType;
      valueFormat->formatSettings = part->delimited.formatSettings;
      valueFormat->length = 0;
      valueFormat->encoding = part->delimited.encoding;
      break;
  }
}
