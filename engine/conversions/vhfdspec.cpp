// Conversion specifications of fields.
//
// The field is read as the first four 32-bit words of its encoding descriptor: w0 the charset
// code (for binary integers and floating point the byte order), w1 the number or floating-point
// form, w2 and w3 further form words. The record's words stand in the order the field encoding
// routines read them; the source side always comes first.
#include "engine/conversions/vhfdspec.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhnumfmt.h"
#include "engine/conversions/vhdtvfmt.h"
#include "engine/conversions/vhgettbl.h"

namespace {

template <typename Record>
Record* newRecord() {
  return static_cast<Record*>(vhgtmef(sizeof(Record)));
}

void* characterRecord(std::int32_t code, int direction) {
  auto* record = newRecord<CharacterTranslationRecord>();
  record->kind = 0;
  // Code 1 is one identity table whatever the direction: the first table of its pair. The
  // default charset (0) is ASCII, so it takes the same table.
  record->table = code == 0 || code == 1 ? vhgettbl(1, 1) : vhgettbl(code, direction);
  return record;
}

// The native sign form of a decimal type, as the sign convention of the native side.
std::int32_t nativeSignForm(int dataType, const NumberFormatRecord* native) {
  switch (dataType) {
    case 1: return 0;
    case 2: case 4: return native->separateSignForm;
    case 3: case 5: case 7: case 18: return native->embeddedSignForm;
    case 6: return 2;
    case 16: return native->editedSignForm;
    default: reportInternalError("vhfdspec", __LINE__);
  }
}

void* decimalRecord(int dataType, const FieldEncodingDescriptor* field, int direction,
                    const NumberFormatRecord* native) {
  std::int32_t strict;
  std::int32_t lowHalfByteDigits;
  switch (native->signConvention) {
    case 1: strict = 0; lowHalfByteDigits = 0; break;
    case 2: strict = 0; lowHalfByteDigits = 1; break;
    case 3: strict = 1; lowHalfByteDigits = 0; break;
    case 4: strict = 1; lowHalfByteDigits = 1; break;
    default: reportInternalError("VHFDSPEC", 3);
  }
  std::int32_t code = fieldEncodingWord(field, 0);
  if (code < 1) code = 1;
  auto* record = newRecord<DecimalTranslationRecord>();
  if (direction != 0) {
    record->inputTable = vhgettbl(code, 1);
    record->outputTable = vhgettbl(1, 1);
    record->inputMode = fieldEncodingWord(field, 1);
    record->outputMode = 2;
    record->signConvention = fieldEncodingWord(field, 2);
    record->keepSign = dataType == 1 ? 0 : 1;
  } else {
    record->inputTable = vhgettbl(1, 0);
    record->outputTable = vhgettbl(code, 0);
    record->inputMode = 2;
    record->outputMode = fieldEncodingWord(field, 1);
    record->signConvention = nativeSignForm(dataType, native);
    record->keepSign = fieldEncodingWord(field, 3);
  }
  record->strict = strict;
  record->lowHalfByteDigits = lowHalfByteDigits;
  return record;
}

void* byteOrderRecord(const FieldEncodingDescriptor* field, int direction,
                      const NumberFormatRecord* native) {
  auto* record = newRecord<ByteOrderRecord>();
  std::int32_t fieldOrder = fieldEncodingWord(field, 0);
  record->sourceByteOrder = direction != 0 ? fieldOrder : native->byteOrder;
  record->targetByteOrder = direction != 0 ? native->byteOrder : fieldOrder;
  return record;
}

void* floatRecord(int dataType, const FieldEncodingDescriptor* field, int direction,
                  const NumberFormatRecord* native) {
  auto* record = newRecord<FloatConversionRecord>();
  std::int32_t nativeForm = dataType == 10 ? native->singleFloatForm : native->doubleFloatForm;
  std::int32_t kind = dataType == 10 ? 1 : 2;
  std::int32_t fieldForm = fieldEncodingWord(field, 1);
  std::int32_t fieldOrder = fieldEncodingWord(field, 0);
  if (direction != 0) {
    record->sourceFormat = fieldForm;
    record->targetFormat = nativeForm;
    record->sourceOrder = fieldOrder;
    record->targetOrder = kind;
  } else {
    record->sourceFormat = nativeForm;
    record->targetFormat = fieldForm;
    record->sourceOrder = kind;
    record->targetOrder = fieldOrder;
  }
  record->formWord = fieldEncodingWord(field, 2);
  return record;
}

}  // namespace

void* vhfdspec_native(int dataType, const FieldEncodingDescriptor* formatRecord, int direction,
                      const NumberFormatRecord* native) {
  if (formatRecord == nullptr) reportInternalError("vhfdspec", __LINE__);
  switch (dataType) {
    case 0:
      return characterRecord(fieldEncodingWord(formatRecord, 0), direction);
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 16: case 18: case 22:
      return decimalRecord(dataType, formatRecord, direction, native);
    case 8: case 9:
      return byteOrderRecord(formatRecord, direction, native);
    case 10: case 11:
      return floatRecord(dataType, formatRecord, direction, native);
    case 15:
      return vh_new_date_value_formatter(formatRecord);
    default:
      reportInternalError("VHFDSPEC", 5);
  }
}

void* vhfdspec(int dataType, const FieldEncodingDescriptor* formatRecord, int direction) {
  NumberFormatRecord native;
  vh_default_number_format(&native);
  return vhfdspec_native(dataType, formatRecord, direction, &native);
}
