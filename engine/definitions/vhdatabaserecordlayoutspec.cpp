// Record layouts of database sources and targets; see vhdatabaserecordlayoutspec.h.
#include "engine/definitions/vhdatabaserecordlayoutspec.h"

#include <strings.h>

#include "common/Generic/Utilities/NotBuilt.h"
#include "common/Generic/Utilities/CountedTextString.h"
#include "common/HalvornEngine/HalvornEngineDatabaseDescriptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "engine/api/vhmem.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/ColumnExtractionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/language/vhsymb.h"

namespace {

constexpr int kMsgExtractedTwiceAmbiguous = 2095;  // COLNMAMB
constexpr int kMsgTwoExtractions = 2102;           // COLEXDUP
constexpr int kMsgColumnNotFound = 2104;           // COLNTFND
constexpr int32_t kRecordLengthCap = 65535;
constexpr int32_t kFieldSymbol = 0;

bool sameName(const std::string& a, const CountedText& b) {
  return b.data != nullptr && static_cast<int64_t>(a.size()) == b.length &&
         strncasecmp(a.data(), b.data, a.size()) == 0;
}

// A NUL-terminated copy in the invocation's permanent area.
const char* permanentCopy(const std::string& text) {
  auto* copy = static_cast<char*>(vhgtmef(static_cast<int64_t>(text.size()) + 1));
  text.copy(copy, text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace

void TDatabaseRecordLayoutSpec::getRecordLength(int32_t& length, bool& allFieldsFixed) const {
  length = 0;
  allFieldsFixed = true;
  for (const auto& field : fields_) {
    const ValueFormat* format = field->getValueFormat();
    if (format != nullptr) {
      length += static_cast<int32_t>(format->getByteLength());
      if (!format->isFixedLength()) allFieldsFixed = false;
    }
    if (field->hasNullIndicator()) length += 1;
    if (length > kRecordLengthCap) length = kRecordLengthCap;
  }
}

bool TDatabaseRecordLayoutSpec::addSourceFields(
    const HalvornEngineDatabaseColumnDescriptionArray& columns, const DatabaseInputItem& item) {
  if (columns.getCount() <= 0) return false;
  bool result = true;
  for (int32_t i = 0; i < columns.getCount(); ++i) {
    const HalvornEngineDatabaseColumnDescription* column = columns.getColumnDescription(i);
    auto field = std::make_unique<TDatabaseFieldSpec>(column->getTableText());
    if (!field->fillFromColumn(*column, item.encoding, item.treatAs, item.fromDbInput)) {
      result = false;
    }
    fields_.push_back(std::move(field));
  }
  return result;
}

bool TDatabaseRecordLayoutSpec::applyColumnExtractions(const ColumnExtractionTable& list) {
  bool result = true;
  const std::string table = countedtext_to_string(list.tableName);
  for (ColumnExtraction* extraction = list.firstColumn; extraction != nullptr;
       extraction = extraction->nextColumnExtraction) {
    const std::string name =
        extraction->alias.length > 0 ? countedtext_to_string(extraction->alias) : countedtext_to_string(extraction->name);
    bool matched = false;
    for (const auto& field : fields_) {
      if (!sameName(field->getName(), extraction->name)) continue;
      if (matched) {
        vhck_report_texts(kMsgExtractedTwiceAmbiguous, 32, &extraction->nameLocation,
                          name.data(), static_cast<int32_t>(name.size()), table.data(),
                          static_cast<int32_t>(table.size()));
        result = false;
      } else if (field->getExtraction() != nullptr) {
        vhck_report_texts(kMsgTwoExtractions, 32, &extraction->nameLocation, name.data(),
                          static_cast<int32_t>(name.size()), table.data(),
                          static_cast<int32_t>(table.size()));
        result = false;
      } else if (!field->applyExtraction(extraction)) {
        result = false;
      }
      matched = true;
    }
    if (!matched) {
      vhck_report_texts(kMsgColumnNotFound, 32, &extraction->nameLocation, name.data(),
                        static_cast<int32_t>(name.size()), table.data(),
                        static_cast<int32_t>(table.size()));
      result = false;
    }
  }
  return result;
}

void TDatabaseRecordLayoutSpec::warnAboutDefaultNumericColumns() const {
  for (const auto& field : fields_) field->warnIfDefaultNumeric();
}

bool TDatabaseRecordLayoutSpec::defineSourceFields(const std::string& sourceName,
                                                   TaskDefinition* task, int32_t joinSide) {
  for (const auto& field : fields_) {
    // Structured columns (the parameters of SAP function modules) become composites.
    if (!field->getPath().empty()) {
      vh_raise_not_built("not built: composite columns of database sources");
    }
  }
  bool result = true;
  int32_t position = 1;
  for (const auto& field : fields_) {
    if (field->hasNullIndicator()) position += 1;
    if (!field->defineFieldDefinition(task, position, joinSide)) result = false;
    if (field->getValueFormat() != nullptr) {
      position += static_cast<int32_t>(field->getValueFormat()->getByteLength());
    }
  }
  // Field names may be qualified by the source's name.
  int32_t level = 1;
  vhsymb_define(static_cast<int32_t>(sourceName.size()), permanentCopy(sourceName), nullptr,
                kFieldSymbol, &level);
  for (const auto& field : fields_) {
    FieldDefinition* layoutField = field->getLayoutField();
    if (layoutField == nullptr) continue;
    const std::string& name = field->getMessageName();
    int32_t fieldLevel = 2;
    vhsymb_define(static_cast<int32_t>(name.size()), permanentCopy(name), layoutField,
                  kFieldSymbol, &fieldLevel);
    if (layoutField->layout.positionPart != nullptr) {
      layoutField->layout.positionPart->level = fieldLevel;
    }
  }
  return result;
}

int32_t TDatabaseRecordLayoutSpec::getTotalNullIndicatorLength() const {
  int32_t total = 0;
  for (const auto& field : fields_) {
    if (field->hasNullIndicator()) {
      total += static_cast<int32_t>(field->getNullIndicatorFormat()->getByteLength());
    }
  }
  return total;
}
