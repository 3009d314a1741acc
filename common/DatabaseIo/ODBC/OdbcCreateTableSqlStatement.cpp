// Running CREATE TABLE on an ODBC data source.
#include "common/DatabaseIo/ODBC/OdbcCreateTableSqlStatement.h"

#include "common/DatabaseIo/ODBC/CLIStatementWithExceptions.h"

void OdbcCreateTableSqlStatement::doExecute(MessageWriterInterface& writer) {
  setStatement(createCliStatement());
  getStatement()->prepare(getSqlText(), true);
  getStatement()->execute(true);
}
