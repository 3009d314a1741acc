// Column extractions of a task: for each source or database table named by /EXTRACTAS or
// /DBCOLUMNSEXTRACT, the columns with the data type to extract them as, their alias and whether
// they may be null. One entry per name (names compared ignoring the case of ASCII letters);
// a later statement for the same name adds its columns to the entry. Records come cleared from
// the invocation's permanent area; texts are the lexer's, not copied.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/definitions/DefinitionRecords.h"

struct FieldDefinition;
struct InputEntry;

struct ColumnExtraction {
  CountedText name;                   // as written; a word upper-cased
  TextPosition nameLocation;
  CountedText alias;                  // empty when none
  TextPosition aliasLocation;
  int32_t nullability;                // 0 not given, 1 NULLABLE, 2 NOTNULLABLE
  FieldDefinition* extractedField;    // the kind-2 field of EXTRACTAS; null when none
  int32_t treatAs;                    // 9 not given, 8 TREATAS ASCII
  ColumnExtraction* nextColumnExtraction;
};

struct ColumnExtractionTable {
  CountedText tableName;              // as written; a word upper-cased
  TextPosition tableNameLocation;
  InputEntry* matchedSource;          // set when a source of this name is found at run time
  ColumnExtraction* firstColumn;
  ColumnExtraction* lastColumn;
  ColumnExtractionTable* nextTable;
};
