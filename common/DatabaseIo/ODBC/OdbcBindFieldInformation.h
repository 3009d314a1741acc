// How one column of an ODBC or DB2 statement is bound: the bind format the client library
// exchanges, its C type code (below) and bind length, and for writing how the parameter is
// described to the DBMS (SQL type code, column size, decimal digits).
//
// C type codes, the ODBC C types in alphabetical order: 1 BINARY, 2 BIT, 3 CHAR, 4 DOUBLE,
// 5 FLOAT, 6 LONG, 7 SBIGINT, 8 SHORT, 9 STINYINT, 10 UTINYINT, 11 WCHAR; 22 a large object
// bound by SQL text. When reading, CHAR and WCHAR bind lengths leave room for the terminator
// the driver appends.
#pragma once

#include <cstdint>

#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/Generic/Utilities/OptionallyInitializedMember.h"

class CLIStatementWithExceptions;
class OdbcDatabaseConnection;

enum OdbcCType : int32_t {
  kCBinary = 1, kCBit, kCChar, kCDouble, kCFloat, kCLong, kCSBigInt, kCShort, kCSTinyInt,
  kCUTinyInt, kCWChar, kCLargeObject = 22,
};

class OdbcBindFieldInformation : public BindFieldInformation {
 public:
  // The connection and the statement's wrapper statement must be present.
  OdbcBindFieldInformation(ValueFormatConversionEnvironment* environment,
                           OdbcDatabaseConnection* connection,
                           CLIStatementWithExceptions* statement);

  // The base's set-up, then the timestamp flag of the column and the parameter description.
  void setUpForWrite(const FieldInformation& field, const ColumnInformation& column,
                     bool force) override;
  // Data slots of a row-wise buffer start on 8 bytes.
  int32_t getAlignment() const override { return 8; }
  // Large objects are read piece by piece, not bound.
  bool isBoundDirectly() const override;
  bool isTimestampWithoutSeconds() const { return timestampWithoutSeconds_.get(); }
  int32_t getSqlType() const { return sqlType_.get(); }
  int32_t getColumnSize() const { return columnSize_.get(); }
  int32_t getDecimalDigits() const { return decimalDigits_.get(); }
  void setStatement(CLIStatementWithExceptions* statement) { statement_ = statement; }

 protected:
  // ODBC keeps the designated encoding.
  void adjustBindFormatEncoding(ValueFormat& bindFormat, const ValueFormat& fieldFormat) override {}
  bool findBindFormatBySpecificScheme(const ValueFormat& fieldFormat, ColumnFormat& columnFormat,
                                      int32_t& typeCode, int32_t& length) override {
    return false;
  }
  // The column-based choice.
  void mapColumnFormat(const ValueFormat& fieldFormat, ColumnFormat& columnFormat,
                       ValueFormat*& bindFormat, int32_t& typeCode, int32_t& length) override;
  // The designator-based choice.
  void mapFieldFormat(const ValueFormat& fieldFormat, ValueFormat*& bindFormat,
                      int32_t& typeCode, int32_t& length) override;

 private:
  void describeParameter(const ColumnInformation* column);

  OptionallyInitializedMember<int32_t> sqlType_;
  OptionallyInitializedMember<int32_t> columnSize_;
  OptionallyInitializedMember<int32_t> decimalDigits_;
  OptionallyInitializedMember<bool> timestampWithoutSeconds_;
  OdbcDatabaseConnection* connection_;      // not owned
  CLIStatementWithExceptions* statement_;   // not owned
};
