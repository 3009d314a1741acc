// Running one SQL text on an Oracle session.
#include "common/DatabaseIo/Oracle/Oci8SimpleSqlStatement.h"

#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
// Runs a text that returns no rows, such as a truncate, on the session of its connection,
// allocating the statement handle on first use.
const char kOci8SimpleSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/Oci8SimpleSqlStatement";
}

Oci8SimpleSqlStatement::Oci8SimpleSqlStatement(DatabaseConnection* connection,
                                               bool ownsConnection) {
  if (connection == nullptr) reportInternalError(kOci8SimpleSqlStatementSource, 11);
  setConnection(connection, ownsConnection);
}

void Oci8SimpleSqlStatement::doExecute(MessageWriterInterface&) {
  if (m_ptrStatementHandle == nullptr) allocateHandles();
  getContext()->stmtPrepare(m_ptrStatementHandle, getSqlText(), m_errorHandle, 1, 0);
  // An iteration count of 1 really runs the statement; with 0, as used for queries, nothing would
  // be changed.
  getContext()->stmtExecute(m_ptrStatementHandle, m_errorHandle, 1, 0, 0, true);
}
