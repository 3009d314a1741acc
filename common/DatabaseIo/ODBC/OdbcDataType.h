// The data type of an ODBC or DB2 column: the wrapper's type code (12-37 the ODBC SQL types in
// alphabetical order, 38-43 the DB2 types; see CLIObjects.h) and the DBMS's own type name. It
// tells which of length, precision and scale the type takes.
#pragma once

#include <cstdint>
#include <string>

#include "common/DatabaseIo/DatabaseDataType.h"

// The wrapper's type codes.
enum OdbcTypeCode : int32_t {
  kOdbcBigInt = 12, kOdbcBinary, kOdbcBit, kOdbcChar, kOdbcDate, kOdbcDecimal, kOdbcDouble,
  kOdbcFloat, kOdbcGuid, kOdbcInteger, kOdbcLongVarBinary, kOdbcLongVarChar, kOdbcNumeric,
  kOdbcReal, kOdbcSmallInt, kOdbcTime, kOdbcTimestamp, kOdbcTinyInt, kOdbcTypeDate,
  kOdbcTypeTime, kOdbcTypeTimestamp, kOdbcVarBinary, kOdbcVarChar, kOdbcWChar,
  kOdbcWLongVarChar, kOdbcWVarChar, kOdbcGraphic, kOdbcVarGraphic, kOdbcLongVarGraphic,
  kOdbcBlob, kOdbcClob, kOdbcDbClob,
};

class OdbcDataType : public DatabaseDataType {
 public:
  OdbcDataType(int32_t code, const std::string& name) : DatabaseDataType(code, name) {}
  // isSigned: whether a one-byte integer of the type is signed.
  OdbcDataType(int32_t code, const std::string& name, bool isSigned)
      : DatabaseDataType(code, name, isSigned) {}
  explicit OdbcDataType(const std::string& name) : DatabaseDataType(name) {}
  Cloneable* clone() const override { return new OdbcDataType(*this); }

  bool hasLength() const override;
  bool hasScale() const override;
  bool hasPrecision() const override;
  // "money" and "smallmoney", exactly.
  bool isMoneyType() const override;
  // Whether the code is one of the large-object types.
  static bool isLargeObjectCode(int32_t code);

 protected:
  OdbcDataType(const OdbcDataType&) = default;
};
