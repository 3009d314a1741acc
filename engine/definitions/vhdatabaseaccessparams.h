// The access parameters of a database source or target: a table (read, or written with a
// disposition and a load method) or an SQL text, made from the task's DatabaseSourceSpec. Setting
// them up resolves and connects the named connection (vhdatabaseconnectionparams.h) and checks
// the source or target against what its DBMS supports; the checks run while the task's options
// are validated, long before any stage runs.
//
// Engine dispositions: 0 read, 1 insert rows, 2 truncate the table and insert rows, 3 update
// existing rows. Load methods: 0 none (updates), 1 ordinary inserts, 2 fast load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/HalvornEngine/HalvornEngineParameters.h"
#include "common/DatabaseIo/Teradata/TeradataUtilitySettings.h"

struct ConnectionSpec;
struct DatabaseSourceSpec;
struct TableSpec;

class TDatabaseAccessParams : public virtual HalvornEngineDatabaseAccessParams {
 public:
  ~TDatabaseAccessParams() override = default;
  TDatabaseAccessParams(const TDatabaseAccessParams&) = delete;
  TDatabaseAccessParams& operator=(const TDatabaseAccessParams&) = delete;

  // Fills the parameters from the definition record and runs the checks; forTarget is 0 for a
  // source, 1 for a target. False when the source or target cannot be used (reported).
  virtual bool setUp(DatabaseSourceSpec& spec, int32_t forTarget);

  void setName(const std::string& name) { name_ = name; }
  // The task-text positions of the statement's items are not kept: messages about the access
  // carry no position of their own.
  ExceptionSubjectId* getSubjectID() const override { return nullptr; }
  std::string getName() const override { return name_; }
  bool isAbortIfError() const override { return abortIfError_; }
  const HalvornEngineCommitInterval* getCommitInterval() const override { return &commit_; }
  int32_t getCommitKind() const { return commit_.commitKind; }
  uint64_t getCommitRecordCount() const { return commit_.recordCount; }

 protected:
  TDatabaseAccessParams() = default;
  // The fast-load request was withdrawn by a warning: a table target loads the ordinary way.
  virtual void fastLoadWithdrawn() {}
  // Message 3035 for each load-utility option given to a DBMS other than Teradata; false when
  // there was one.
  virtual bool checkUtilityOptions(const ConnectionSpec&) { return true; }

 private:
  bool checkCapabilities(DatabaseSourceSpec& spec, const ConnectionSpec& connection,
                         int32_t forTarget);
  bool fastLoadAccepted(DatabaseSourceSpec& spec, const ConnectionSpec& connection);

  std::string name_;
  bool abortIfError_ = false;
  // Kind 0 not given, 1 end of task, 2 every recordCount records.
  HalvornEngineCommitInterval commit_;
  int32_t forTarget_ = 0;
};

class TDatabaseTableAccessParams : public TDatabaseAccessParams,
                                   public HalvornEngineDatabaseTableAccessParams {
 public:
  TDatabaseTableAccessParams() = default;
  int32_t getAccessType() const override { return 0; }
  // The table's disposition must be set (1 read, 2 insert, 3 truncate and insert, 4 match).
  bool setUp(DatabaseSourceSpec& spec, int32_t forTarget) override;

  std::string getTableName() const override { return tableName_; }
  ExceptionSubjectId* getTableNameSubjectID() const override { return nullptr; }
  int32_t getDisposition() const override { return disposition_; }
  ExceptionSubjectId* getDispositionSubjectID() const override { return nullptr; }
  const std::vector<std::string>* getColumnNames() const override { return &columnNames_; }
  const std::vector<std::string>* getMatchColumnNames() const override {
    return &matchColumnNames_;
  }
  const std::vector<std::string>* getUpdateColumnNames() const override {
    return &updateColumnNames_;
  }
  bool isDirectReadAllowed() const override { return directReadAllowed_; }
  int32_t getLoadMethod() const override { return loadMethod_; }
  int32_t getSourceOrTargetNumber() const override { return sourceOrTargetNumber_; }
  // The load-utility settings of a Teradata target (a TeradataUtilitySettings); null for other
  // targets and sources.
  const void* getTeradataOptions() const override {
    return hasTeradataOptions_ ? &teradataOptions_ : nullptr;
  }

 protected:
  void fastLoadWithdrawn() override;
  bool checkUtilityOptions(const ConnectionSpec& connection) override;

 private:
  std::string tableName_;
  int32_t disposition_ = 0;
  std::vector<std::string> columnNames_;
  std::vector<std::string> matchColumnNames_;
  std::vector<std::string> updateColumnNames_;
  bool directReadAllowed_ = false;
  int32_t loadMethod_ = 1;
  int32_t sourceOrTargetNumber_ = 0;
  const TableSpec* table_ = nullptr;
  TeradataUtilitySettings teradataOptions_;
  bool hasTeradataOptions_ = false;
};

class TDatabaseSQLAccessParams : public TDatabaseAccessParams,
                                 public HalvornEngineDatabaseSQLAccessParams {
 public:
  TDatabaseSQLAccessParams() = default;
  int32_t getAccessType() const override { return 1; }
  bool setUp(DatabaseSourceSpec& spec, int32_t forTarget) override;
  std::string getSqlText() const override { return sqlText_; }
  ExceptionSubjectId* getSqlTextSubjectID() const override { return nullptr; }

 private:
  std::string sqlText_;
};
