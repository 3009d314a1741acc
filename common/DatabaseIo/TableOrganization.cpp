// Table organisations: name splitting and quoting, and catalogue queries that answer whether
// they return a row.
#include "common/DatabaseIo/TableOrganization.h"

#include <memory>
#include <vector>

#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Splits a table name into schema and table, keeps both parts plain and quoted, and probes the
// catalogue with alternative SQL texts. The quoted names are computed once when the name is set,
// so the getters depend on setQualifiedTableName having run, either from the constructor or later.
// A probe keeps the failures of the texts that did not run, and each new probe discards those of
// the one before.
const char kTableOrganizationSource[] = "HalvornEngine/implementation/DatabaseIo/TableOrganization";
constexpr uint32_t kQueryBufferSize = 2048;
}  // namespace

TableOrganization::TableOrganization(DatabaseConnection* connection,
                                     const std::string& tableName, bool upperCaseDefaultSchema,
                                     bool splitNow)
    : m_connection(connection) {
  if (splitNow) setQualifiedTableName(tableName, upperCaseDefaultSchema);
}

TableOrganization::~TableOrganization() { delete m_lastFailure; }

void TableOrganization::replaceLastFailure(StatusMessage* failure) {
  delete m_lastFailure;
  m_lastFailure = failure;
}

void TableOrganization::setQualifiedTableName(const std::string& tableName,
                                              bool upperCaseDefaultSchema) {
  // The last dot decides, so "a.b.c" gives schema "a.b" and table "c". A name without a dot needs
  // a connection to supply the schema, while a dotted one never asks for it.
  const size_t dot = tableName.rfind('.');
  if (dot == std::string::npos) {
    try {
      m_schemaName = m_connection->getCurrentSchema();
    } catch (const ExceptionWithStatus&) {
      m_schemaName = m_connection->getUserName();
    }
    // Only a schema taken from the connection is upper-cased; an explicit one keeps its spelling.
    if (upperCaseDefaultSchema) m_schemaName = StringHelper::toUpperCase(m_schemaName);
    m_tableName = tableName;
    m_hasExplicitSchema = false;
  } else {
    m_schemaName = tableName.substr(0, dot);
    m_tableName = tableName.substr(dot + 1);
    m_hasExplicitSchema = true;
  }
  // Quoting comes last because it works on the final parts, after any upper-casing.
  m_quotedTableName = qualifyName(m_tableName);
  m_quotedSchemaName = qualifyName(m_schemaName);
}

std::string TableOrganization::qualifyName(const std::string& text) const {
  // Without a connection there is no quote character to ask for, so the text is returned plain.
  if (m_connection == nullptr || text.empty()) return text;
  return StringHelper::enclose(text, m_connection->getIdentifierQuote());
}

std::string TableOrganization::getQualifiedQuotedName() const {
  if (m_tableName.empty()) return std::string();
  if (m_hasExplicitSchema) return m_quotedSchemaName + "." + m_quotedTableName;
  return m_quotedTableName;
}

int32_t TableOrganization::queryReturnsRows(const std::string* sqlTexts, int32_t count,
                                            MessageWriterInterface& writer) {
  // The pointer is cleared right after the delete, since the internal error below or an exception
  // must not leave it pointing at freed memory for the destructor.
  delete m_lastFailure;
  m_lastFailure = nullptr;
  if (count < 1) reportInternalError(kTableOrganizationSource, 243);
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<ReadSqlStatement> statement(m_connection->createStatementToRead(false, true));
    try {
      // One record is enough to answer the question, so the binding buffer is kept to that.
      statement->limitBindingBufferRecordCount(1);
      statement->setFallBackToColumnFormat(true);
      statement->setSqlText(sqlTexts[i]);
      statement->execute(writer);
    } catch (const ExceptionWithStatus& exception) {
      auto* failure = new StatusMessage(exception.getStatusMessage());
      if (m_lastFailure == nullptr) {
        m_lastFailure = failure;
      } else {
        m_lastFailure->addAssociatedMessage(failure);
      }
      // Only preparing and executing a text may fail over to the next one. Failures gathered here
      // stay available even when a later text runs, so a kept failure does not by itself mean a
      // result of 0.
      continue;
    }
    std::vector<unsigned char> buffer(kQueryBufferSize, 0);
    uint32_t bytes = 0;
    uint32_t records = 0;
    // This read is outside the try block: an exception from it goes to the caller, and no further
    // text is tried.
    statement->readIntoBuffer(buffer.data(), kQueryBufferSize, bytes, records, writer);
    if (records == 0) return 2;
    // When draining is on, the remaining rows are read and dropped until a read brings no records,
    // before the statement is deleted.
    while (m_drainResults && records != 0) {
      statement->readIntoBuffer(buffer.data(), kQueryBufferSize, bytes, records, writer);
    }
    return 1;
  }
  return 0;
}
