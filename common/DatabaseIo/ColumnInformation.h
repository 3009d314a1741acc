// One column of a table or of a result: its name, the text that names its table in messages,
// whether it accepts nulls, its format (none for a column known only by name) and a few DBMS
// attributes that this layer stores and hands on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Generic/Utilities/OptionallyInitializedMember.h"

class ColumnFormat;
class LOBObject;

class ColumnInformation {
 public:
  // A described column; takes ownership of the format.
  ColumnInformation(const std::string& name, const std::string& tableText, ColumnFormat* format,
                    bool nullable);
  // A column known only by name: not described, no format, not nullable.
  explicit ColumnInformation(const std::string& name);
  // Copies every member and clones the format.
  ColumnInformation(const ColumnInformation& other);
  // Self-assignment throws RuntimeExceptionWithStatus.
  ColumnInformation& operator=(const ColumnInformation& other);
  virtual ~ColumnInformation();

  const std::string& getName() const { return name_; }
  const std::string& getTableText() const { return tableText_; }
  bool isNullable() const { return nullable_; }
  bool isDescribed() const { return described_; }
  ColumnFormat* getColumnFormat() const { return format_; }
  // The column format's large object; the column must have a format.
  LOBObject* getLobInfo() const;

  int32_t getKind() const { return kind_; }
  void setKind(int32_t kind) { kind_ = kind; }
  // Whether the column belongs to the table's primary key (or primary index).
  bool isKeyColumn() const { return keyColumn_; }
  void setKeyColumn(bool key) { keyColumn_ = key; }
  bool getAttributeFlag() const { return attributeFlag_; }
  void setAttributeFlag(bool flag) { attributeFlag_ = flag; }
  bool hasSize() const { return size_.isSet(); }
  int32_t getSize() const { return size_.get(); }
  void setSize(int32_t size) { size_.set(size); }
  std::vector<std::string>& getTexts() { return texts_; }
  const std::vector<std::string>& getTexts() const { return texts_; }

 private:
  std::string name_;
  std::string tableText_;
  bool nullable_;
  int32_t kind_ = 0;
  bool attributeFlag_ = false;
  bool keyColumn_ = false;
  bool described_;
  ColumnFormat* format_;  // owned
  OptionallyInitializedMember<int32_t> size_;
  std::vector<std::string> texts_;
};

// The ordered columns of a table or result, numbered from 1.
class ColumnList {
 public:
  int32_t getColumnCount() const { return static_cast<int32_t>(columns_.size()); }
  bool isEmpty() const { return columns_.empty(); }
  // Appends a copy.
  void addColumn(const ColumnInformation& column) { columns_.push_back(column); }
  // The column at the number; a number below 1 throws RuntimeExceptionWithStatus, numbers above
  // the count are the caller's to avoid.
  const ColumnInformation& getColumnInformation(int32_t columnNumber) const;
  // True when a column's format is of the large-object type.
  bool hasLOBColumn() const;

 private:
  std::vector<ColumnInformation> columns_;
};
