// The Oracle branch of the statement classes: OracleSqlStatement (the optimiser hint of the
// writers), Oci8SqlStatement (the OCI statement and error handles on the connection's context),
// OracleIOSqlStatement (Oracle bind field information, row-wise Oracle bind buffers and the
// record length of one bound row) and OracleReadSqlStatement (the Oracle read base).
#pragma once

#include <cstdint>
#include <string>

#include "common/DatabaseIo/IOSqlStatement.h"
#include "common/DatabaseIo/ReadSqlStatement.h"

class Oci8DatabaseConnection;
class OciServiceContext;

class OracleSqlStatement : public virtual SqlStatement {
 public:
  // " /*+ NOPARALLEL(<table>) */".
  static std::string makeNoParallelHint(const std::string& tableText);
};

class Oci8SqlStatement : public virtual OracleSqlStatement {
 public:
  // Frees the handles.
  ~Oci8SqlStatement() override;
  // The statement handle, then the error handle.
  void allocateHandles();
  void freeHandles();
  Oci8DatabaseConnection* getOracleConnection() const;
  OciServiceContext* getContext() const;
  // A new connection in place of one whose server is gone; false when it is still there.
  bool reconnectIfLost();

 protected:
  void* m_ptrStatementHandle = nullptr;
  void* m_errorHandle = nullptr;
};

class OracleIOSqlStatement : public virtual OracleSqlStatement, public virtual IOSqlStatement {
 public:
  ~OracleIOSqlStatement() override;

  BindFieldInformation* newBindFieldInformation() override;
  void createBindFieldInformation(const ColumnList& columns,
                                  MessageWriterInterface& writer) override;
  BindBuffer* newBindBuffer() override;
  // 0: no per-column alignment.
  virtual int32_t getBindBufferColumnAlignment() { return 0; }
  // Per bind field its null-indicator byte, slot padding and bind length.
  int64_t getBindingBufferRecordLength() const;
  bool isBindFieldInformationMissing() const { return !bindFieldInformationCreated_; }
  bool isBindingPending() override { return false; }
  // Whether a binding buffer may take new rows as soon as its rows are executed: the client
  // has read them by then.
  virtual bool bindingBuffersReusable() const { return true; }
  // The owner and name of the statement's table as the dictionary look-up gives them, with the
  // connection's case rules.
  void getTableIdentification(std::string& schema, bool& schemaCaseSensitive,
                              std::string& table, bool& tableCaseSensitive);
  void splitTableName(std::string& schema, bool& schemaCaseSensitive, std::string& table,
                      bool& tableCaseSensitive, MessageWriterInterface&) override {
    getTableIdentification(schema, schemaCaseSensitive, table, tableCaseSensitive);
  }
  // Both indicator arrays of rows x bind fields entries, once.
  void allocateBindingIndicatorBuffers(int32_t rows);
  // Record buffers of the rows that fit the binding buffer size (2520/2521 when none fits).
  void prepareRecordBuffers(int32_t rows);

 protected:
  int16_t* m_ptrSecondIndicators = nullptr;  // owned
  int16_t* m_ptrColumnIndicators = nullptr;  // owned
  bool bindFieldInformationCreated_ = false;
};

class OracleReadSqlStatement : public virtual ReadSqlStatement, public OracleIOSqlStatement {
 public:
  const ColumnList& completeColumnDescriptions(MessageWriterInterface&) override {
    return m_columnDescriptions;
  }

 protected:
  // Dates and numbers into character fields and texts into fixed character fields are
  // converted by their bodies straight into the record.
  bool findDirectConversion(ValueFormatConverter* converter,
                            DirectConversion& conversion) override;
};
