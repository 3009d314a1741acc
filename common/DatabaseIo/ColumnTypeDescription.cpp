// A column type of a connection's type table.
#include "common/DatabaseIo/ColumnTypeDescription.h"

// Fills one type entry, setting each of length, precision and scale only when the caller passes
// something other than kNoValue.
ColumnTypeDescription::ColumnTypeDescription(const std::string& name, bool omitsLength,
                                             int32_t length, bool omitsPrecision,
                                             int32_t precision, bool omitsScale, int32_t scale,
                                             int32_t typeCode)
    : name_(name),
      typeCode_(typeCode),
      omitsLength_(omitsLength),
      omitsPrecision_(omitsPrecision),
      omitsScale_(omitsScale) {
  if (length != kNoValue) length_.set(length);
  if (precision != kNoValue) precision_.set(precision);
  // Zero counts as a value: a scale of 0 makes hasScaleValue() true.
  if (scale != kNoValue) scale_.set(scale);
}
