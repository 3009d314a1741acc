// The engine-side format of a column for which the task gave no field format: a character
// column's own length in characters of the locale (or the default encoding), a number as an
// 8-byte binary float, anything else as characters of the column's length.
#pragma once

#include "common/Generic/Utilities/Cloneable.h"

class ColumnInformation;
class ValueFormat;

class ColumnDefaultExtractFormatController : public Cloneable {
 public:
  Cloneable* clone() const override { return new ColumnDefaultExtractFormatController(*this); }
  ~ColumnDefaultExtractFormatController() override = default;
  // A new format owned by the caller. A character column whose type has no length, a column
  // other than a number whose length is unset, and a column without a format (it has no length
  // to give) throw RuntimeExceptionWithStatus.
  virtual ValueFormat* getDefaultExtractFormat(const ColumnInformation& column) const;
};
