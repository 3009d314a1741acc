// Teradata statement bases, simple statements and catalogue lists.
#include "common/DatabaseIo/Teradata/TeradataSqlStatement.h"

#include <memory>

#include "common/DatabaseIo/Teradata/TeradataBindBuffer.h"
#include "common/DatabaseIo/Teradata/TeradataBindFieldInformation.h"
#include "common/DatabaseIo/Teradata/TeradataCLIEnvironmentWithExceptions.h"
#include "common/DatabaseIo/Teradata/TeradataDatabaseConnection.h"
#include "common/DatabaseIo/Teradata/TeradataTableOrganization.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/StatusMessage.h"

using CLI = TeradataCLIEnvironmentWithExceptions;

namespace {
// Implements the statement classes that sit between the generic SQL layer and a Teradata
// connection. A text without results runs through a CLI request of the connection's session, while
// texts with rows go through queryTexts. The two catalogue lists only store candidate texts in
// their constructors; executing them passes these to runCatalogueQueries, which fills the name
// list. The input/output base hands its current client encoding to each bind field it creates, so
// the encoding must be set before the fields are.
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/Teradata/TeradataSqlStatement";

// Runs the texts in order until one succeeds; its names, trimmed, are appended to names. The
// failure of a text that is not the last is dropped.
void runCatalogueQueries(TeradataDatabaseConnection* connection,
                         const std::vector<std::string>& texts,
                         std::vector<std::string>& names) {
  // Without a text the loop would end quietly and an empty list would look like a catalogue
  // without entries.
  if (texts.empty()) reportInternalError(kSource, 187);
  for (size_t i = 0; i < texts.size(); ++i) {
    // A fresh vector for each text, so rows collected before a failure never reach names.
    std::vector<std::string> rows;
    try {
      connection->queryTexts(texts[i], rows, true);
    } catch (const ExceptionWithStatus&) {
      // Only the last failure leaves the function. With two texts, a failure at i = 0 moves on,
      // while one at i = 1 meets 1 + 1 == 2 and is rethrown.
      if (i + 1 == texts.size()) throw;
      continue;
    }
    for (const std::string& row : rows) names.push_back(StringHelper::trimBlanks(row));
    // Success ends the search even when no rows came back: an empty answer is an answer, and the
    // next text is not tried.
    return;
  }
}
}  // namespace

TeradataSqlStatement::TeradataSqlStatement(DatabaseConnection* connection) {
  if (connection == nullptr) reportInternalError(kSource, 41);
  setConnection(connection, false);
}

// The cast is not checked at run time, so a statement must only be constructed with a Teradata
// connection.
TeradataDatabaseConnection* TeradataSqlStatement::getTeradataConnection() const {
  return static_cast<TeradataDatabaseConnection*>(getConnection());
}

TeradataIOSqlStatement::TeradataIOSqlStatement(DatabaseConnection* connection)
    : SqlStatement(), TeradataSqlStatement(connection) {
  // The base constructor has just set the same connection as not owned; this second call must
  // follow it to turn ownership on.
  setConnection(connection, true);
}

// The field takes the encoding valid at this moment. A later setClientEncoding changes only the
// statement's member, not the fields already created.
BindFieldInformation* TeradataIOSqlStatement::newBindFieldInformation() {
  auto* field = new TeradataBindFieldInformation(getValueFormatConversionEnvironment());
  field->setClientEncoding(clientEncoding_);
  return field;
}

// Clears rows first, so each false return leaves 0 behind. Failures of the query are swallowed
// because the count is only an estimate, but an answer of other than one row is an internal error,
// since count(*) without grouping yields exactly one.
bool TeradataIOSqlStatement::getEstimatedRowCount(int64_t& rows, MessageWriterInterface&) {
  rows = 0;
  if (getTableName().empty()) return false;
  std::vector<std::string> answer;
  try {
    getTeradataConnection()->queryTexts("select count(*) from " + quoteQualifiedName(getTableName()),
                                        answer, true);
  } catch (const ExceptionWithStatus&) {
    return false;
  }
  if (answer.size() != 1) reportInternalError(kSource, 74);
  long value = 0;
  if (!StringHelper::parseLong(StringHelper::trimBlanks(answer[0]), value, INT64_MIN, INT64_MAX)) {
    return false;
  }
  rows = value;
  return true;
}

void TeradataIOSqlStatement::setDbmsSettings(const void* settings) {
  if (settings != nullptr) setUtilitySettings(static_cast<const TeradataUtilitySettings*>(settings));
}

bool TeradataIOSqlStatement::setUtilitySettings(const TeradataUtilitySettings* settings) {
  if (settings == nullptr) reportInternalError(kSource, 90);
  settings_ = *settings;
  return settings_.generateJobScript;
}

int32_t TeradataIOSqlStatement::determineClientEncoding() { reportInternalError(kSource, 96); }

// The unique pointer frees the buffer if allocate throws; only a fully allocated buffer is
// released to the caller, who then owns it.
BindBuffer* TeradataIOSqlStatement::newBindBuffer() {
  auto buffer = std::make_unique<TeradataBindBuffer>();
  buffer->allocate(getConnection(), &m_bindFieldInformation, getBindingBufferRecordCount());
  return buffer.release();
}

TeradataSimpleSqlStatement::TeradataSimpleSqlStatement(DatabaseConnection* connection)
    : SqlStatement(), TeradataSqlStatement(connection) {}

void TeradataSimpleSqlStatement::doExecute(MessageWriterInterface&) {
  if (getSqlText().empty()) reportInternalError(kSource, 105);
  // The holder keeps the request until the method is left, also when setting the text or executing
  // throws.
  std::unique_ptr<TeradataRequestHolder> request(
      CLI::createRequest(getTeradataConnection()->getSession()));
  CLI::setSqlText(request.get(), getSqlText());
  // The object that execute returns belongs to this method and is deleted unread.
  delete CLI::execute(request.get());
}

TeradataSchemaListSqlStatement::TeradataSchemaListSqlStatement(DatabaseConnection* connection)
    : SqlStatement(), TeradataSqlStatement(connection), SchemaListSqlStatement(connection) {
  // Repeated after all base constructors have run, so that not owning the connection is the
  // setting that stays, whatever the list base chose.
  setConnection(connection, false);
  m_candidateSqlTexts.push_back("select Databasename from dbc.databases");
  m_candidateSqlTexts.push_back("select Databasename from dbc.databasesx");
}

void TeradataSchemaListSqlStatement::doExecute(MessageWriterInterface&) {
  runCatalogueQueries(getTeradataConnection(), m_candidateSqlTexts, m_names);
}

TeradataTableListForSchemaAndTableTypeSqlStatement::
    TeradataTableListForSchemaAndTableTypeSqlStatement(DatabaseConnection* connection,
                                                       const std::string& schema,
                                                       int32_t tableType)
    : SqlStatement(),
      TeradataSqlStatement(connection),
      TableListForSchemaAndTableTypeSqlStatement(connection, schema, tableType) {
  // Set last for the same reason as in the schema list: the connection stays with its owner.
  setConnection(connection, false);
  const char* kind = nullptr;
  switch (tableType) {
    case 1: kind = "T"; break;
    case 2: kind = "V"; break;
    case 3: kind = ""; break;
    default: reportInternalError(kSource, 139);
  }
  // Starts with a blank because it is appended directly to the view name. The schema is escaped by
  // literal, so a name such as a'b arrives as 'a''b' and cannot end the literal early.
  const std::string condition = " where databasename='" +
                                TeradataTableOrganization::literal(schema) +
                                "' and tablekind='" + kind + "'";
  m_candidateSqlTexts.push_back("select tablename from dbc.tables" + condition);
  m_candidateSqlTexts.push_back("select tablename from dbc.tablesx" + condition);
}

void TeradataTableListForSchemaAndTableTypeSqlStatement::doExecute(MessageWriterInterface&) {
  runCatalogueQueries(getTeradataConnection(), m_candidateSqlTexts, m_names);
}
