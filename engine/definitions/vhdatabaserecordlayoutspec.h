// The record layout of a database source or target: its fields in record order, each a
// TDatabaseFieldSpec. A record holds every field's value at a fixed place in field order, a
// field's one-byte null indicator (0 null) right before its value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/HalvornEngine/HalvornEngineParameters.h"
#include "engine/definitions/vhdatabasefieldspec.h"

class HalvornEngineDatabaseColumnDescriptionArray;
class RecordDescriptor;
struct ColumnExtractionTable;
struct DatabaseInputItem;
struct TaskDefinition;

class TDatabaseRecordLayoutSpec : public HalvornEngineRecordLayout {
 public:
  TDatabaseRecordLayoutSpec() = default;
  TDatabaseRecordLayoutSpec(const TDatabaseRecordLayoutSpec&) = delete;
  TDatabaseRecordLayoutSpec& operator=(const TDatabaseRecordLayoutSpec&) = delete;

  // HalvornEngineRecordLayout.
  HalvornEngineField* getField(int32_t index) const override { return getFieldSpec(index); }
  int32_t getFieldCount() const override { return static_cast<int32_t>(fields_.size()); }
  // The sum of the fields' byte lengths and indicator bytes, held at 65535 after every step;
  // fixed while every value format is.
  void getRecordLength(int32_t& length, bool& allFieldsFixed) const override;

  // No bounds check: index < getFieldCount().
  TDatabaseFieldSpec* getFieldSpec(int32_t index) const { return fields_[index].get(); }
  // One field per described column, in order; false when there is no column or a column's type
  // is not supported (every column still gets its field).
  bool addSourceFields(const HalvornEngineDatabaseColumnDescriptionArray& columns,
                       const DatabaseInputItem& item);
  // Applies each extraction of the list to the field of its column (names compared ignoring
  // case): 2095 for a column matched twice, 2102 for a second extraction of one column, 2104
  // for a column the layout lacks. False when any was reported or any extraction failed.
  bool applyColumnExtractions(const ColumnExtractionTable& list);
  // Warning 2110 for every number that took the 140-byte default.
  void warnAboutDefaultNumericColumns() const;
  // Makes the engine's field of every column at its place in the record and enters the names:
  // the source name at level 1, the fields (by alias where they have one) below it.
  bool defineSourceFields(const std::string& sourceName, TaskDefinition* task, int32_t joinSide);
  // The bytes of all null indicators.
  int32_t getTotalNullIndicatorLength() const;

  void append(std::unique_ptr<TDatabaseFieldSpec> field) { fields_.push_back(std::move(field)); }

 private:
  std::vector<std::unique_ptr<TDatabaseFieldSpec>> fields_;
};
