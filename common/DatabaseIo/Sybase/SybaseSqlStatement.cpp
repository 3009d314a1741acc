// Sybase statements that run one text: simple statements, create table, catalogue lists.
#include "common/DatabaseIo/Sybase/SybaseSqlStatement.h"

#include "common/DatabaseIo/Sybase/SybaseDatabaseConnection.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseDriver.h"
#include "common/DatabaseIo/Sybase/SybaseServiceWrapper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Holds what Sybase statements share, namely the connection, the client wrapper and the command
// handle, and the statements that run a single text. Each constructor calls attach, on which the
// other methods rely for a connection of the right type and for m_wrapper. A simple statement
// drives its own command through the client's result sequence and releases it before returning.
// The schema and table lists leave that work to the connection's queryTextColumn and append the
// names to m_names.
const char kSybaseSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/Sybase/SybaseSqlStatement";
constexpr int kMsgStatementSybaseError = 2163;  // SYBASE_ERROR
}  // namespace

SybaseSqlStatement::~SybaseSqlStatement() {
  // Covers executed statements only; a class that allocates a command earlier, as
  // SybaseReadSqlStatement does while describing, has to release it in its own destructor. An
  // exception leaving a destructor would end the program, hence the catch.
  if (m_command != nullptr && isExecuted()) {
    try {
      releaseCommand();
    } catch (const AbstractExceptionWithStatus&) {
      // A command that cannot be dropped goes with its connection.
    }
  }
}

void SybaseSqlStatement::attach(DatabaseConnection* connection, bool owns) {
  auto* sybase = dynamic_cast<SybaseDatabaseConnection*>(connection);
  // The cast also fails for a null pointer. The check stands before setConnection, so an
  // unsuitable connection is never taken over, and it is what makes the static_cast in
  // getSybaseConnection valid.
  if (sybase == nullptr) reportInternalError(kSybaseSqlStatementSource, 31);
  setConnection(connection, owns);
  m_wrapper = sybase->getServiceWrapper();
}

SybaseDatabaseConnection* SybaseSqlStatement::getSybaseConnection() const {
  return static_cast<SybaseDatabaseConnection*>(getConnection());
}

SybaseServiceWrapper* SybaseSqlStatement::getServiceWrapper() const { return m_wrapper; }

SybaseDiagnostics SybaseSqlStatement::makeDiagnostics() const {
  SybaseDatabaseConnection* connection = getSybaseConnection();
  return SybaseDiagnostics(connection->getConnectionHandle(),
                           connection->getContext()->getContextHandle(), m_wrapper);
}

void SybaseSqlStatement::releaseCommand() {
  // Without a command this does nothing, so closing and destroying a statement that never
  // allocated one is harmless.
  if (m_command == nullptr) return;
  getSybaseConnection()->dropCommand(m_command);
}

SybaseSimpleSqlStatement::SybaseSimpleSqlStatement(DatabaseConnection* connection,
                                                   bool ownsConnection) {
  attach(connection, ownsConnection);
}

// Accepts a text that gives exactly one result without rows: a first result such as
// kCommandSucceed, then kCommandDone, then kEndResults. The text has already been sent when these
// checks run, so an exception about its results does not mean that it had no effect.
void SybaseSimpleSqlStatement::doExecute(MessageWriterInterface&) {
  const std::string& text = getSqlText();
  if (text.empty()) reportInternalError(kSybaseSqlStatementSource, 59);
  SybaseDiagnostics diagnostics = makeDiagnostics();
  SybaseServiceWrapper& w = *m_wrapper;
  m_command = getSybaseConnection()->allocateCommand();
  try {
    diagnostics.checkReturnCode(w.initiateCommand(m_command, sybase::kLanguageCommand,
                                                  text.data(), static_cast<int32_t>(text.size()),
                                                  sybase::kUnused));
    diagnostics.checkReturnCode(w.send(m_command));
    int32_t type = 0;
    int32_t status = w.results(m_command, &type);
    // A statement rejected by the server still gives a successful results call; only the type
    // shows the failure, so it is turned into kFail.
    if (status == sybase::kSucceed && type == sybase::kCommandFail) {
      diagnostics.checkReturnCode(sybase::kFail);
    }
    diagnostics.checkReturnCode(status);
    if (type == sybase::kRowResult || type == sybase::kStatusResult ||
        type == sybase::kParameterResult) {
      throw ExceptionWithStatus(
          StatusMessage(kMsgStatementSybaseError, "the statement returns rows: " + text, 2));
    }
    status = w.results(m_command, &type);
    diagnostics.checkReturnCode(status);
    if (type != sybase::kCommandDone) {
      throw ExceptionWithStatus(StatusMessage(
          kMsgStatementSybaseError, "the statement gives more than one result: " + text, 2));
    }
    // A text with two commands is caught here: after the first kCommandDone the client answers
    // kSucceed with a further result instead of kEndResults.
    status = w.results(m_command, &type);
    diagnostics.checkReturnCode(status);
    if (status != sybase::kEndResults) {
      throw ExceptionWithStatus(StatusMessage(
          kMsgStatementSybaseError, "the statement gives more than one result: " + text, 2));
    }
  } catch (...) {
    // The command is dropped on failure too. The inner try keeps an error while dropping from
    // replacing the original one, which the final throw passes on.
    try {
      releaseCommand();
    } catch (const AbstractExceptionWithStatus&) {
      // The first failure is the one reported.
    }
    throw;
  }
  // Outside the try block, so a failure to drop after a successful run is reported to the caller.
  releaseCommand();
}

SybaseCreateTableSqlStatement::SybaseCreateTableSqlStatement(DatabaseConnection* connection) {
  attach(connection, true);
}

SybaseSchemaListSqlStatement::SybaseSchemaListSqlStatement(DatabaseConnection* connection)
    : SchemaListSqlStatement(connection) {
  attach(connection, true);
  // The catalogue depends on the server kind, which can be asked only once attach has accepted the
  // connection. In ASE's sysusers a group has equal uid and gid, so the condition leaves the
  // groups out.
  m_candidateSqlTexts.push_back(
      getSybaseConnection()->getServerKind() != SybaseDatabaseConnection::kAse
          ? "select name from sysuserlist where user_group = 'N'"
          : "select name from sysusers where uid != gid");
}

void SybaseSchemaListSqlStatement::doExecute(MessageWriterInterface&) {
  // Sybase names are VARCHAR columns: read as texts through the client.
  std::vector<std::string> names;
  getSybaseConnection()->queryTextColumn(m_candidateSqlTexts.front(), names, false);
  m_names.insert(m_names.end(), names.begin(), names.end());
}

SybaseTableListForSchemaAndTableTypeSqlStatement::SybaseTableListForSchemaAndTableTypeSqlStatement(
    DatabaseConnection* connection, const std::string& schema, int32_t tableType)
    : TableListForSchemaAndTableTypeSqlStatement(connection, schema, tableType),
      query_(buildQuery(schema, tableType)) {
  attach(connection, true);
  m_candidateSqlTexts.push_back(query_);
}

// Translates the table type into the type letter of sysobjects. Type 1 with schema dbo asks for
// objects of type 'U' whose uid belongs to the user dbo; type 2 asks for 'V', the views. An
// unknown type is an internal error, since letter would still be null when the text is put
// together.
std::string SybaseTableListForSchemaAndTableTypeSqlStatement::buildQuery(const std::string& schema,
                                                                         int32_t tableType) {
  const char* letter = nullptr;
  switch (tableType) {
    case 1:
      letter = "U";
      break;
    case 2:
      letter = "V";
      break;
    case 3:
      letter = "";
      break;
    default:
      reportInternalError(kSybaseSqlStatementSource, 137);
  }
  return std::string("select name from sysobjects where type='") + letter +
         "' and uid = all (select uid from sysusers where name='" +
         SybaseDatabaseConnection::literal(schema) + "')";
}

void SybaseTableListForSchemaAndTableTypeSqlStatement::doExecute(MessageWriterInterface&) {
  std::vector<std::string> names;
  getSybaseConnection()->queryTextColumn(query_, names, false);
  // Names are appended, so entries already in m_names are kept and duplicates are not removed.
  m_names.insert(m_names.end(), names.begin(), names.end());
}
