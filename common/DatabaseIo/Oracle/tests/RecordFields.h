// Fields of the record layouts of the Oracle tests and benchmarks: edited numbers, blank-padded
// texts and YYYYMMDD dates in ASCII, each after a one-byte null indicator when nullable.
#pragma once

#include <functional>
#include <memory>

#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/ODBC/tests/ItemRecords.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace oratest {

using Designation = std::function<void(ValueFormatCreator&)>;

// Appends a field of the format, after a one-byte null indicator when nullable.
inline void addField(RecordLayout& layout, const char* name, const Designation& designate,
                     bool nullable) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  designate(*creator);
  odbctest::addColumnField(layout, name, *creator, nullable);
}

inline Designation editedNumber(uint32_t length) {
  return [length](ValueFormatCreator& c) {
    std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
    options->setDecimalPoint(".");
    options->setThousandsSeparator("");
    c.designateFixedEditedNumeric(*options, length, 2, static_cast<EncodingEnum>(7));
  };
}

inline Designation fixedText(uint32_t length) {
  return [length](ValueFormatCreator& c) {
    c.designateFixedChar(length, static_cast<EncodingEnum>(7));
  };
}

inline void yyyymmdd(ValueFormatCreator& c) {
  DatePattern pattern;
  pattern.addYear(false);
  pattern.addMonth(false, false);
  pattern.addDay(false, false);
  c.designateCharDate(pattern, 8, nullptr, nullptr, static_cast<EncodingEnum>(7));
}

// The records of the direct-path loads' source: ID (NUMBER(10)) as an edited number; NAME
// (VARCHAR2(20)), AMOUNT (NUMBER(9,2)) and DAY (DATE, as YYYYMMDD) each after a null indicator.
inline RecordLayout loadLayout() {
  RecordLayout layout;
  addField(layout, "ID", editedNumber(11), false);
  addField(layout, "NAME", fixedText(20), true);
  addField(layout, "AMOUNT", editedNumber(12), true);
  addField(layout, "DAY", yyyymmdd, true);
  return layout;
}

}  // namespace oratest
