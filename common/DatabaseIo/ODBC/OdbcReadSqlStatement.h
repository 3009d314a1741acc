// Reads the rows of a query or of a whole table of an ODBC or DB2 data source into the bind
// buffers of the database layer: it describes the result, binds every column but large objects
// to the buffer's rows, and fetches a buffer's worth of rows per call. Large-object columns are
// read piece by piece after a one-row fetch; on a driver that reads unbound columns only in
// order they are moved to the end of a table's select list.
#pragma once

#include <cstdint>

#include "common/DatabaseIo/ODBC/OdbcIOSqlStatement.h"
#include "common/DatabaseIo/ReadSqlStatement.h"

class OdbcReadSqlStatement : public OdbcIOSqlStatement, public ReadSqlStatement {
 public:
  // With ownsConnection the statement deletes the connection with itself.
  OdbcReadSqlStatement(DatabaseConnection* connection, bool ownsConnection);
  ~OdbcReadSqlStatement() override = default;

  // DB2 tables: the default kinds of the columns from the catalogue.
  const ColumnList& completeColumnDescriptions(MessageWriterInterface& writer) override;
  bool isBindingPending() override { return false; }
  // The catalogue's row count of the table (false for an SQL text or an unknown count).
  bool getEstimatedRowCount(int64_t& rows, MessageWriterInterface& writer) override;
  void closeHandle() override {}
  // Rows per fetch before the binding buffer is sized: 1 with a large-object column (its value
  // is read from the current row only), else the test setting's leading number when above 0,
  // else 0 (the binding buffer decides). setting: the value of
  // ODBC_BINDING_BUFFER_RECORD_COUNT_FOR_VH_TEST, null when unset.
  static int32_t rowsPerFetch(bool hasLargeObject, const char* setting);
  // The rows of the last fetch.
  int64_t getLastFetchCount() const { return lastFetchCount_; }

 protected:
  void doExecute(MessageWriterInterface& writer) override;
  // Prepares the text and describes its result columns.
  void doDescribeColumns(MessageWriterInterface& writer) override;
  // Moves large-object columns last where the driver needs it, once.
  void arrangeLargeObjectColumns(MessageWriterInterface& writer) override;
  bool fetchIntoBindBuffer(BindBuffer* buffer, MessageWriterInterface& writer) override;

 private:
  // Installs a new wrapper statement (for reading or not) prepared with the SQL text.
  void prepareStatement(bool forReading);

  bool largeObjectsArranged_ = false;
  int64_t lastFetchCount_ = 0;
};
