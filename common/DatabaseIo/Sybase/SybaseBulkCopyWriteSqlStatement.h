// Loads records into an ASE table through the client's bulk copy. Before it commits to bulk
// copy it checks the table (constraints and the insert trigger, for direct path 1) and the
// commit mode, and tries to open a bulk copy; whenever one of these says no it writes 2089 with
// the reasons and falls back on the row-by-row insert of SybaseWriteSqlStatement. A failed batch
// is dropped, the bulk copy opened again and the rows not reported copied are retried one by
// one, so that only the failing rows are rejected (2046 with the client's message).
#pragma once

#include <cstdint>
#include <vector>

#include "common/DatabaseIo/Sybase/SybaseWriteSqlStatement.h"

class SybaseBindFieldInformation;

class SybaseBulkCopyWriteSqlStatement : public SybaseWriteSqlStatement {
 public:
  // Owns the connection; 32767 rows per binding buffer.
  SybaseBulkCopyWriteSqlStatement(DatabaseConnection* connection, int32_t directPath,
                                  int32_t tableDisposition);
  ~SybaseBulkCopyWriteSqlStatement() override;

  // Empties the table (write option 2), then opens the bulk copy; a refusal falls back on
  // inserts.
  void prepareTarget(MessageWriterInterface& writer) override;
  uint64_t executeRows(void* boundData, uint32_t first, uint32_t end, const unsigned char* data,
                       uint32_t length, MessageWriterInterface& writer) override;
  void closeHandle() override;
  int32_t getDirectPath() const { return m_bulkLoad; }
  bool isBulkCopyOpen() const { return descriptor_ != nullptr; }

 protected:
  void doExecute(MessageWriterInterface& writer) override;
  void bindParameters(uint32_t first) override;

 private:
  void checkFastLoadConditions(MessageWriterInterface& writer);
  // Opens a bulk copy into the table; a probe finishes and drops it again. False (with 2089
  // and 2188 written) when the client refuses.
  bool openBulkCopy(MessageWriterInterface& writer, bool probe);
  void setUpBulkCopy(MessageWriterInterface& writer);
  void describeTableColumns(ColumnList& columns, MessageWriterInterface& writer);
  uint64_t transferRows(uint32_t first, uint32_t last, const unsigned char* data, uint32_t length,
                        MessageWriterInterface& writer);
  uint64_t retryRowsSingly(uint32_t first, uint32_t count, uint32_t bufferFirst,
                           RejectedRecordReporter& reporter);
  void switchToInserts();

  void* descriptor_ = nullptr;  // the client's bulk-copy descriptor
  std::vector<SybaseBindFieldInformation*> tableFields_;  // owned; entry 0 null
  std::vector<bool> identity_;  // per table column from 1 (index 0 = column 1)
  std::vector<int32_t> tableColumnOfField_;  // per bind field its table column number
  std::vector<int32_t> zeroLengths_;
  std::vector<int16_t> zeroIndicators_;
  int32_t tableDisposition_;
};
