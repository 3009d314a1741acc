// Writes into a DB2 table through DB2's load interface instead of ordinary inserts. The insert
// statement and the parameter rows of OdbcWriteSqlStatement are kept; before the first chunk the
// wrapper statement is switched to the load with a message (log) file, and every chunk then goes
// to the load. Every reason against the fast load (old client or server versions with DEFAULT or
// GENERATED columns the records do not supply, a commit interval, abort on error, triggers and
// constraints when the checks are asked for, large objects, the database's quota of concurrent
// loads) is reported once in message 2089, and the writer then inserts as OdbcWriteSqlStatement
// does. At the end the load is completed, the table taken out of check-pending state when it is
// left there, the load's counts added to the writer's and a summary appended to the log file.
//
// Binding modes: 2 inserts with a column list (new enough versions, or a table whose defaults
// need one); 1 inserts by table position over every table column, the columns the record does
// not supply bound without data to one shared null indicator at the end of each row.
//
// The quota of the database is held from the start of the load until its end, and given back on
// every way out of the load (a refused load interface, a failed chunk, missing LOAD authority).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/ODBC/OdbcWriteSqlStatement.h"

class DB2FastLoadQuotaManager;
class OdbcBindFieldInformation;

class DB2FastLoadWriteSqlStatement : public OdbcWriteSqlStatement {
 public:
  // Owns the connection, as OdbcWriteSqlStatement; a direct-path mode of 0 is an internal error.
  // Mode 1 also asks for the trigger and constraint checks.
  DB2FastLoadWriteSqlStatement(DatabaseConnection* connection, int32_t directPathMode,
                               int32_t tableDisposition);
  ~DB2FastLoadWriteSqlStatement() override;

  // The load of the chunk, or the ordinary inserts once the writer fell back.
  uint64_t executeRows(void* boundData, uint32_t first, uint32_t end, const unsigned char* data,
                       uint32_t length, MessageWriterInterface& writer) override;
  // Ends the load: completion, integrity, quota, counts, summary.
  void afterWriting(MessageWriterInterface& writer) override { finishWriting(writer); }
  void finishWriting(MessageWriterInterface& writer);
  // The base's bind fields; in binding mode 1 also one per table column the record lacks.
  void createBindFieldInformation(const ColumnList& columns,
                                  MessageWriterInterface& writer) override;
  // The ODBC row, plus one shared indicator in binding mode 1 when a column is not supplied.
  int64_t getBindingBufferRecordLength() const override;

  // Non-zero while the load is in use.
  int32_t getDirectPathMode() const { return m_bulkLoad; }
  int32_t getBindingMode() const { return bindingMode_; }
  const std::string& getLogFileName() const { return logFileName_; }

  // Whether a DB2 version text ("08.02.0003") denotes 8.2.3 or later; a text that does not split
  // into three decimal numbers does not.
  static bool versionSupportsColumnList(const std::string& version);

 protected:
  void doExecute(MessageWriterInterface& writer) override;
  // Binding mode 2 as OdbcWriteSqlStatement; mode 1 by table position.
  void bindParameters(uint32_t row) override;

 private:
  void decideBindingMode(MessageWriterInterface& writer);
  bool versionsSupportColumnList();
  bool needsColumnList(MessageWriterInterface& writer);
  void buildPositionalInsertText();
  void fillDefaultIndicators();
  // The bind field (from 1) of the record that supplies table column position (from 1), or 0.
  size_t findBindFieldForTableColumn(int32_t position) const;
  void checkTableOrganization(StatusMessage& message, MessageWriterInterface& writer);
  void createLogFile(MessageWriterInterface& writer);
  void startLoad(MessageWriterInterface& writer);
  bool isCheckPending(MessageWriterInterface& writer);
  void setIntegrityIfPending(MessageWriterInterface& writer);
  void appendLoadSummary();
  // Gives the database's quota back once; the load no longer holds one.
  void releaseQuota();
  // 2089 for the writer's database and table, to which the reasons are attached.
  StatusMessage notOptimal() const;
  DB2FastLoadQuotaManager* quotaManager() const;

  std::string logFileName_;  // the load's message file; empty when none could be made
  // Per table column from 1 (entry 0 unused): the record's own bind field (not owned) or one
  // made for a column the record does not supply (owned).
  std::vector<OdbcBindFieldInformation*> fastLoadBindFields_;
  std::vector<bool> ownedBindFields_;        // per entry of fastLoadBindFields_
  std::vector<size_t> supplyingBindFields_;  // per table column: the record's bind field or 0
  ColumnList tableColumns_;                  // every column of the table, in table order
  int32_t bindingMode_ = 0;                  // 0 undecided, 1 positional, 2 with column list
  bool allColumnsSupplied_ = true;           // binding mode 1: the record supplies every column
  bool holdsQuota_ = false;                  // the database's quota is held by this load
};
