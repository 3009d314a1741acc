// The common part of the ODBC read and write statements: their bind field information, the
// length of one bound row, and their bind buffers (row-wise unless the driver binds column by
// column).
#pragma once

#include <cstdint>

#include "common/DatabaseIo/IOSqlStatement.h"
#include "common/DatabaseIo/ODBC/OdbcSqlStatement.h"

class OdbcIOSqlStatement : public OdbcSqlStatement, public virtual IOSqlStatement {
 public:
  // 32767 rows per binding buffer until the binding-buffer size or the driver says less.
  OdbcIOSqlStatement();
  ~OdbcIOSqlStatement() override = default;

  // Bytes of one bound row: per column the SQLLEN slot, the bind length and its fill to 8,
  // rounded up to the SQLLEN width. An empty bind field list throws the assertion 1326.
  virtual int64_t getBindingBufferRecordLength() const;
  // A new OdbcBindFieldInformation over the statement's connection and wrapper statement.
  BindFieldInformation* newBindFieldInformation() override;
  // A row-wise or column-wise ODBC bind buffer, allocated for the rows per binding buffer.
  BindBuffer* newBindBuffer() override;
  bool getStatementFlagA() const { return false; }
  // SQL Server.
  bool getStatementFlagB();
  void setRowWiseBinding(bool rowWise) { rowWiseBinding_ = rowWise; }
  bool isRowWiseBinding() const { return rowWiseBinding_; }

 private:
  bool rowWiseBinding_ = true;
};
