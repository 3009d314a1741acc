// The Sybase type table: names, dimensions, value types and value formats by type code.
#include "common/DatabaseIo/Sybase/SybaseColumnFormat.h"

#include <memory>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {
// Describes the Sybase column types from one constant table, looked up by type code.
// SybaseDataType answers from it the name of a type and whether it has a length, precision and
// scale, and SybaseColumnFormat its value type. createValueFormat then uses value type and code
// together to choose the engine's format for a column. A code without a row gives harmless
// defaults, so it ends with no value format instead of an error.
const char kSybaseColumnFormatSource[] =
    "HalvornEngine/implementation/DatabaseIo/Sybase/SybaseColumnFormat";

// One flag serves both precision and scale, as no type here has just one of them. valueType
// selects the branch in createValueFormat.
struct TypeRow {
  int32_t code;
  const char* name;
  bool length;
  bool precisionAndScale;
  bool money;
  int32_t valueType;
};

// Rows are found by code, so their order is free. A new row with value type 1, 2 or 5 also needs
// its code handled in createValueFormat, which otherwise reports an internal error. Value type 0
// yields no value format, even for UNICHAR, which does have a length.
constexpr TypeRow kTypes[] = {
    {0, "CHAR", true, false, false, 1},        {1, "BINARY", true, false, false, 5},
    {4, "TEXT", false, false, false, 0},       {5, "IMAGE", false, false, false, 0},
    {6, "TINYINT", false, false, false, 2},    {7, "SMALLINT", false, false, false, 2},
    {8, "INT", false, false, false, 2},        {9, "REAL", false, false, false, 2},
    {10, "FLOAT", false, false, false, 2},     {11, "BIT", false, false, false, 4},
    {12, "DATETIME", false, false, false, 3},  {13, "SMALLDATETIME", false, false, false, 3},
    {14, "MONEY", true, true, true, 2},        {15, "SMALLMONEY", true, true, true, 2},
    {16, "NUMERIC", false, true, false, 2},    {17, "DECIMAL", false, true, false, 2},
    {18, "VARCHAR", true, false, false, 1},    {19, "VARBINARY", true, false, false, 5},
    {25, "UNICHAR", true, false, false, 0},    {27, "DATE", false, false, false, 3},
    {28, "TIME", false, false, false, 3},
};

// Returns null for an unknown code, and each caller has to allow for that. The pointer refers to
// the constant table and is not to be freed.
const TypeRow* findRow(int32_t code) {
  for (const TypeRow& row : kTypes) {
    if (row.code == code) return &row;
  }
  return nullptr;
}
}  // namespace

std::string SybaseDataType::getTypeNameForCode(int32_t code) {
  const TypeRow* row = findRow(code);
  return row != nullptr ? row->name : "UNKNOWN";
}

bool SybaseDataType::hasLength() const {
  const TypeRow* row = findRow(getTypeCode());
  return row != nullptr && row->length;
}

bool SybaseDataType::hasScale() const {
  const TypeRow* row = findRow(getTypeCode());
  return row != nullptr && row->precisionAndScale;
}

bool SybaseDataType::hasPrecision() const { return hasScale(); }

bool SybaseDataType::isMoneyType() const {
  const TypeRow* row = findRow(getTypeCode());
  return row != nullptr && row->money;
}

// The -1 values stand for length, precision and scale that are not set.
SybaseColumnFormat::SybaseColumnFormat(SybaseDataType* dataType)
    : ColumnFormat(dataType, -1, -1, -1, 0, 0, false, 0) {}

// The length is passed twice: length 12 with scale 2 also gives precision 12.
SybaseColumnFormat::SybaseColumnFormat(SybaseDataType* dataType, int32_t length, int32_t scale)
    : ColumnFormat(dataType, length, length, scale, 0, 0, false, 0) {}

SybaseColumnFormat::SybaseColumnFormat(SybaseDataType* dataType, int32_t length,
                                       int32_t precision, int32_t scale)
    : ColumnFormat(dataType, length, precision, scale, 0, 0, false, 0),
      displayLength_(length),
      displayLengthSet_(true) {}

int32_t SybaseColumnFormat::getValueType() const {
  const TypeRow* row = findRow(getTypeCode());
  return row != nullptr ? row->valueType : 0;
}

// The two halves are separate bits that add up: 15 for the date and 240 for the time make 255 for
// both. Types that are not dates get 255 too, so the answer means something only for value type 3.
int32_t SybaseColumnFormat::getDateTimeParts() const {
  switch (getTypeCode()) {
    case sybase::kDate:
      return 15;
    case sybase::kTime:
      return 240;
    default:
      return 255;
  }
}

// The result is null for value types 0 and 3, so callers must be ready for a column without a
// value format.
ValueFormat* SybaseColumnFormat::createValueFormat() {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  const int32_t code = getTypeCode();
  const auto defaultEncoding = static_cast<EncodingEnum>(9);
  // An unset length of -1 becomes 0; cast directly, it would turn into 4294967295.
  const uint32_t length = getLength() < 0 ? 0 : static_cast<uint32_t>(getLength());
  switch (getValueType()) {
    case 2:
      switch (code) {
        case sybase::kTinyInt:
          creator->designateBinaryInteger(1, false, 0, 0);
          break;
        case sybase::kSmallInt:
          creator->designateBinaryInteger(2, true, 0, 0);
          break;
        case sybase::kInt:
          creator->designateBinaryInteger(4, true, 0, 0);
          break;
        case sybase::kReal:
          creator->designateBinaryFloat(4);
          break;
        case sybase::kFloat:
          creator->designateBinaryFloat(8);
          break;
        // These four types travel as edited text rather than binary. Its width is displayLength_,
        // which only the four-argument constructor sets.
        case sybase::kMoney:
        case sybase::kSmallMoney:
        case sybase::kNumeric:
        case sybase::kDecimal: {
          std::unique_ptr<EditedNumericFormattingOptions> options(
              newEditedNumericFormattingOptions());
          creator->designateFixedEditedNumeric(*options, static_cast<uint32_t>(displayLength_), 2,
                                               defaultEncoding);
          break;
        }
        // Reached only if the table gives value type 2 to a code that has no case above.
        default:
          reportInternalError(kSybaseColumnFormatSource, 150);
      }
      break;
    case 1:
      // The code decides between fixed and variable length, which the value type alone does not
      // tell; the raw types below follow the same pattern.
      if (code == sybase::kChar) {
        creator->designateFixedChar(length, defaultEncoding);
      } else if (code == sybase::kVarChar) {
        creator->designateVariableChar(length, defaultEncoding);
      } else {
        reportInternalError(kSybaseColumnFormatSource, 160);
      }
      break;
    case 4:
      creator->designateBit(1);
      break;
    case 5:
      if (code == sybase::kBinary) {
        creator->designateFixedRaw(length);
      } else if (code == sybase::kVarBinary) {
        creator->designateVariableRaw(length);
      } else {
        reportInternalError(kSybaseColumnFormatSource, 172);
      }
      break;
    default:
      return nullptr;
  }
  return creator->getValueFormat();
}
