// The bind buffers of ODBC and DB2 statements: the fixed-length row-wise and column-wise
// buffers of the database layer, with one length-or-indicator slot per value (SQLLEN wide) as
// ODBC binds it, and the large-object columns, which are not bound: their values are read piece
// by piece from the current row through the column's OdbcLOBObject.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/DatabaseIo/BindBuffer.h"
#include "common/DatabaseIo/ODBC/OdbcLOBObject.h"

class CLIStatementWithExceptions;

class OdbcBindBuffer : public virtual FixedLengthColumnBindBuffer {
 public:
  bool sharesLengthsWithIndicators() const override { return true; }
  // The statement that fetched into the buffer; large objects are read through it.
  void setStatement(CLIStatementWithExceptions* statement) { statement_ = statement; }
  // False for a null large-object value; else the reference the column's large-object format
  // takes (the address of the value's source: column, row and C type).
  bool getLargeObjectLocation(int32_t column, int32_t row, void*& location,
                              int32_t& length) override;

 protected:
  // One entry per column from 0: null for a bound column, the source of a large-object column.
  void collectLobColumns();

 private:
  struct LobEntry {
    OdbcLobSource source;
    const OdbcLobSource* reference = &source;
  };
  CLIStatementWithExceptions* statement_ = nullptr;  // not owned
  std::vector<std::unique_ptr<LobEntry>> lobColumns_;
};

class RowWiseOdbcBindBuffer : public RowWiseBindBuffer, public OdbcBindBuffer {
 public:
  void allocate(DatabaseConnection* connection, const BindFieldList* fields,
                int32_t rows) override;
  bool alignsColumns() const override { return true; }
};

class ColumnWiseOdbcBindBuffer : public ColumnWiseBindBuffer, public OdbcBindBuffer {
 public:
  void allocate(DatabaseConnection* connection, const BindFieldList* fields,
                int32_t rows) override;
};
