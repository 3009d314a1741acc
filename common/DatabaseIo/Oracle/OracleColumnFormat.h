// The Oracle description of a column: OracleDataType (the client's type code and the type
// name), OracleColumnFormat (which of length, precision and scale apply, the value type, the
// column's own value format, the fallback exchange format and the character-set rule) and
// OracleColumnFormatDesignator (a date value format as an Oracle DATE or TIMESTAMP column).
//
// Type codes are those the describe reports: 1 VARCHAR2, 2 NUMBER, 8 LONG, 11/104 ROWID,
// 12 DATE, 23 RAW, 24 LONG RAW, 96 CHAR, 100/101 BINARY_FLOAT/DOUBLE, 112 CLOB, 113 BLOB,
// 114 BFILE, 187 TIMESTAMP, 188 WITH TIME ZONE, 189/190 INTERVAL, 232 WITH LOCAL TIME ZONE.
#pragma once

#include <cstdint>
#include <string>

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/DatabaseDataType.h"
#include "common/ValueHandling/RefusingValueFormatDesignator.h"

class OracleLOBObject;

class OracleDataType : public DatabaseDataType {
 public:
  // Both as given (the connection's column-type table).
  OracleDataType(int32_t code, const std::string& name) : DatabaseDataType(code, name) {}
  // The name looked up with form 1 and no scale or precision.
  explicit OracleDataType(int32_t code);
  explicit OracleDataType(const std::string& name) : DatabaseDataType(name) {}
  // The name looked up with the describe's form, scale (a signed byte) and precision.
  OracleDataType(int32_t code, int32_t form, int32_t scale, int32_t precision);

  Cloneable* clone() const override { return new OracleDataType(*this); }
  bool hasLength() const override;
  bool hasScale() const override;
  bool hasPrecision() const override;

  // The type-name table.
  static std::string typeName(int32_t code, int32_t form, int32_t scale, int32_t precision);

 protected:
  OracleDataType(const OracleDataType&) = default;
};

class OracleColumnFormat : public ColumnFormat {
 public:
  // A null data type is an internal error; every optional value unset.
  explicit OracleColumnFormat(OracleDataType* dataType);
  // With the length and form 1.
  OracleColumnFormat(OracleDataType* dataType, int32_t length);
  OracleColumnFormat(OracleDataType* dataType, int32_t length, int32_t precision, int32_t scale,
                     int32_t form, int32_t characterSetId, bool characterLengthSemantics,
                     int32_t characterLength);

  Cloneable* clone() const override { return new OracleColumnFormat(*this); }
  ~OracleColumnFormat() override = default;

  int32_t getValueType() const override;
  // False only for an unconstrained NUMBER (precision 0) or a FLOAT (scale -127).
  bool hasDeclaredPrecision() const override;
  bool isNationalCharacter() const override;
  // Character and large-object columns of a character set the exchange can name.
  bool hasKnownCharacterSet() const override;
  bool usesLocaleEncoding() const override { return true; }
  // False for BFILE, which cannot be written.
  bool isWritable() const override;
  // 1, 31 ASCII (8); 871, 873 UTF-8 (0); 2000 UTF-16BE (2); -1 default (9); else locale (7).
  int32_t getEncodingForCharacterSet(int32_t characterSetId) const override;
  bool isPaddedToCharacterLength() const override;

  int32_t getTypeCode() const;
  bool usesOwnValueFormatForBinding() const;
  // 6 NUMBER, 15 RAW, 9 VARCHAR2 and CHAR; other codes are an internal error.
  int32_t getVariableBindType() const;
  int32_t getVariableBindAlignment() const;
  // The fallback exchange format (owned by the caller), or null.
  ValueFormat* createVariableBindValueFormat() const;
  // A new Oracle large object for CLOB, BLOB and BFILE columns, else null.
  OracleLOBObject* createLobObject() const;
  // Whether the value type's character-set attributes apply to the id (1, 31, 871, 873, 2000).
  static bool isFixedCharacterSetId(int32_t id);

 protected:
  OracleColumnFormat(const OracleColumnFormat& other) = default;
  ValueFormat* createValueFormat() override;
};

// Turns a character-date value format into a DATE or TIMESTAMP(p) column format; every other
// kind of format is an internal error.
class OracleColumnFormatDesignator : public RefusingValueFormatDesignator {
 public:
  OracleColumnFormatDesignator() = default;
  ~OracleColumnFormatDesignator() override;

  bool hasColumnFormat() const { return format_ != nullptr; }
  // The format made (not a copy); none made is an internal error.
  OracleColumnFormat* getColumnFormat() const;

  void designateCharDate(const DateTimePattern& pattern, std::uint32_t length,
                         const LocaleConventions* conventions, const char* centuryWindow,
                         EncodingEnum encoding) override;

 private:
  // Every other designation is an internal error.
  [[noreturn]] void refuse() override;
  OracleColumnFormat* format_ = nullptr;  // owned
};
