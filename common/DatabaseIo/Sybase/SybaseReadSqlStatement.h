// Reads a Sybase ASE or IQ table, or the rows of an SQL text, into column-wise bind buffers:
// the result columns are described first (on ASE with the result-formats-only option, without
// running the query; on IQ by running it and cancelling its rows), then the query is sent, and
// every fetch binds the columns to the buffer at hand and fetches up to a buffer's rows. The end
// of the rows consumes the command's done result and a procedure's return status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/Sybase/SybaseIOSqlStatement.h"

class FixedLengthColumnBindBuffer;

class SybaseReadSqlStatement : public ReadSqlStatement, public SybaseIOSqlStatement {
 public:
  // 32767 rows per binding buffer.
  SybaseReadSqlStatement(DatabaseConnection* connection, bool ownsConnection);
  ~SybaseReadSqlStatement() override;

  // Marks the table's identity column; a table with two throws 2163.
  const ColumnList& completeColumnDescriptions(MessageWriterInterface& writer) override;
  // ASE: sysindexes' row count of the table and owner; IQ: select count(*). Never throws.
  bool getEstimatedRowCount(int64_t& rows, MessageWriterInterface& writer) override;
  void closeHandle() override;
  // The texts of the row count (exposed for their tests).
  std::string rowCountQuery() const;

 protected:
  void doExecute(MessageWriterInterface& writer) override;
  void doDescribeColumns(MessageWriterInterface& writer) override;
  bool fetchIntoBindBuffer(BindBuffer* buffer, MessageWriterInterface& writer) override;

 private:
  void bindColumns(BindBuffer* buffer);
  // Reads and drops a procedure's return status.
  void consumeStatus(SybaseDiagnostics& diagnostics);
  // Moves the fetched numeric texts to the right of their slots.
  void justifyNumbers(FixedLengthColumnBindBuffer& buffer, int32_t rows) const;

  // A column whose numbers arrive as client texts: the client writes them from the left and
  // pads them with blanks, the bind format reads them right-justified.
  struct NumberText {
    int32_t column;  // from 0
    int32_t length;  // of the text
    int32_t stride;  // bytes from one row's slot to the next
  };
  std::vector<NumberText> numberTexts_;
  bool firstFetch_ = true;
  bool ended_ = false;
};
