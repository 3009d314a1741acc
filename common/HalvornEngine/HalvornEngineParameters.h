// How the engine describes a database connection, a database source or target and a record
// layout to the database layer's adapters. The engine's task objects implement these
// interfaces; the adapters call only these operations. Subject ids are engine ExceptionSubjectId
// objects (task-text positions) owned by the implementation; none is allowed wherever one is
// answered. Texts are returned by value, lists as pointers to lists the implementation owns.
//
// Engine DBMS types: 0 DB2, 1 ORACLE, 2 SYBASE, 3 ODBC, 4 TERADATA, 5 SAP. Access types: 0 table,
// 1 SQL text, 2 function module. Dispositions: 0 read, 1 insert, 2 truncate and insert, 3 update
// existing rows. Authentication kinds: 0 undefined, 1 auto-detect, 2 DBMS, 3 operating system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ExceptionSubjectId;
class LOBObject;
class RecordDescriptor;
class ValueFormat;
class ValueId;

class HalvornEngineDatabaseDriverParams {
 public:
  virtual ~HalvornEngineDatabaseDriverParams() = default;
  virtual int32_t getDbmsType() const = 0;
  virtual ExceptionSubjectId* getDriverSubjectID() const = 0;
};

class HalvornEngineDatabaseConnectionParams {
 public:
  virtual ~HalvornEngineDatabaseConnectionParams() = default;
  // The alias; the data source name when there is none.
  virtual std::string getConnectionName() const = 0;
  virtual std::string getDataSourceName() const = 0;
  virtual ExceptionSubjectId* getSubjectID() const = 0;
  // "" when none.
  virtual std::string getUserName() const = 0;
  virtual ExceptionSubjectId* getUserNameSubjectID() const = 0;
  // In the engine's scrambled form, never in clear; "" when none.
  virtual std::string getPassword() const = 0;
  virtual ExceptionSubjectId* getPasswordSubjectID() const = 0;
  // The SAP connection text; "" for other DBMSs.
  virtual std::string getConnectionText() const = 0;
  virtual int32_t getAuthenticationKind() const = 0;
  virtual ExceptionSubjectId* getAuthenticationSubjectID() const = 0;
};

// When a target commits: kind 0 by the DBMS's default, 1 once at the end of the task (every
// such target together), 2 every recordCount records.
struct HalvornEngineCommitInterval {
  int32_t commitKind = 0;
  uint64_t recordCount = 0;
};

class HalvornEngineDatabaseAccessParams {
 public:
  virtual ~HalvornEngineDatabaseAccessParams() = default;
  virtual int32_t getAccessType() const = 0;
  virtual ExceptionSubjectId* getSubjectID() const = 0;
  // The source or target name: its alias, else the table name.
  virtual std::string getName() const = 0;
  virtual bool isAbortIfError() const { return false; }
  // None when the task gives none.
  virtual const HalvornEngineCommitInterval* getCommitInterval() const { return nullptr; }
};

class HalvornEngineDatabaseTableAccessParams : public virtual HalvornEngineDatabaseAccessParams {
 public:
  virtual std::string getTableName() const = 0;
  virtual ExceptionSubjectId* getTableNameSubjectID() const = 0;
  virtual int32_t getDisposition() const = 0;
  virtual ExceptionSubjectId* getDispositionSubjectID() const = 0;
  // May be empty.
  virtual const std::vector<std::string>* getColumnNames() const = 0;
  // The columns that identify existing rows, and those to update (disposition 3).
  virtual const std::vector<std::string>* getMatchColumnNames() const = 0;
  virtual const std::vector<std::string>* getUpdateColumnNames() const = 0;
  // Sources: whether the DBMS's fast read path may be used.
  virtual bool isDirectReadAllowed() const = 0;
  // Targets: the load method.
  virtual int32_t getLoadMethod() const = 0;
  virtual int32_t getSourceOrTargetNumber() const = 0;
  // The Teradata load options, or none.
  virtual const void* getTeradataOptions() const = 0;
};

class HalvornEngineDatabaseSQLAccessParams : public virtual HalvornEngineDatabaseAccessParams {
 public:
  virtual std::string getSqlText() const = 0;
  virtual ExceptionSubjectId* getSqlTextSubjectID() const = 0;
};

class HalvornEngineField;

class HalvornEngineDatabaseFunctionAccessParams
    : public virtual HalvornEngineDatabaseAccessParams {
 public:
  virtual std::string getFunctionName() const = 0;
  virtual ExceptionSubjectId* getFunctionNameSubjectID() const = 0;
  // Fills the parameter name paths and their fields, sets the flag and answers it: whether
  // import parameters are given.
  virtual bool getImportParameters(std::vector<std::vector<std::string>>& parameterPaths,
                                   std::vector<HalvornEngineField*>& fields, bool& given) = 0;
  virtual RecordDescriptor* getImportRecordDescriptor() const = 0;
  // The reader of the parameter files, or none.
  virtual void* getParameterFileReader() const = 0;
  virtual const std::vector<std::vector<std::string>>* getExtractParameterNames() const = 0;
};

class HalvornEngineField {
 public:
  virtual ~HalvornEngineField() = default;
  virtual const ValueId* getValueId() const = 0;
  // The column name as written (its subject's text).
  virtual ExceptionSubjectId* getNameInfo() const = 0;
  virtual const ValueFormat* getValueFormat() const = 0;
  // The data type name as written (its subject's text).
  virtual ExceptionSubjectId* getDataTypeInfo() const = 0;
  virtual bool hasNullIndicator() const = 0;
  virtual const ValueId* getNullIndicatorValueId() const = 0;
  virtual const ValueFormat* getNullIndicatorFormat() const = 0;
  // Two queries the adapters do not use; the engine answers none to both.
  virtual const void* getFirstUnusedInfo() const { return nullptr; }
  virtual const void* getSecondUnusedInfo() const { return nullptr; }
  virtual bool isNullTypeField() const = 0;
  virtual LOBObject* getLobInfo() const = 0;
  // Sets the row count of an import table parameter and answers whether one is given.
  virtual bool getTableRowCount(int32_t& rows) const = 0;
};

class HalvornEngineRecordLayout {
 public:
  virtual ~HalvornEngineRecordLayout() = default;
  // Field index, from 0.
  virtual HalvornEngineField* getField(int32_t index) const = 0;
  virtual int32_t getFieldCount() const = 0;
  // The record length in bytes and whether every field has a fixed length.
  virtual void getRecordLength(int32_t& length, bool& allFieldsFixed) const = 0;
};
