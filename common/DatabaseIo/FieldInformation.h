// One engine-side field of a statement's records: its value id and value format, the value id
// and format of its null indicator, its names for messages, and whether it is bound without
// conversion. Owned members are clones of what is given.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/Utilities/OptionallyInitializedMember.h"
#include "common/MessageFormatting/StatusMessage.h"

class ColumnDefaultExtractFormatController;
class ColumnInformation;
class LOBObject;
class ValueFormat;
class ValueId;

class FieldInformation : public StatusMessageSubject {
 public:
  FieldInformation() = default;
  FieldInformation(const FieldInformation& source);
  // Self-assignment throws RuntimeExceptionWithStatus.
  FieldInformation& operator=(const FieldInformation& source);
  ~FieldInformation() override;

  void setValueId(const ValueId& id);
  bool hasValueId() const { return valueId_ != nullptr; }
  const ValueId* getValueId() const { return valueId_; }
  void setColumnName(const std::string& name) { columnName_ = name; }
  const std::string& getColumnName() const { return columnName_; }
  void setFieldName(const std::string& name) { fieldName_ = name; }
  const std::string& getFieldName() const { return fieldName_; }
  // Keeps a clone and marks the format set.
  void setValueFormat(const ValueFormat& format);
  const ValueFormat* getValueFormat() const { return valueFormat_; }
  bool isFormatSet() const { return formatSet_; }
  // The value format's large object, or null.
  LOBObject* getLobInfo() const;
  void setNullIndicatorId(const ValueId& id);
  bool hasNullIndicatorId() const { return nullIndicatorId_ != nullptr; }
  const ValueId* getNullIndicatorId() const { return nullIndicatorId_; }
  void setNullIndicatorFormat(const ValueFormat& format);
  bool hasNullIndicatorFormat() const { return nullIndicatorFormat_ != nullptr; }
  const ValueFormat* getNullIndicatorFormat() const { return nullIndicatorFormat_; }
  // Drops the null indicator's id and format and marks the format set.
  void clearNullIndicator();
  void setUnconverted(bool unconverted) { unconverted_ = unconverted; }
  bool isUnconverted() const { return unconverted_; }
  // The data type name as the task wrote it, for messages.
  void setTypeText(const std::string& text) { typeText_ = text; }
  const std::string& getTypeText() const { return typeText_; }
  // A field of the engine's null data type.
  void setNullTypeField(bool nullType) { nullType_ = nullType; }
  bool isNullTypeField() const { return nullType_; }
  // The row count of an import table parameter.
  void setRowCount(int32_t rows) { rowCount_.set(rows); }
  bool getRowCount(int32_t& rows) const {
    if (!rowCount_.isSet()) return false;
    rows = rowCount_.get();
    return true;
  }
  void setAttribute(int32_t value) { attribute_.set(value); }
  // Writes the attribute and answers whether it is set.
  bool getAttribute(int32_t& value) const;

  // Gives a field without a format the column's default extract format (the controller's), and
  // a field without a value id the column's value id, with a null-indicator id when the column
  // is nullable.
  void completeWithColumn(const ColumnInformation& column,
                          const ColumnDefaultExtractFormatController& controller);

 private:
  void assignFrom(const FieldInformation& source);
  void release();

  ValueId* valueId_ = nullptr;  // owned
  std::string columnName_;
  ValueFormat* valueFormat_ = nullptr;  // owned
  std::string fieldName_;
  ValueId* nullIndicatorId_ = nullptr;          // owned
  ValueFormat* nullIndicatorFormat_ = nullptr;  // owned
  bool formatSet_ = false;
  bool unconverted_ = false;
  OptionallyInitializedMember<int32_t> attribute_;
  std::string typeText_;
  bool nullType_ = false;
  OptionallyInitializedMember<int32_t> rowCount_;
};
