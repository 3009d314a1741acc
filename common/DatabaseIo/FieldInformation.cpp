// Fields of a statement's records.
#include "common/DatabaseIo/FieldInformation.h"

#include <memory>

#include "common/DatabaseIo/ColumnDefaultExtractFormatController.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {

// Keeps the ids and formats of one field as owned clones and fills the gaps from the column the
// field is matched with. The setters clone their argument and then replace the old member; copy
// construction and assignment share assignFrom, which clones, releases and takes over in that
// order. completeWithColumn belongs after the setters, since it supplies a format or a value id
// only where the pointer is still null.
const char kFieldInformationSource[] = "HalvornEngine/implementation/DatabaseIo/FieldInformation";

// Null passes through as null, so a member that is unset in the source is unset in the copy too.
ValueId* cloneOf(const ValueId* id) { return id ? cloneValueId(*id) : nullptr; }
ValueFormat* cloneOf(const ValueFormat* format) {
  return format ? static_cast<ValueFormat*>(format->clone()) : nullptr;
}

}  // namespace

// The four owned pointers start as null through their member initialisers, so the release inside
// assignFrom has nothing to delete here.
FieldInformation::FieldInformation(const FieldInformation& source) : StatusMessageSubject() {
  assignFrom(source);
}

FieldInformation& FieldInformation::operator=(const FieldInformation& source) {
  if (this == &source) {
    throwRuntimeExceptionWithStatus("(this != &source)", kFieldInformationSource,
                                    "\"FieldInformation::operator=_1\"");
  }
  assignFrom(source);
  return *this;
}

FieldInformation::~FieldInformation() { release(); }

void FieldInformation::release() {
  delete valueId_;
  delete valueFormat_;
  delete nullIndicatorId_;
  delete nullIndicatorFormat_;
  // The pointers must not keep their old values: assignFrom goes on to copy strings after this
  // call, and if one of those copies throws, the destructor would delete the same objects again.
  valueId_ = nullptr;
  valueFormat_ = nullptr;
  nullIndicatorId_ = nullptr;
  nullIndicatorFormat_ = nullptr;
}

void FieldInformation::assignFrom(const FieldInformation& source) {
  StatusMessageSubject::operator=(source);
  // All four clones are made before release, so a clone that throws leaves the field's present ids
  // and formats in place.
  ValueId* valueId = cloneOf(source.valueId_);
  ValueFormat* valueFormat = cloneOf(source.valueFormat_);
  ValueId* nullIndicatorId = cloneOf(source.nullIndicatorId_);
  ValueFormat* nullIndicatorFormat = cloneOf(source.nullIndicatorFormat_);
  release();
  valueId_ = valueId;
  columnName_ = source.columnName_;
  valueFormat_ = valueFormat;
  fieldName_ = source.fieldName_;
  formatSet_ = source.formatSet_;
  nullIndicatorId_ = nullIndicatorId;
  nullIndicatorFormat_ = nullIndicatorFormat;
  unconverted_ = source.unconverted_;
  attribute_ = source.attribute_;
  typeText_ = source.typeText_;
  nullType_ = source.nullType_;
  rowCount_ = source.rowCount_;
}

void FieldInformation::setValueId(const ValueId& id) {
  // The copy comes before the delete because id may be the very object this field holds, as handed
  // out by getValueId.
  ValueId* copy = cloneValueId(id);
  delete valueId_;
  valueId_ = copy;
}

void FieldInformation::setValueFormat(const ValueFormat& format) {
  ValueFormat* copy = cloneOf(&format);
  delete valueFormat_;
  valueFormat_ = copy;
  formatSet_ = true;
}

LOBObject* FieldInformation::getLobInfo() const {
  return valueFormat_ ? valueFormat_->getLobInfo() : nullptr;
}

void FieldInformation::setNullIndicatorId(const ValueId& id) {
  ValueId* copy = cloneValueId(id);
  delete nullIndicatorId_;
  nullIndicatorId_ = copy;
}

void FieldInformation::setNullIndicatorFormat(const ValueFormat& format) {
  ValueFormat* copy = cloneOf(&format);
  delete nullIndicatorFormat_;
  nullIndicatorFormat_ = copy;
}

void FieldInformation::clearNullIndicator() {
  delete nullIndicatorFormat_;
  nullIndicatorFormat_ = nullptr;
  delete nullIndicatorId_;
  nullIndicatorId_ = nullptr;
  // The format counts as set even if no value format was ever given, so isFormatSet does not
  // promise that getValueFormat is non-null.
  formatSet_ = true;
}

bool FieldInformation::getAttribute(int32_t& value) const {
  if (!attribute_.isSet()) return false;
  value = attribute_.get();
  return true;
}

void FieldInformation::completeWithColumn(const ColumnInformation& column,
                                          const ColumnDefaultExtractFormatController& controller) {
  if (valueFormat_ == nullptr) {
    ValueFormat* format = controller.getDefaultExtractFormat(column);
    if (format == nullptr) reportInternalError(kFieldInformationSource, 216);
    // The controller's format is kept without cloning, so this field becomes its owner and release
    // deletes it.
    valueFormat_ = format;
  }
  // The null indicator is touched only together with a missing value id. A field that brought its
  // own value id keeps its indicator as it is, even when the column is nullable.
  if (valueId_ == nullptr) {
    const ColumnValueId id(column.getName());
    valueId_ = cloneValueId(id);
    if (column.isNullable()) {
      delete nullIndicatorId_;
      nullIndicatorId_ = cloneValueId(ColumnValueNullIndicatorId(id));
    }
  }
  formatSet_ = true;
}
