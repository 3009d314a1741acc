// The Teradata statements other than reading and writing: the common base, the input/output
// base shared by the read and write statements (client encoding, load-utility settings, bind
// field information and bind buffers, the row estimate), the statement that runs one text
// without results, the create-table statement and the two catalogue lists, which try a
// dictionary view and then its "x" twin.
#pragma once

#include <cstdint>
#include <string>

#include "common/DatabaseIo/CreateTableSqlStatement.h"
#include "common/DatabaseIo/IOSqlStatement.h"
#include "common/DatabaseIo/SchemaListSqlStatement.h"
#include "common/DatabaseIo/SimpleSqlStatement.h"
#include "common/DatabaseIo/TableListForSchemaAndTableTypeSqlStatement.h"
#include "common/DatabaseIo/Teradata/TeradataUtilitySettings.h"

class TeradataDatabaseConnection;

class TeradataSqlStatement : public virtual SqlStatement {
 public:
  // Runs on the connection without owning it; a null connection is an internal error.
  explicit TeradataSqlStatement(DatabaseConnection* connection);
  TeradataDatabaseConnection* getTeradataConnection() const;
};

class TeradataIOSqlStatement : public TeradataSqlStatement, public virtual IOSqlStatement {
 public:
  // Owns the (further) connection.
  explicit TeradataIOSqlStatement(DatabaseConnection* connection);

  BindFieldInformation* newBindFieldInformation() override;
  bool isBindingPending() override { return false; }
  // "select count(*)" of the table; false (0 rows) without a table, when the query fails or
  // when the answer is not a number. The count keeps all 64 bits.
  bool getEstimatedRowCount(int64_t& rows, MessageWriterInterface& writer) override;
  // Copies the settings (a TeradataUtilitySettings; null is ignored).
  void setDbmsSettings(const void* settings) override;
  // Copies the settings; answers the generate-job-script flag.
  bool setUtilitySettings(const TeradataUtilitySettings* settings);
  void closeHandle() override {}
  // Only the write statement chooses a client encoding.
  virtual int32_t determineClientEncoding();
  BindBuffer* newBindBuffer() override;

  int32_t getClientEncoding() const { return clientEncoding_; }
  const TeradataUtilitySettings& getUtilitySettings() const { return settings_; }

 protected:
  void setClientEncoding(int32_t encoding) { clientEncoding_ = encoding; }

 private:
  int32_t clientEncoding_ = 9;  // Default ASCII
  TeradataUtilitySettings settings_;
};

class TeradataSimpleSqlStatement : public TeradataSqlStatement, public virtual SimpleSqlStatement {
 public:
  explicit TeradataSimpleSqlStatement(DatabaseConnection* connection);

 protected:
  // Runs the text through a request of the connection's session.
  void doExecute(MessageWriterInterface& writer) override;
};

class TeradataCreateTableSqlStatement : public TeradataSimpleSqlStatement,
                                        public CreateTableSqlStatement {
 public:
  explicit TeradataCreateTableSqlStatement(DatabaseConnection* connection)
      : SqlStatement(), TeradataSimpleSqlStatement(connection) {}

 protected:
  void doExecute(MessageWriterInterface& writer) override {
    TeradataSimpleSqlStatement::doExecute(writer);
  }
};

class TeradataSchemaListSqlStatement : public TeradataSqlStatement,
                                       public SchemaListSqlStatement {
 public:
  explicit TeradataSchemaListSqlStatement(DatabaseConnection* connection);

 protected:
  void doExecute(MessageWriterInterface& writer) override;
};

class TeradataTableListForSchemaAndTableTypeSqlStatement
    : public TeradataSqlStatement,
      public TableListForSchemaAndTableTypeSqlStatement {
 public:
  // Table type 1 tables ("T"), 2 views ("V"), 3 the empty kind; others are internal errors.
  TeradataTableListForSchemaAndTableTypeSqlStatement(DatabaseConnection* connection,
                                                     const std::string& schema,
                                                     int32_t tableType);

 protected:
  void doExecute(MessageWriterInterface& writer) override;
};
