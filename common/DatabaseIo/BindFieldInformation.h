// How the values of one record field travel to or from one table column through a bind buffer:
// the bind format the DBMS client reads or writes, the DBMS's type code and data length for it,
// the converter between the field's format and the bind format, and the message that explains
// why a column cannot be bound. One subclass per DBMS supplies the mapping of formats.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/Utilities/OptionallyInitializedMember.h"

class ColumnFormat;
class ColumnInformation;
class DatabaseLOBObject;
class FieldInformation;
class RecordDescriptor;
class StatusMessage;
class ValueDescriptor;
class ValueFormat;
class ValueFormatConversionEnvironment;
class ValueFormatConverter;

class BindFieldInformation {
 public:
  // Reading, preferred scheme 1, nothing found yet, column number unset.
  explicit BindFieldInformation(ValueFormatConversionEnvironment* environment)
      : environment_(environment) {}
  BindFieldInformation(const BindFieldInformation&) = delete;
  BindFieldInformation& operator=(const BindFieldInformation&) = delete;
  virtual ~BindFieldInformation();

  // Set-up for reading (column to field) and for writing (field to column); force takes the
  // column format's bind format without the compatibility test when none was found.
  virtual void setUpForRead(const FieldInformation& field, const ColumnInformation& column,
                            bool force);
  virtual void setUpForWrite(const FieldInformation& field, const ColumnInformation& column,
                             bool force);
  // Also keeps the descriptor's field values of the field and its null indicator.
  virtual void setUpForWriteFromRecord(const FieldInformation& field,
                                       RecordDescriptor& descriptor,
                                       const ColumnInformation& column, bool force);
  // Alignment of the data slot in a row-wise buffer; the base stops with an internal error.
  virtual int32_t getAlignment() const;
  virtual unsigned char getDbmsBindOption() const { return 0; }
  // The bind format's large object when it is a database one, else null.
  virtual DatabaseLOBObject* getDatabaseLargeObject() const;
  virtual bool isBoundDirectly() const { return true; }

  int32_t getColumnNumber() const { return columnNumber_.get(); }
  void setColumnNumber(int32_t number) { columnNumber_.set(number); }
  void setTableText(const std::string& text) { tableText_ = text; }
  const std::string& getTableText() const { return tableText_; }
  // Why no bind format was found, or a DBMS warning; null when there is none (not a copy).
  const StatusMessage* getMessage() const { return message_; }
  // Trailing padding up to the next multiple of 8 after the data length.
  void setPadding();
  bool getFieldAttribute(int32_t& value) const;
  // Whether the field takes several values (the rows of an import table), and how many.
  bool getValueCount(int32_t& count) const {
    if (!valueCount_.isSet()) return false;
    count = valueCount_.get();
    return true;
  }
  // Always throws RuntimeExceptionWithStatus: no optimisation is offered.
  void setOptimization();

  bool isWriting() const { return writing_; }
  const ValueFormat* getBindFormat() const { return bindFormat_; }
  ValueFormatConverter* getConverter() const { return converter_; }
  int32_t getBindTypeCode() const { return bindTypeCode_; }
  // Bytes of one value in a bind buffer; the bind format must have been found.
  int32_t getBindDataLength() const;
  int32_t getTrailingPadding() const { return trailingPadding_; }
  // Whether the bind format is of fixed length; the bind format must have been found.
  bool isBindFormatFixedLength() const;
  const std::string& getColumnName() const { return columnName_; }
  ValueDescriptor* getFieldValue() const { return fieldValue_; }
  ValueDescriptor* getNullIndicatorValue() const { return nullIndicatorValue_; }

  // The field's value type equals the column's, or the field is character and the column raw.
  static bool isTypeCompatible(const ValueFormat& fieldFormat, const ColumnFormat& columnFormat);

 protected:
  // Sets the bind format's encoding for the field: a character bind format gets 7 (the
  // locale's), or 8 for an ASCII field.
  virtual void adjustBindFormatEncoding(ValueFormat& bindFormat, const ValueFormat& fieldFormat);
  // The converter between the field and the bind format in the set-up's direction, or null.
  virtual ValueFormatConverter* createConverter(const ValueFormat& fieldFormat,
                                                const ValueFormat& bindFormat,
                                                const ColumnInformation& column);
  // Scheme 0 of the DBMS: true when it would apply (the base's callers refuse that answer).
  virtual bool findBindFormatBySpecificScheme(const ValueFormat& fieldFormat,
                                              ColumnFormat& columnFormat, int32_t& typeCode,
                                              int32_t& length) = 0;
  // Scheme 1: the DBMS's bind format for the column format, or null.
  virtual void mapColumnFormat(const ValueFormat& fieldFormat, ColumnFormat& columnFormat,
                               ValueFormat*& bindFormat, int32_t& typeCode, int32_t& length) = 0;
  // The bind format for a column that is not described, or null.
  virtual void mapFieldFormat(const ValueFormat& fieldFormat, ValueFormat*& bindFormat,
                              int32_t& typeCode, int32_t& length) = 0;
  virtual int32_t mapMessageNumber(int32_t number) const { return number; }

  // The common body of the set-ups.
  void setUp(const FieldInformation& field, const ColumnInformation& column);
  // The preferred scheme first, then schemes 0 and 1.
  void getBindFormat(ColumnFormat& columnFormat, const ValueFormat& fieldFormat,
                     ValueFormat*& bindFormat, int32_t& typeCode, int32_t& length);
  void getBindFormatUsingSpecificScheme(int32_t scheme, ColumnFormat& columnFormat,
                                        const ValueFormat& fieldFormat, ValueFormat*& bindFormat,
                                        int32_t& typeCode, int32_t& length);
  bool needsConverter(const FieldInformation& field, const ValueFormat& bindFormat) const;
  // The message 2112 or 2835 (incompatible), or 2107 (column type not supported).
  StatusMessage* makeIncompatibilityMessage(const FieldInformation& field,
                                            const ColumnInformation& column) const;
  void setMessage(StatusMessage* message);
  void setPreferredScheme(int32_t scheme) { preferredScheme_ = scheme; }

 private:
  void dropFormats();

  bool writing_ = false;
  int32_t preferredScheme_ = 1;
  ValueFormat* bindFormat_ = nullptr;        // owned
  ValueFormatConverter* converter_ = nullptr;  // owned
  int32_t bindTypeCode_ = 0;
  int32_t bindDataLength_ = 0;
  int32_t trailingPadding_ = 0;
  std::string columnName_;
  bool columnDescribed_ = true;
  bool fieldHasNullIndicator_ = false;
  bool columnKindIsOne_ = false;
  ValueFormatConversionEnvironment* environment_;  // the statement's
  OptionallyInitializedMember<int32_t> columnSize_;
  bool force_ = false;
  std::string tableText_;
  StatusMessage* message_ = nullptr;  // owned
  ValueDescriptor* fieldValue_ = nullptr;          // the descriptor's
  ValueDescriptor* nullIndicatorValue_ = nullptr;  // the descriptor's
  OptionallyInitializedMember<int32_t> fieldAttribute_;
  OptionallyInitializedMember<int32_t> valueCount_;
  OptionallyInitializedMember<int32_t> columnNumber_;
};
