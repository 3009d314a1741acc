// A database source or target of a task as the engine sees it. The adapters create and own the
// database layer's read or write statement for a table, an SQL text or a function module, pass
// the engine's record layout to it, answer column descriptions and a table identifier, and at
// last hand the statement to the stage controller, which runs it in a read or write stage.
// Operations that answer ok report a failure through the notifier (with the access's subject
// where it has one) and answer false; the others let status exceptions through.
#pragma once

#include <cstdint>
#include <string>

class DatabaseConnection;
class ExceptionNotifier;
class ExceptionSubjectId;
class HalvornEngineDatabaseAccessParams;
class HalvornEngineDatabaseColumnDescriptionArray;
class HalvornEngineField;
class HalvornEngineRecordLayout;
class FieldInformation;
class IOSqlStatement;
class ReadSqlStatement;
class RecordDescriptor;
class TableID;
class WriteSqlStatement;

class HalvornEngineDatabaseTableID {
 public:
  virtual ~HalvornEngineDatabaseTableID() = default;
  // Whether both name the same table; other must be of this system's adapter (std::bad_cast
  // otherwise).
  virtual bool equals(const HalvornEngineDatabaseTableID& other) const = 0;
};

class HalvornEngineDatabaseIO {
 public:
  virtual ~HalvornEngineDatabaseIO() = default;
  virtual bool setRecordLayout(const HalvornEngineRecordLayout& layout,
                               ExceptionNotifier* notifier) = 0;
  // A new identifier of the statement's table, owned by the caller.
  virtual HalvornEngineDatabaseTableID* getTableID(ExceptionNotifier* notifier) = 0;
};

class HalvornEngineDatabaseInput : public virtual HalvornEngineDatabaseIO {
 public:
  // The columns of the source (a new array owned by the caller); skipRefinement leaves out the
  // DBMS's refinement of the described columns.
  virtual bool getColumnDescriptions(ExceptionNotifier* notifier,
                                     HalvornEngineDatabaseColumnDescriptionArray** columns,
                                     bool skipRefinement) = 0;
  virtual bool getColumnDescriptionsForTable(const std::string& tableText,
                                             ExceptionNotifier* notifier,
                                             HalvornEngineDatabaseColumnDescriptionArray** columns,
                                             bool skipRefinement) = 0;
  // The descriptor of the records read (made by setRecordLayout).
  virtual RecordDescriptor* getRecordDescriptor() = 0;
  virtual bool getEstimatedRowCount(int64_t* rows, ExceptionNotifier* notifier) = 0;
};

class HalvornEngineDatabaseOutput : public virtual HalvornEngineDatabaseIO {
 public:
  // The RecordDescriptor of the records the engine writes (not owned).
  virtual void setRecordHandler(void* handler) = 0;
  virtual void* getRecordHandler() = 0;
  virtual bool checkSqlText(ExceptionNotifier* notifier) = 0;
  // Runs the write statement once with its execution option set to value.
  virtual bool executeStatement(bool value, ExceptionNotifier* notifier) = 0;
};

// ---------------------------------------------------------------------------------------------

class HalvornEngineDatabaseTableIDAdapter : public HalvornEngineDatabaseTableID {
 public:
  // Takes ownership; null is an internal error.
  explicit HalvornEngineDatabaseTableIDAdapter(TableID* tableId);
  ~HalvornEngineDatabaseTableIDAdapter() override;
  HalvornEngineDatabaseTableIDAdapter(const HalvornEngineDatabaseTableIDAdapter&) = delete;
  HalvornEngineDatabaseTableIDAdapter& operator=(const HalvornEngineDatabaseTableIDAdapter&) =
      delete;
  bool equals(const HalvornEngineDatabaseTableID& other) const override;

 private:
  TableID* tableId_;  // owned
};

class HalvornEngineDatabaseIOAdapter : public virtual HalvornEngineDatabaseIO {
 public:
  HalvornEngineDatabaseIOAdapter() = default;
  HalvornEngineDatabaseIOAdapter(const HalvornEngineDatabaseIOAdapter&) = delete;
  HalvornEngineDatabaseIOAdapter& operator=(const HalvornEngineDatabaseIOAdapter&) = delete;
  // Closes and deletes the statement (a failure to close is dropped). An adapter whose
  // statement was never made is deleted quietly: its creation has reported the failure.
  ~HalvornEngineDatabaseIOAdapter() override;

  // Creates the statement for the access (a table, an SQL text or a function module) on the
  // connection and sets it up; status exceptions pass on to the creating connection adapter.
  void initialise(DatabaseConnection* connection, const HalvornEngineDatabaseAccessParams& access,
                  ExceptionNotifier* notifier);
  bool setRecordLayout(const HalvornEngineRecordLayout& layout,
                       ExceptionNotifier* notifier) override;
  HalvornEngineDatabaseTableID* getTableID(ExceptionNotifier* notifier) override;

  // The engine's field as the database layer's field information.
  static FieldInformation makeFieldInformation(const HalvornEngineField& field);

 protected:
  virtual IOSqlStatement* createStatementForTableAccess(
      DatabaseConnection* connection, const HalvornEngineDatabaseAccessParams& access) = 0;
  virtual IOSqlStatement* createStatementForSQLAccess(DatabaseConnection* connection) = 0;
  virtual IOSqlStatement* createStatementForFunctionAccess(DatabaseConnection* connection) = 0;
  // Settings that follow the statement's creation (the output's commit and error settings).
  virtual void afterStatementCreated(const HalvornEngineDatabaseAccessParams& access,
                                     bool tableAccess) {}
  // The read statement prepares after the layout is set.
  virtual void afterRecordLayout(ExceptionNotifier* notifier) {}

  IOSqlStatement* m_sqlStatementPtr = nullptr;  // owned
  ExceptionSubjectId* subject_ = nullptr;       // the access's; not owned
};

class HalvornEngineDatabaseInputAdapter : public HalvornEngineDatabaseInput,
                                          public HalvornEngineDatabaseIOAdapter {
 public:
  bool getColumnDescriptions(ExceptionNotifier* notifier,
                             HalvornEngineDatabaseColumnDescriptionArray** columns,
                             bool skipRefinement) override;
  bool getColumnDescriptionsForTable(const std::string& tableText, ExceptionNotifier* notifier,
                                     HalvornEngineDatabaseColumnDescriptionArray** columns,
                                     bool skipRefinement) override;
  RecordDescriptor* getRecordDescriptor() override;
  bool getEstimatedRowCount(int64_t* rows, ExceptionNotifier* notifier) override;
  // The statement as a read statement; absent or of the other kind throws 1326.
  ReadSqlStatement* getReadSqlStatement() const;

 protected:
  IOSqlStatement* createStatementForTableAccess(
      DatabaseConnection* connection, const HalvornEngineDatabaseAccessParams& access) override;
  IOSqlStatement* createStatementForSQLAccess(DatabaseConnection* connection) override;
  IOSqlStatement* createStatementForFunctionAccess(DatabaseConnection* connection) override;
  void afterRecordLayout(ExceptionNotifier* notifier) override;

 private:
  bool describeColumns(const std::string* tableText, ExceptionNotifier* notifier,
                       HalvornEngineDatabaseColumnDescriptionArray** columns,
                       bool skipRefinement);
};

class HalvornEngineDatabaseOutputAdapter : public HalvornEngineDatabaseOutput,
                                           public HalvornEngineDatabaseIOAdapter {
 public:
  void setRecordHandler(void* handler) override;
  void* getRecordHandler() override { return recordHandler_; }
  bool checkSqlText(ExceptionNotifier* notifier) override;
  bool executeStatement(bool value, ExceptionNotifier* notifier) override;
  // The statement as a write statement; absent or of the other kind throws 1326.
  WriteSqlStatement* getWriteSqlStatement() const;

 protected:
  IOSqlStatement* createStatementForTableAccess(
      DatabaseConnection* connection, const HalvornEngineDatabaseAccessParams& access) override;
  IOSqlStatement* createStatementForSQLAccess(DatabaseConnection* connection) override;
  IOSqlStatement* createStatementForFunctionAccess(DatabaseConnection* connection) override;
  void afterStatementCreated(const HalvornEngineDatabaseAccessParams& access,
                             bool tableAccess) override;

 private:
  void* recordHandler_ = nullptr;  // not owned
};
