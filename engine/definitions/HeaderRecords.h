// The headers of /HEADER: a named header of a number of records and, optionally, the record that
// holds the field names with the layout that describes it. Records come zeroed from the
// invocation's permanent area and are kept on the task in the order written.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/definitions/DefinitionRecords.h"

struct NamesRecordSpec {
  CountedText layoutName;
  TextPosition namesRecordLocation;
  int32_t namesRecordNumber;  // at least 1
  int32_t skipFields;         // 0 when not written
};

struct HeaderDefinition {
  CountedText headerName;
  int32_t headerRecordCount;  // at least 1
  NamesRecordSpec* namesRecord;
  HeaderDefinition* nextHeader;
  TextPosition headerLocation;
};
