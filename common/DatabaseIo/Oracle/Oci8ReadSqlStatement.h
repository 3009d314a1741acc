// Reads the rows of an Oracle query or table by array fetch into row-wise Oracle bind buffers:
// describe by a describe-only execution, one define per column renewed before every fetch
// (the value step is the row length), up to 32767 rows per fetch (8192 with a large-object
// column). A table with two or more partitions is read partition by partition, each by its own
// statement on its own session; the whole-table cursor is then executed but never fetched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/Oracle/OracleSqlStatement.h"
#include "common/DatabaseIo/PartitionedReadSqlStatement.h"

class OracleBindBuffer;

class Oci8ReadSqlStatement : public OracleReadSqlStatement,
                             public Oci8SqlStatement,
                             public PartitionedReadSqlStatement {
 public:
  // A null connection is an assertion failure.
  Oci8ReadSqlStatement(DatabaseConnection* connection, bool ownsConnection);
  ~Oci8ReadSqlStatement() override = default;

  std::string getPartitionName(int32_t partition) override;
  // NUM_ROWS of ALL_TABLES; false with the informational 2130 when there is none.
  bool getEstimatedRowCount(int64_t& rows, MessageWriterInterface& writer) override;
  void closeHandle() override {}
  int32_t getPartitionCount(MessageWriterInterface& writer) override;
  ReadSqlStatement* createPartitionStatement(int32_t partition,
                                             MessageWriterInterface& writer) override;
  bool hasMoreRecords() const { return m_moreRecords; }
  const ColumnList& completeColumnDescriptions(MessageWriterInterface& writer) override {
    return markPrimaryKeyColumns(writer);
  }
  // For a table read, flags the columns of the table's primary key (names compared exactly);
  // an SQL text's columns stay as described.
  const ColumnList& markPrimaryKeyColumns(MessageWriterInterface& writer);

 protected:
  void doExecute(MessageWriterInterface& writer) override;
  void doDescribeColumns(MessageWriterInterface& writer) override;
  bool fetchIntoBindBuffer(BindBuffer* buffer, MessageWriterInterface& writer) override;
  // Renews the buffer's locators and defines every column on its first row.
  void defineOutputBuffers(OracleBindBuffer* buffer);

 private:
  std::vector<void*> m_defineHandles;
  std::vector<std::string> m_partitionNames;
  bool m_partitionsListed = false;
  bool m_moreRecords = false;
  int64_t m_rowsFetched = 0;
};
