// Writing the values of a set-of-values record of fixed values only straight into their places,
// byte for byte as SetOfValuesRecordDescriptor::buildRecord writes them: a reader that makes many
// such records (a database read) fills each record in place instead of handing every value
// through NewFieldValue arrays.
#pragma once

#include <cstdint>
#include <vector>

#include "common/FieldHandling/UpdatableFieldSet.h"
#include "common/Generic/Utilities/ShortByteCopy.h"

class SetOfValuesRecordDescriptor;
class ValueFormat;
class ValueFormatConverter;

// Where one value of a record of fixed values lies: its offset, its length, how a short text is
// filled (0 bytes 0x20, 1 UTF-16LE blanks, 2 UTF-16BE blanks) and its format.
struct FixedValuePlace {
  uint32_t offset;
  uint32_t length;
  uint8_t blank;
  const ValueFormat* format;
};

// Conversion statuses from here on are problems: a record build flags them (kConversionProblem).
constexpr uint32_t kFirstConversionProblemStatus = 256;

// For a set-of-values record of fixed values only (no length word, no offset table, at most
// 65535 bytes): each value's place, indexed by the order of addValue, and true. False, with no
// places, for any other record: its records are built by buildRecord alone.
bool getFixedValuePlaces(const SetOfValuesRecordDescriptor& descriptor,
                         std::vector<FixedValuePlace>& places);

// Fills bytes [from, length) of a value with blanks of its kind.
void fillFixedValueBlanks(unsigned char* value, uint32_t from, uint32_t length, uint8_t blank);
// Converts value into its place at record + place.offset, filling what the converter leaves;
// answers the converter's status.
uint32_t convertFixedValue(const FixedValuePlace& place, const NewFieldValue& value,
                           ValueFormatConverter* converter, unsigned char* record);
// Writes value into its place: converted when there is a converter, else copied, cut to the
// place or filled with blanks; answers the status (0 for a copy).
inline uint32_t writeFixedValue(const FixedValuePlace& place, const NewFieldValue& value,
                                ValueFormatConverter* converter, unsigned char* record) {
  if (converter != nullptr) return convertFixedValue(place, value, converter, record);
  const uint32_t copied = value.length < place.length ? value.length : place.length;
  copyShortBytes(record + place.offset, value.bytes, copied);
  if (copied < place.length) {
    fillFixedValueBlanks(record + place.offset, copied, place.length, place.blank);
  }
  return 0;
}
