// SAP statement bases.
#include "common/DatabaseIo/SAP/SapSqlStatement.h"

#include "common/DatabaseIo/SAP/SapBindBuffer.h"
#include "common/DatabaseIo/SAP/SapCLIEnvironmentWithExceptions.h"
#include "common/DatabaseIo/SAP/SapSystemConnection.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
const char kSapSqlStatementSource[] = "HalvornEngine/implementation/DatabaseIo/SAP/SapSqlStatement";
}

SapSqlStatement::SapSqlStatement(DatabaseConnection* connection) {
  // The next line would store the null pointer if reportInternalError returned, so this code
  // relies on it not returning.
  if (connection == nullptr) reportInternalError(kSapSqlStatementSource, 31);
  setConnection(connection, true);
}

// Defined here because the header only forward-declares the function object's class, and delete
// needs the full type to run its destructor. With no function object set, deleting null does
// nothing.
SapSqlStatement::~SapSqlStatement() { delete functionObject_; }

SapSystemConnection* SapSqlStatement::getSapConnection() const {
  // An unchecked cast: it holds only while the connection given to the constructor is a
  // SapSystemConnection.
  return static_cast<SapSystemConnection*>(getConnection());
}

SapSchemaListSqlStatement::SapSchemaListSqlStatement(DatabaseConnection* connection)
    : SqlStatement(), SapSqlStatement(connection), SchemaListSqlStatement(connection) {
  reportInternalError(kSapSqlStatementSource, 52);
}

SapTableListForSchemaAndTableTypeSqlStatement::SapTableListForSchemaAndTableTypeSqlStatement(
    DatabaseConnection* connection, const std::string& schema, int32_t tableType)
    : SqlStatement(), SapSqlStatement(connection),
      TableListForSchemaAndTableTypeSqlStatement(connection, schema, tableType) {
  reportInternalError(kSapSqlStatementSource, 61);
}

BindFieldInformation* SapIOSqlStatement::newBindFieldInformation() {
  return new SapBindFieldInformation(getValueFormatConversionEnvironment());
}

BindBuffer* SapIOSqlStatement::newBindBuffer() {
  auto* buffer = new SapBindBuffer();
  // The buffer is sized from the bind fields and the row count as they stand now, so both must be
  // set before a buffer is asked for.
  buffer->allocate(getConnection(), &getBindFieldInformation(), getBindingBufferRecordCount());
  return buffer;
}
