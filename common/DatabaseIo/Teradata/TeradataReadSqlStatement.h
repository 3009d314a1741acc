// Reads the rows of one SELECT text from Teradata through the export object of its own session:
// the result columns are described through a request, the export is started for the user's
// table, and each fetch lets the export object place whole rows into a TeradataBindBuffer.
// The export's start messages go to the message writer before any row is read.
#pragma once

#include <cstdint>

#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/Teradata/TeradataCLIEnvironmentWithExceptions.h"
#include "common/DatabaseIo/Teradata/TeradataSqlStatement.h"

class TeradataReadSqlStatement : public ReadSqlStatement, public TeradataIOSqlStatement {
 public:
  // Owns the further connection; 32767 rows per binding buffer.
  explicit TeradataReadSqlStatement(TeradataDatabaseConnection* connection);
  // Releases the export object, then the bases delete the connection.
  ~TeradataReadSqlStatement() override;

  // Marks the columns of the table's primary key (or primary index), by exact name.
  const ColumnList& completeColumnDescriptions(MessageWriterInterface& writer) override;
  bool getEstimatedRowCount(int64_t& rows, MessageWriterInterface& writer) override {
    return TeradataIOSqlStatement::getEstimatedRowCount(rows, writer);
  }
  void closeHandle() override {}
  // The stage buffers (getStageBufferSizes): once the bind buffers exist, as many bytes as one
  // bind buffer's area, a reserve of ten records; before, the base's sizes.
  uint32_t getBufferSizes(uint32_t& bufferBytes, uint32_t& recordAreaBytes,
                          uint32_t& recordLength, uint32_t& first, uint32_t& second) override;
  bool hasExport() const { return export_ != nullptr; }

 protected:
  void doExecute(MessageWriterInterface& writer) override;
  // Makes the export object on first use and describes the text through a request.
  void doDescribeColumns(MessageWriterInterface& writer) override;
  bool fetchIntoBindBuffer(BindBuffer* buffer, MessageWriterInterface& writer) override;

 private:
  TeradataExportHolder* export_ = nullptr;  // owned
};
