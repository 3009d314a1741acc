// Bind formats, converters and incompatibility messages of the columns.
#include "common/DatabaseIo/BindFieldInformation.h"

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/DatabaseLOBObject.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"

namespace {

// Decides how one field's values pass to or from one column through a bind buffer. The set-up
// methods record direction and force, then run setUp, which gets a candidate bind format from the
// mapping functions supplied by the subclass, adjusts its encoding and adds a converter where the
// formats differ. The outcome is either a bind format with type code and length, or a message
// saying why there is none. The getters for length and fixed length stop with an internal error
// unless a set-up has found a bind format.
const char kBindFieldInformationSource[] =
    "HalvornEngine/implementation/DatabaseIo/BindFieldInformation";
// These numbers go through mapMessageNumber before use, so a subclass can substitute its own.
constexpr int kMsgTypeNotSupported = 2107;      // DBIOCTIV
constexpr int kMsgIncompatibleOnWrite = 2112;   // COLDTTYM
constexpr int kMsgIncompatibleOnRead = 2835;    // COLDTTYE
constexpr EncodingEnum kLocaleEncoding = static_cast<EncodingEnum>(7);
constexpr EncodingEnum kAsciiEncoding = static_cast<EncodingEnum>(8);

}  // namespace

// Only the message, converter and bind format are deleted. The environment and the two descriptor
// values are borrowed and must outlive their use here.
BindFieldInformation::~BindFieldInformation() {
  delete message_;
  delete converter_;
  delete bindFormat_;
}

// Nulling the pointers matters: setUp reads a null bindFormat_ as "nothing found yet", and the
// destructor deletes both pointers again.
void BindFieldInformation::dropFormats() {
  delete bindFormat_;
  bindFormat_ = nullptr;
  delete converter_;
  converter_ = nullptr;
}

void BindFieldInformation::setMessage(StatusMessage* message) {
  // Passing the message already held must not delete it, or message_ would point to freed memory.
  if (message != message_) delete message_;
  message_ = message;
}

void BindFieldInformation::setUpForRead(const FieldInformation& field,
                                        const ColumnInformation& column, bool force) {
  // The direction has to be set before setUp, because the converter's direction, the need for one
  // and the message number all depend on it.
  writing_ = false;
  force_ = force;
  setUp(field, column);
}

void BindFieldInformation::setUpForWrite(const FieldInformation& field,
                                         const ColumnInformation& column, bool force) {
  force_ = force;
  writing_ = true;
  int32_t attribute = 0;
  // Clearing in the else branch keeps an attribute from an earlier write set-up from being
  // reported for this field; the row count below is treated the same way.
  if (field.getAttribute(attribute)) {
    fieldAttribute_.set(attribute);
  } else {
    fieldAttribute_.clear();
  }
  int32_t rows = 0;
  if (field.getRowCount(rows)) {
    valueCount_.set(rows);
  } else {
    valueCount_.clear();
  }
  setUp(field, column);
}

void BindFieldInformation::setUpForWriteFromRecord(const FieldInformation& field,
                                                   RecordDescriptor& descriptor,
                                                   const ColumnInformation& column, bool force) {
  // Reset first, so that a field without a null indicator does not keep the value of the previous
  // one.
  nullIndicatorValue_ = nullptr;
  if (field.hasNullIndicatorId()) {
    nullIndicatorValue_ = descriptor.getFieldValue(*field.getNullIndicatorId());
  }
  fieldValue_ = descriptor.getFieldValue(*field.getValueId());
  setUpForWrite(field, column, force);
}

int32_t BindFieldInformation::getAlignment() const {
  reportInternalError(kBindFieldInformationSource, 780);
}

DatabaseLOBObject* BindFieldInformation::getDatabaseLargeObject() const {
  if (bindFormat_ == nullptr) return nullptr;
  // The cast gives null both when the format has no large object and when it has one of another
  // kind.
  return dynamic_cast<DatabaseLOBObject*>(bindFormat_->getLobInfo());
}

void BindFieldInformation::setPadding() {
  if (bindFormat_ == nullptr) reportInternalError(kBindFieldInformationSource, 531);
  // The outer remainder turns a full 8 into 0: length 13 gives 8 - 5 = 3, while length 16 gives 8
  // - 0 = 8, then 0.
  trailingPadding_ = (8 - bindDataLength_ % 8) % 8;
}

int32_t BindFieldInformation::getBindDataLength() const {
  if (bindFormat_ == nullptr) reportInternalError(kBindFieldInformationSource, 621);
  return bindDataLength_;
}

bool BindFieldInformation::isBindFormatFixedLength() const {
  if (bindFormat_ == nullptr) reportInternalError(kBindFieldInformationSource, 637);
  return bindFormat_->isFixedLength();
}

bool BindFieldInformation::getFieldAttribute(int32_t& value) const {
  if (!fieldAttribute_.isSet()) return false;
  value = fieldAttribute_.get();
  return true;
}

void BindFieldInformation::setOptimization() {
  throwRuntimeExceptionWithStatus("false", kBindFieldInformationSource,
                                  "BindFieldInformation::setOptimization");
}

bool BindFieldInformation::isTypeCompatible(const ValueFormat& fieldFormat,
                                            const ColumnFormat& columnFormat) {
  const int fieldType = getValueType(fieldFormat);
  const int columnType = columnFormat.getValueType();
  // The exception runs one way only: field type 1 fits column type 5, but field type 5 does not
  // fit column type 1.
  return fieldType == columnType || (fieldType == 1 && columnType == 5);
}

void BindFieldInformation::setUp(const FieldInformation& field, const ColumnInformation& column) {
  columnName_ = column.getName();
  columnDescribed_ = column.isDescribed();
  columnKindIsOne_ = column.getKind() == 1;
  fieldHasNullIndicator_ = field.hasNullIndicatorFormat();
  // Results of an earlier set-up go first, so the object can be set up again for another field or
  // column.
  dropFormats();
  bindTypeCode_ = 0;
  bindDataLength_ = 0;
  if (column.hasSize()) columnSize_.set(column.getSize());

  const ValueFormat& fieldFormat = *field.getValueFormat();
  ColumnFormat* columnFormat = column.getColumnFormat();
  ValueFormat* found = nullptr;
  if (columnDescribed_ && columnFormat != nullptr && columnFormat->getValueType() != 0) {
    // An unconverted field skips the compatibility test, since its values are passed on without a
    // converter.
    if (field.isUnconverted() || isTypeCompatible(fieldFormat, *columnFormat)) {
      getBindFormat(*columnFormat, fieldFormat, found, bindTypeCode_, bindDataLength_);
    }
  }
  if (!columnDescribed_) {
    mapFieldFormat(fieldFormat, found, bindTypeCode_, bindDataLength_);
    // For an unconverted field, the code and length from mapFieldFormat are replaced by 1 and 1,
    // while the format it found is kept.
    if (field.isUnconverted()) {
      bindTypeCode_ = 1;
      bindDataLength_ = 1;
    }
  }
  if (found != nullptr) {
    // The encoding is adjusted before needsConverter compares the formats, so the decision is made
    // on the format that will really be bound.
    adjustBindFormatEncoding(*found, fieldFormat);
    if (field.isUnconverted() || !needsConverter(field, *found)) {
      bindFormat_ = found;
    } else {
      ValueFormatConverter* converter = createConverter(fieldFormat, *found, column);
      if (converter != nullptr) {
        bindFormat_ = found;
        converter_ = converter;
      } else {
        // Until it is stored in bindFormat_, the candidate belongs to this method, so it is freed
        // when no converter can be made.
        delete found;
      }
    }
  }
  // Forcing also applies after a converter could not be made. The format is then fetched again and
  // bound without a converter.
  if (bindFormat_ == nullptr && force_ && columnFormat != nullptr) {
    getBindFormat(*columnFormat, fieldFormat, bindFormat_, bindTypeCode_, bindDataLength_);
  }
  if (bindFormat_ == nullptr) {
    // A message already present is kept as the explanation if its severity is 2; any other
    // severity without a bind format is an internal error.
    if (message_ == nullptr) {
      message_ = makeIncompatibilityMessage(field, column);
    } else if (message_->getSeverity() != 2) {
      reportInternalError(kBindFieldInformationSource, 430);
    }
  }
}

void BindFieldInformation::getBindFormat(ColumnFormat& columnFormat,
                                         const ValueFormat& fieldFormat, ValueFormat*& bindFormat,
                                         int32_t& typeCode, int32_t& length) {
  getBindFormatUsingSpecificScheme(preferredScheme_, columnFormat, fieldFormat, bindFormat,
                                   typeCode, length);
  // With preferred scheme 1 the order is 1, then 0; with 0 it is 0, then 1. The loop ends as soon
  // as a format is found.
  for (int32_t scheme = 0; scheme <= 1 && bindFormat == nullptr; ++scheme) {
    if (scheme == preferredScheme_) continue;
    getBindFormatUsingSpecificScheme(scheme, columnFormat, fieldFormat, bindFormat, typeCode,
                                     length);
  }
}

void BindFieldInformation::getBindFormatUsingSpecificScheme(int32_t scheme,
                                                            ColumnFormat& columnFormat,
                                                            const ValueFormat& fieldFormat,
                                                            ValueFormat*& bindFormat,
                                                            int32_t& typeCode, int32_t& length) {
  // Outputs are reset on each attempt, so a failed scheme leaves no format behind for the next.
  bindFormat = nullptr;
  typeCode = 0;
  length = 0;
  if (scheme == 0) {
    // Scheme 0 never delivers a format here: a true answer throws, and a false one leaves
    // bindFormat null so that the caller moves on.
    if (findBindFormatBySpecificScheme(fieldFormat, columnFormat, typeCode, length)) {
      throwRuntimeExceptionWithStatus("false", kBindFieldInformationSource,
                                      "BindFieldInformation::getBindFormatUsingSpecificScheme_B1");
    }
  } else if (scheme == 1) {
    mapColumnFormat(fieldFormat, columnFormat, bindFormat, typeCode, length);
  } else {
    throwRuntimeExceptionWithStatus("false", kBindFieldInformationSource,
                                    "BindFieldInformation::getBindFormat_99");
  }
}

void BindFieldInformation::adjustBindFormatEncoding(ValueFormat& bindFormat,
                                                    const ValueFormat& fieldFormat) {
  if (getValueType(bindFormat) != 1) return;
  ValueFormat::setEncoding(bindFormat, ValueFormat::getEncoding(fieldFormat) == kAsciiEncoding
                                           ? kAsciiEncoding
                                           : kLocaleEncoding);
}

ValueFormatConverter* BindFieldInformation::createConverter(const ValueFormat& fieldFormat,
                                                            const ValueFormat& bindFormat,
                                                            const ColumnInformation& column) {
  // The source format comes first: the field's when writing, the bind format when reading.
  return writing_ ? createValueFormatConverter(environment_, fieldFormat, bindFormat)
                  : createValueFormatConverter(environment_, bindFormat, fieldFormat);
}

bool BindFieldInformation::needsConverter(const FieldInformation& field,
                                          const ValueFormat& bindFormat) const {
  const ValueFormat& fieldFormat = *field.getValueFormat();
  // Equal formats normally need no converter, but interpreted data being written goes on to the
  // tests below even then.
  if (bindFormat.equals(fieldFormat) && !(writing_ && fieldFormat.isInterpretedData())) {
    return false;
  }
  if (field.isUnconverted()) return false;
  if (writing_ && dynamic_cast<DatabaseLOBObject*>(bindFormat.getLobInfo()) != nullptr) {
    return false;
  }
  return true;
}

StatusMessage* BindFieldInformation::makeIncompatibilityMessage(
    const FieldInformation& field, const ColumnInformation& column) const {
  const ColumnFormat* columnFormat = column.getColumnFormat();
  StatusMessage* message;
  // A described column with no format or with value type 0 is an unsupported type. Every other
  // case is a mismatch between field and column, numbered by direction.
  if (!column.isDescribed() || (columnFormat != nullptr && columnFormat->getValueType() != 0)) {
    message = new StatusMessage(
        mapMessageNumber(writing_ ? kMsgIncompatibleOnWrite : kMsgIncompatibleOnRead),
        column.getName(), tableText_, field.getColumnName(), field.getFieldName(), 2);
  } else {
    message = new StatusMessage(mapMessageNumber(kMsgTypeNotSupported), column.getName(),
                                tableText_, 2);
  }
  message->setSubject(field);
  return message;
}
