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
struct FieldDefinition;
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
  // Makes the engine's field of every column at its place in the record, a composite field for
  // every structure the columns' paths name (starting at its first component, as long as its
  // components together), and enters the names: the source name at level 1, the composites and
  // fields (by alias where they have one) below it and below their composites. With
  // checkComposites, a name that opens composites of two different paths gives 2795.
  bool defineSourceFields(const std::string& sourceName, TaskDefinition* task, int32_t joinSide,
                          bool checkComposites = false);
  // Adds every composite, with the ids of its direct components, to a record descriptor.
  void addCompositeValues(RecordDescriptor& descriptor, int32_t joinSide) const;
  // The composites in the order completed: an outer one before those nested in it.
  int32_t getCompositeCount() const { return static_cast<int32_t>(composites_.size()); }
  FieldDefinition* getComposite(int32_t index) const { return composites_[index]->composite; }
  const std::vector<FieldDefinition*>& getComponents(int32_t index) const {
    return composites_[index]->components;
  }
  // The bytes of all null indicators.
  int32_t getTotalNullIndicatorLength() const;

  void append(std::unique_ptr<TDatabaseFieldSpec> field) { fields_.push_back(std::move(field)); }

 private:
  // A composite's field and the fields of its direct components, in record order.
  struct CompositeRecord {
    FieldDefinition* composite = nullptr;
    std::vector<FieldDefinition*> components;
  };
  // A name of the layout while the fields are defined: a column or a composite.
  struct CompositeEntry {
    std::string name;
    std::vector<std::string> path;
    FieldDefinition* field = nullptr;
    bool done = false;   // a composite whose components are collected
    int32_t level = 0;   // 2 for an outermost name, one more per enclosing composite
    int32_t length = 0;  // bytes; 0 for no fixed length
  };
  // Opens the composites of the first n elements of a path that are not open yet.
  void addComposites(std::vector<CompositeEntry>& entries, const std::vector<std::string>& path,
                     size_t n, TaskDefinition* task);
  bool checkCompositeNames(const std::vector<CompositeEntry>& entries,
                           const std::string& sourceName) const;
  // Collects a composite's components and sets its place, type, encoding and length.
  void completeComposite(std::vector<CompositeEntry>& entries, size_t index);

  std::vector<std::unique_ptr<TDatabaseFieldSpec>> fields_;
  std::vector<std::unique_ptr<CompositeRecord>> composites_;
};
