// The value ids of database records: a column's value, named by the column, and the null
// indicator of a column's value.
#pragma once

#include <string>

#include "common/FieldHandling/ValueId.h"

class ColumnValueId : public virtual ValueId {
 public:
  explicit ColumnValueId(const std::string& columnName) : columnName_(columnName) {}
  Cloneable* clone() const override { return new ColumnValueId(*this); }
  // Equal to another column value id of the same name.
  bool isEqual(const ValueId& other) const override;
  const std::string& getColumnName() const { return columnName_; }

 private:
  std::string columnName_;
};

class ColumnValueNullIndicatorId : public virtual ValueId {
 public:
  // Keeps a clone of the column's value id.
  explicit ColumnValueNullIndicatorId(const ColumnValueId& column)
      : column_(dynamic_cast<ColumnValueId*>(column.clone())) {}
  ColumnValueNullIndicatorId(const ColumnValueNullIndicatorId& other)
      : ValueId(other), column_(dynamic_cast<ColumnValueId*>(other.column_->clone())) {}
  ColumnValueNullIndicatorId& operator=(const ColumnValueNullIndicatorId&) = delete;
  ~ColumnValueNullIndicatorId() override { delete column_; }
  Cloneable* clone() const override { return new ColumnValueNullIndicatorId(*this); }
  // Equal to the null indicator id of an equal column value id.
  bool isEqual(const ValueId& other) const override;
  const ColumnValueId& getColumnValueId() const { return *column_; }

 private:
  ColumnValueId* column_;  // owned
};
