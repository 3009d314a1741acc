// Writes records into a Sybase ASE or IQ table by a prepared insert ("id0"), or passes them to a
// stored procedure ("exec P ..."), one row per execution: the parameters are bound once to the
// statement's column areas and every execution sends the row that lies there. A failed row is
// rejected (2046 or 2042 with the server's message) and writing goes on unless the error setting
// is 1; a row whose conversion failed is rejected without being sent; server messages that are
// not errors after a successful row are passed on as information. The table is emptied by
// truncate, or by delete when the server refuses (2184).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/DatabaseIo/Sybase/SybaseIOSqlStatement.h"
#include "common/DatabaseIo/WriteSqlStatement.h"

class RejectedRecordReporter;
class SybaseStoredProcedure;

class SybaseWriteSqlStatement : public SybaseIOSqlStatement, public WriteSqlStatement {
 public:
  // Owns the connection (a further connection); one row per binding buffer.
  SybaseWriteSqlStatement(DatabaseConnection* connection, int32_t tableDisposition);
  ~SybaseWriteSqlStatement() override;

  void prepareStatement() override {}
  std::string buildInsertText(const std::string& tableName,
                              const std::vector<std::string>& columnNames) override;
  std::string buildUpsertText(const std::vector<std::string>&,
                              const std::vector<std::string>&) override;
  // The parameters of the procedure, the described input of an SQL text on ASE, or the table's
  // columns mapped to the record fields by name.
  const ColumnList& getTargetColumns(MessageWriterInterface& writer) override;
  void truncateTable(MessageWriterInterface& writer) override;
  // Without a client connection: true. Otherwise "set chained off" (true) or "set chained on".
  bool setAutoCommit(bool on) override;
  void commit() override;
  void rollback() override;
  void bindRecords(const unsigned char* data, uint32_t length, uint32_t& consumed,
                   void*& boundData, uint32_t& rowsBound, MessageWriterInterface& writer) override;
  uint64_t executeRows(void* boundData, uint32_t first, uint32_t end, const unsigned char* data,
                       uint32_t length, MessageWriterInterface& writer) override;
  bool getEstimatedRowCount(int64_t& rows, MessageWriterInterface&) override {
    rows = 0;
    return false;
  }
  void closeHandle() override;

  // Whether the text calls a procedure ("exec"/"execute", any case, then its name).
  static bool findProcedureName(const std::string& sqlText, std::string& name);
  SybaseStoredProcedure* getProcedure() const { return procedure_.get(); }

 protected:
  void doExecute(MessageWriterInterface& writer) override;
  // Allocates the command and prepares the insert, or describes the procedure.
  void prepareSqlStatement(MessageWriterInterface& writer);
  // Binds every parameter to its column area from row first.
  virtual void bindParameters(uint32_t first);
  // Reads every result of the command; an error message throws 2163, other messages go to
  // the writer.
  void processResults(void* command, MessageWriterInterface* writer);
  // Converts a record into row r of the column areas; false when a value failed to convert.
  bool convertRecordIntoRow(const unsigned char* record, uint32_t row);
  // Where each bound field lies in the record.
  void locateFields();
  void reportRejectedRow(RejectedRecordReporter& reporter, uint32_t record,
                         const StatusMessage& cause);
  void addRejectedFromReporter(const RejectedRecordReporter& reporter);
  // The table's name for messages, or its name when it has none.
  const std::string& messageTableName() const {
    return getTableNameForMessages().empty() ? getTableName() : getTableNameForMessages();
  }

  bool parametersBound_ = false;
  std::unique_ptr<SybaseStoredProcedure> procedure_;
  std::vector<uint32_t> fieldOffsets_;
  std::vector<uint32_t> indicatorLengths_;
  std::vector<uint32_t> valueLengths_;
  std::vector<uint32_t> statuses_;
  std::vector<uint32_t> rowRecords_;  // the record (from the first given) of each bound row

 private:
  void describeInputOfText(MessageWriterInterface& writer);
  void describeProcedureParameters(MessageWriterInterface& writer);
  void runTruncation(const std::string& text);
};
