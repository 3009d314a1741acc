// One field of a database record layout: what the engine and the database layer agree on for a
// column's value (value id and format, an optional one-byte null indicator before it, the
// column's name and table) and the engine field definition the task's references resolve to.
//
// A source field is filled from the column's description, with a default format where the
// database gives none the engine can use, and may then be reshaped by the column's extraction
// (/DBCOLUMNSEXTRACT ... EXTRACTAS). Defaults of numbers with precision p and scale s:
//   s <= 0: a signed binary integer of 2 (p - s < 5), 4 (< 10) or 8 (< 19) bytes, else an
//           edited numeric of p - s + 1 bytes;
//   s >= 1: an edited numeric of p + 2 bytes when s < p, else of s + 3 bytes;
//   unknown precision or scale: an edited numeric of 140 bytes (warning 2110 unless extracted).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/Generic/System/LOBObject.h"
#include "common/Generic/Utilities/ExceptionSubjectId.h"
#include "common/FieldHandling/ValueId.h"
#include "common/HalvornEngine/HalvornEngineParameters.h"
#include "common/ValueHandling/ValueFormat.h"
#include "engine/definitions/DefinitionRecords.h"

class HalvornEngineDatabaseColumnDescription;
struct ColumnExtraction;
struct FieldDefinition;
struct FieldResolutionContext;
struct LayoutItem;
class FileLOBObject;
struct TaskDefinition;
struct ValueAttributes;
struct ValueSpec;

// A name (of a column, a field or a data type) as the subject of a database-layer message,
// with the task-text place it was written at when there is one.
// Names an engine field of a database layout: the name in upper case, in the invocation's
// general area.
void vhdbfield_set_name(FieldDefinition* field, const std::string& name);

class NamedPropertyTokenInfo : public ExceptionSubjectId {
 public:
  explicit NamedPropertyTokenInfo(const std::string& name, const TextPosition* at = nullptr)
      : name_(name), at_(at != nullptr ? *at : TextPosition{}) {}
  ExceptionSubjectId* clone() const override { return new NamedPropertyTokenInfo(name_, &at_); }
  bool getSubjectName(std::string& name) const override {
    name = name_;
    return true;
  }
  const std::string& name() const { return name_; }
  // Where the name was written; no line when it comes from the database.
  const TextPosition& position() const { return at_; }

 private:
  std::string name_;
  TextPosition at_;
};

class TDatabaseFieldSpec : public HalvornEngineField {
 public:
  TDatabaseFieldSpec() = default;
  explicit TDatabaseFieldSpec(const std::string& tableName) : tableName_(tableName) {}
  ~TDatabaseFieldSpec() override;
  TDatabaseFieldSpec(const TDatabaseFieldSpec&) = delete;
  TDatabaseFieldSpec& operator=(const TDatabaseFieldSpec&) = delete;

  // From a source column: its name, encodings and format (the natural one when the engine can
  // use it, else the default of its kind). sourceEncoding and sourceTreatAs are the source's
  // (9 not given); fromDbInput is 0 for SAP sources. False (2107 reported) when the column's
  // data type is not supported: the field then holds a 1-byte character placeholder.
  bool fillFromColumn(const HalvornEngineDatabaseColumnDescription& column,
                      int32_t sourceEncoding, int32_t sourceTreatAs, int32_t fromDbInput);
  // Reshapes the field by the column's extraction: its alias, nullability and format. False
  // (2106 or 2099 reported, the extraction's field marked invalid) when the format cannot be
  // taken.
  bool applyExtraction(ColumnExtraction* extraction);
  // The engine's layout field of the value at startPosition (1-based; the null indicator, when
  // there is one, is the byte before it), its symbol-free definition appended to the task's
  // layout fields; false when the format has no engine data type.
  bool defineFieldDefinition(TaskDefinition* task, int32_t startPosition, int32_t joinSide);
  // Warning 2110 for a number without extraction that took the 140-byte default.
  void warnIfDefaultNumeric() const;
  // From a value a target writes (an item of its reformat): the field's name, engine data type
  // and the format the engine writes it in. False when the item is no field or the field is not
  // valid (its check has reported why).
  bool fillFromTargetField(LayoutItem* item, FieldResolutionContext* context,
                           TaskDefinition* task);
  // Character values in ASCII are written in the locale's encoding (targets without TREATAS).
  void asciiToLocale();
  // From the value assigned to a function module's import parameter (a constant, or a field of
  // the parameter file): the name is the parameter's dotted path, the value id is the name's,
  // the format the value's own. The value's attributes are left in *attributes. False, with
  // the value's check or 2931 (user-defined values), 2929 (a comparison naming a source) or
  // 2767 (a bit string) reported, when the
  // value cannot be passed.
  bool fillFromImportAssignment(const std::string& dottedName, const TextPosition* at,
                                ValueSpec* value, FieldResolutionContext* context,
                                ValueAttributes* attributes);

  // Marks the field as a column of an import table with that many row values.
  void setTableRows(int32_t rows) {
    tableParameter_ = true;
    tableRowCount_ = rows;
  }

  // HalvornEngineField.
  const ValueId* getValueId() const override { return valueId_.get(); }
  ExceptionSubjectId* getNameInfo() const override { return nameInfo_.get(); }
  const ValueFormat* getValueFormat() const override { return format_.get(); }
  ExceptionSubjectId* getDataTypeInfo() const override { return dataTypeInfo_.get(); }
  bool hasNullIndicator() const override { return indicatorFormat_ != nullptr; }
  const ValueId* getNullIndicatorValueId() const override { return indicatorId_.get(); }
  const ValueFormat* getNullIndicatorFormat() const override { return indicatorFormat_.get(); }
  bool isNullTypeField() const override { return nullValue_; }
  LOBObject* getLobInfo() const override;
  bool getTableRowCount(int32_t& rows) const override {
    rows = tableRowCount_;
    return tableParameter_;
  }

  // The column (or field) name.
  const std::string& getName() const;
  // The alias when there is one, else the name.
  const std::string& getMessageName() const { return alias_.empty() ? getName() : alias_; }
  const std::string& getTableName() const { return tableName_; }
  const std::vector<std::string>& getPath() const { return path_; }
  ColumnExtraction* getExtraction() const { return extraction_; }
  FieldDefinition* getLayoutField() const { return layoutField_; }
  int32_t getEncoding() const { return encoding_; }
  int32_t getTreatAs() const { return treatAs_; }
  // The bytes the field takes in a record: the indicator and the value.
  uint32_t getRecordBytes() const;

 private:
  void setFormat(ValueFormat* format);
  void setDataTypeInfo(const std::string& name, const TextPosition* at = nullptr);
  void addNullIndicator();
  void removeNullIndicator();
  bool defaultFormat(const HalvornEngineDatabaseColumnDescription& column);
  // A large-object column: its values copied into generated files of a temporary folder of
  // the task (removed with the run's temporary files), the record holding their locators. False
  // (2750) when the files' paths would be too long.
  bool makeTemporaryLargeObjectFormat();

  ColumnExtraction* extraction_ = nullptr;         // the task's
  FieldDefinition* layoutField_ = nullptr;         // the task's
  FileLOBObject* largeObject_ = nullptr;           // the files of a large-object column
  std::unique_ptr<LOBObject> ownedLargeObject_;    // largeObject_ outside a run
  std::unique_ptr<ValueId> valueId_;
  std::unique_ptr<ValueFormat> format_;
  std::unique_ptr<ValueId> indicatorId_;
  std::unique_ptr<ValueFormat> indicatorFormat_;   // a fixed 1-byte character format
  std::unique_ptr<NamedPropertyTokenInfo> dataTypeInfo_;
  std::unique_ptr<NamedPropertyTokenInfo> nameInfo_;
  std::vector<std::string> path_;
  std::string tableName_;
  std::string alias_;
  bool nullValue_ = false;
  int32_t columnEncoding_ = 9;  // as the database reports it, 9 unknown
  int32_t encoding_ = 9;        // the effective encoding of character values
  int32_t treatAs_ = 9;
  bool tableParameter_ = false;
  int32_t tableRowCount_ = 0;
};

