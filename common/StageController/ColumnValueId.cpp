// Equality of the database records' value ids.
#include "common/StageController/ColumnValueId.h"

// Compares value ids by dynamic type, then by content; a failed cast means an id of another kind
// and answers false.
bool ColumnValueId::isEqual(const ValueId& other) const {
  const auto* column = dynamic_cast<const ColumnValueId*>(&other);
  return column != nullptr && column->columnName_ == columnName_;
}

// Two indicators are equal exactly when their column names are, since the column ids decide.
bool ColumnValueNullIndicatorId::isEqual(const ValueId& other) const {
  const auto* indicator = dynamic_cast<const ColumnValueNullIndicatorId*>(&other);
  return indicator != nullptr && indicator->column_->isEqual(*column_);
}
