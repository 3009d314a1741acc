// The format of an ODBC or DB2 column: its OdbcDataType with length, precision and scale, the
// display size of a described result column, whether a timestamp stops at minutes, and whether
// the connection's DBMS handles large objects. It turns the column into the engine's value
// format (none for date-time columns and unsupported types, whose binding the bind layer
// decides).
#pragma once

#include <cstdint>

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/Generic/Utilities/OptionallyInitializedMember.h"

class OdbcDatabaseConnection;
class OdbcDataType;

class OdbcColumnFormat : public ColumnFormat {
 public:
  // A column known by its type name or a type-table entry; lobCapable is the connection's
  // supportsLargeObjects.
  OdbcColumnFormat(OdbcDataType* dataType, bool lobCapable);
  // A described result column: length and precision columnSize, scale decimalDigits (where the
  // type takes them), the display size, and for TYPE_TIMESTAMP whether it stops at minutes.
  OdbcColumnFormat(OdbcDataType* dataType, int32_t columnSize, int32_t decimalDigits,
                   int32_t displaySize, bool lobCapable);
  // A target column; TIMESTAMP and TYPE_TIMESTAMP keep the column size as display size.
  OdbcColumnFormat(OdbcDataType* dataType, int32_t columnSize, int32_t decimalDigits,
                   bool lobCapable);
  Cloneable* clone() const override { return new OdbcColumnFormat(*this); }

  // 0 none, 1 character, 2 number, 3 date and time, 4 bit, 5 raw, 6 large object (only on a
  // DBMS that handles them; else 0).
  int32_t getValueType() const override;
  int32_t getDateTimeParts() const override;
  bool isNationalCharacter() const override;
  int32_t getCharacterEncoding() const override;
  bool usesLocaleEncoding() const override { return true; }
  bool isTimestampWithoutSeconds() const;
  bool hasTimestampWithoutSecondsFlag() const { return timestampWithoutSeconds_.isSet(); }
  // The encoding of character data in a code page: 1200 UTF-16BE, 1208 UTF-8, 1252 and 819
  // ASCII, others the locale's encoding.
  static int32_t getEncodingForCodePage(int32_t codePage);
  int32_t getEncodingForCharacterSet(int32_t codePage) const override;
  int32_t getDisplaySize() const;
  int32_t getTypeCode() const;

 protected:
  OdbcColumnFormat(const OdbcColumnFormat& other) = default;
  ValueFormat* createValueFormat() override;

 private:
  OptionallyInitializedMember<int32_t> displaySize_;
  OptionallyInitializedMember<bool> timestampWithoutSeconds_;
  bool lobCapable_;
};
