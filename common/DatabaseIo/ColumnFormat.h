// The format of one table column: its DBMS data type with the length, precision and scale the
// type uses, its character-set attributes, and the engine-side ValueFormat of its values, made
// once on demand. getColumnTypeText writes the type as DDL does ("NUMBER(10,2)").
//
// Unset length, precision and scale hold -1; their "set" flags say whether the value counts.
// The value format is made lazily without a lock: one column format is used by one thread until
// it has been computed.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/Utilities/Cloneable.h"

class DatabaseDataType;
class LOBObject;
class ValueFormat;

class ColumnFormat : public Cloneable {
 public:
  // Takes ownership of the data type (null stops with an internal error); keeps length,
  // precision and scale only where the type uses them.
  ColumnFormat(DatabaseDataType* dataType, int32_t length, int32_t precision, int32_t scale,
               int32_t characterSetForm, int32_t characterSetId, bool characterLengthSemantics,
               int32_t characterLength);
  Cloneable* clone() const override = 0;
  ~ColumnFormat() override;

  // Value type of the column's values: 0 not supported, 1 character, 2 number, 3 date and time,
  // 4 bit, 5 raw, 6 large object.
  virtual int32_t getValueType() const = 0;
  // Date and time parts held: 0x0F date, 0xF0 time, 0xFF both.
  virtual int32_t getDateTimeParts() const { return 0xFF; }
  virtual bool hasDeclaredPrecision() const { return false; }
  virtual bool isNationalCharacter() const { return false; }
  // 2 (UTF-16 big-endian) for national characters, else 9 (default).
  virtual int32_t getCharacterEncoding() const { return isNationalCharacter() ? 2 : 9; }
  // Whether the DBMS layer can convert the column's character set; the base stops.
  virtual bool hasKnownCharacterSet() const;
  // Whether character data is exchanged in the client's locale encoding.
  virtual bool usesLocaleEncoding() const { return false; }
  virtual bool getBindFlag() const { return false; }
  virtual bool hasBindFlag() const { return false; }
  virtual bool isWritable() const { return true; }
  virtual int32_t getEncodingForCharacterSet(int32_t characterSetId) const { return 9; }
  virtual bool isCharacterLengthLimited() const { return false; }

  void setLength(int32_t length) { length_ = length; lengthSet_ = true; }
  void setPrecision(int32_t precision) { precision_ = precision; precisionSet_ = true; }
  void setScale(int32_t scale) { scale_ = scale; scaleSet_ = true; }
  bool hasLength() const { return lengthSet_; }
  bool hasPrecision() const { return precisionSet_; }
  bool hasScale() const { return scaleSet_; }
  int32_t getLength() const { return length_; }
  int32_t getPrecision() const { return precision_; }
  int32_t getScale() const { return scale_; }
  void setCharacterSetForm(int32_t form) { characterSetForm_ = form; }
  int32_t getCharacterSetForm() const { return characterSetForm_; }
  void setCharacterSetId(int32_t id) { characterSetId_ = id; }
  int32_t getCharacterSetId() const { return characterSetId_; }
  bool usesCharacterLengthSemantics() const { return characterLengthSemantics_; }
  int32_t getCharacterLength() const { return characterLength_; }
  const DatabaseDataType* getDataType() const { return dataType_; }

  // Makes the value format once (createValueFormat is asked at most once).
  void computeValueFormat();
  // The value format (not a copy); RuntimeExceptionWithStatus when the type has none.
  const ValueFormat* getValueFormat();
  // Whether the type gives a value format (made now when it was not yet).
  bool hasValueFormat() {
    computeValueFormat();
    return valueFormat_ != nullptr;
  }
  // Whether values are padded to the character length; no DBMS layer built so far pads.
  virtual bool isPaddedToCharacterLength() const { return false; }
  // The value format's large object, or null.
  LOBObject* getLobInfo();
  // The type as written in DDL: the length, or the precision and scale, in the name's "()"
  // (appended when the name has none); the placeholder goes when neither is set.
  std::string getColumnTypeText() const;

 protected:
  // Copies everything, the data type and a computed value format as clones.
  ColumnFormat(const ColumnFormat& other);
  ColumnFormat& operator=(const ColumnFormat&) = delete;
  // A new value format for the column, or null when its type has none.
  virtual ValueFormat* createValueFormat() = 0;

 private:
  bool valueFormatComputed_ = false;
  ValueFormat* valueFormat_ = nullptr;  // owned
  int32_t length_ = -1;
  bool lengthSet_ = false;
  int32_t precision_ = -1;
  bool precisionSet_ = false;
  int32_t scale_ = -1;
  bool scaleSet_ = false;
  int32_t characterSetForm_;
  int32_t characterSetId_;
  bool characterLengthSemantics_;
  int32_t characterLength_;
  DatabaseDataType* dataType_;  // owned, never null
};
