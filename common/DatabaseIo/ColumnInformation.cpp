// Columns and column lists.
#include "common/DatabaseIo/ColumnInformation.h"

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/MessageFormatting/StatusMessage.h"

// Handles the copying, ownership and lookup of columns and their lists. A column owns its format
// through a raw pointer: the constructor takes it over, a copy clones it and the destructor frees
// it, which is what lets a list keep its columns by value in a vector. The list turns column
// numbers that start at 1 into vector positions and searches the formats for large objects.
ColumnInformation::ColumnInformation(const std::string& name, const std::string& tableText,
                                     ColumnFormat* format, bool nullable)
    : name_(name), tableText_(tableText), nullable_(nullable), described_(true), format_(format) {}

ColumnInformation::ColumnInformation(const std::string& name)
    : name_(name), nullable_(false), described_(false), format_(nullptr) {}

ColumnInformation::ColumnInformation(const ColumnInformation& other)
    : name_(other.name_),
      tableText_(other.tableText_),
      nullable_(other.nullable_),
      kind_(other.kind_),
      attributeFlag_(other.attributeFlag_),
      keyColumn_(other.keyColumn_),
      described_(other.described_),
      format_(other.format_ ? static_cast<ColumnFormat*>(other.format_->clone()) : nullptr),
      size_(other.size_),
      texts_(other.texts_) {}

ColumnInformation& ColumnInformation::operator=(const ColumnInformation& other) {
  if (this == &other) {
    throwRuntimeExceptionWithStatus("false", "HalvornEngine/implementation/DatabaseIo/ColumnInformation",
                                    "\"ColumnInformation::operator=_1\"");
  }
  name_ = other.name_;
  texts_ = other.texts_;
  tableText_ = other.tableText_;
  nullable_ = other.nullable_;
  kind_ = other.kind_;
  // The clone is made before the old format is deleted, so an exception from clone() leaves
  // format_ pointing at the old, still valid format.
  ColumnFormat* format =
      other.format_ ? static_cast<ColumnFormat*>(other.format_->clone()) : nullptr;
  delete format_;
  format_ = format;
  size_ = other.size_;
  attributeFlag_ = other.attributeFlag_;
  keyColumn_ = other.keyColumn_;
  described_ = other.described_;
  return *this;
}

ColumnInformation::~ColumnInformation() { delete format_; }

LOBObject* ColumnInformation::getLobInfo() const { return format_->getLobInfo(); }

const ColumnInformation& ColumnList::getColumnInformation(int32_t columnNumber) const {
  if (columnNumber < 1) {
    throwRuntimeExceptionWithStatus("columnNumber>=1",
                                    "HalvornEngine/implementation/DatabaseIo/ColumnList.h",
                                    "\"getColumnInformation_columnNumber\"");
  }
  // Number 1 is columns_[0]; in a list of three columns the usable numbers are 1 to 3.
  return columns_[columnNumber - 1];
}

bool ColumnList::hasLOBColumn() const {
  for (const ColumnInformation& column : columns_) {
    // A column known only by name has no format, so the null test must come before the value type
    // is read.
    if (column.getColumnFormat() != nullptr && column.getColumnFormat()->getValueType() == 6) {
      return true;
    }
  }
  return false;
}
