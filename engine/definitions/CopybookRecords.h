// Records of the COBOL copybook reader: the PICTURE of an entry as its parse decided it, the
// clauses of an entry while it is parsed, and the parts that stand where a PositionPart stands
// in the marker fields of REDEFINES and RENAMES entries. Records come cleared from the
// invocation's permanent area and live as long as the task that reads the copybook.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/definitions/DefinitionRecords.h"

struct FieldDefinition;
struct NameReference;
struct OccurrenceDimension;

// Picture classes.
constexpr int32_t kPictureSignedNumeric = 0;
constexpr int32_t kPictureUnsignedNumeric = 1;
constexpr int32_t kPictureAlphanumeric = 2;  // also every edited picture
constexpr int32_t kPictureNone = 3;

struct PictureInfo {
  int32_t pictureClass;  // kPicture*; kPictureNone until the parse decides
  int32_t size;          // digit positions of a numeric picture (at most 18), else characters
  int32_t pScaling;      // scaling positions P; negative when they stand before the digits
  int32_t decimals;      // digit positions after the assumed decimal point
  TextPosition pictureLocation;
};

// Sign types of the SIGN clause (the engine data types of the sign forms).
constexpr int32_t kSignNone = 12;
constexpr int32_t kSignLeadingSeparate = 2;
constexpr int32_t kSignLeading = 3;
constexpr int32_t kSignTrailingSeparate = 4;
constexpr int32_t kSignTrailing = 5;

// Usage codes.
constexpr int32_t kUsageDisplay = 0;
constexpr int32_t kUsageBinary = 1;
constexpr int32_t kUsageComp = 2;
constexpr int32_t kUsageComp1 = 3;
constexpr int32_t kUsageComp2 = 4;
constexpr int32_t kUsagePackedDecimal = 5;
constexpr int32_t kUsageIndex = 6;
constexpr int32_t kUsagePointer = 7;
constexpr int32_t kUsageNone = 8;
constexpr int32_t kUsageComp3 = 9;
constexpr int32_t kUsageComp4 = 10;
constexpr int32_t kUsageComp5 = 11;
constexpr int32_t kUsageCompX = 12;

struct EntryClauses {
  int32_t externalOrGlobal;
  int32_t alignOnBoundary;
  int32_t justified;
  int32_t blankWhenZero;
  int32_t valueGiven;
  int32_t signType;        // kSign*; kSignNone when made
  int32_t usage;           // kUsage*; kUsageNone when made
  OccurrenceDimension* occurs;
  CountedText redefinesName;
  PictureInfo* picture;
  TextPosition signLocation;
  TextPosition usageLocation;
  TextPosition pictureLocation;
};

// Part sub-kinds of the marker fields.
constexpr int32_t kPartRedefines = 4;
constexpr int32_t kPartRenames = 5;

struct RedefinesPart {
  int32_t subKind;  // kPartRedefines
  FieldDefinition* redefiningField;
  FieldDefinition* redefinedField;  // null when the name was not found
};

struct RenamesPart {
  int32_t subKind;  // kPartRenames
  FieldDefinition* renamingField;
  FieldDefinition* fromField;
  FieldDefinition* throughField;  // null without THRU
};
