// The Oracle statement bases.
#include "common/DatabaseIo/Oracle/OracleSqlStatement.h"

#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/OciServiceWrapper.h"
#include "common/DatabaseIo/Oracle/OracleBindBuffer.h"
#include "common/DatabaseIo/Oracle/OracleBindFieldInformation.h"
#include "common/DatabaseIo/Oracle/OracleDirectConversion.h"
#include "common/DatabaseIo/Oracle/OracleTableOrganization.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
const char kOracleSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/OracleSqlStatement";
constexpr int kMsgRecordTooLongTable = 2520;  // RTLD
constexpr int kMsgRecordTooLongSql = 2521;    // RTLS
}  // namespace

bool OracleReadSqlStatement::findDirectConversion(ValueFormatConverter* converter,
                                                  DirectConversion& conversion) {
  return findOracleDirectConversion(converter, conversion);
}

// The text goes into the hint as given. Oracle ignores a hint whose table is not named as in the
// statement, so pass the alias where the statement uses one.
std::string OracleSqlStatement::makeNoParallelHint(const std::string& tableText) {
  return " /*+ NOPARALLEL(" + tableText + ") */";
}

Oci8SqlStatement::~Oci8SqlStatement() { freeHandles(); }

Oci8DatabaseConnection* Oci8SqlStatement::getOracleConnection() const {
  auto* connection = dynamic_cast<Oci8DatabaseConnection*>(getConnection());
  if (connection == nullptr) reportInternalError(kOracleSqlStatementSource, 32);
  return connection;
}

OciServiceContext* Oci8SqlStatement::getContext() const {
  return getOracleConnection()->getOciServiceContext();
}

// Expects that no handles are held, because both pointers are overwritten. If the second
// allocation fails, the statement handle stays in its field and is freed by freeHandles.
void Oci8SqlStatement::allocateHandles() {
  OCIEnvironment* environment = getContext()->getEnvironment();
  if (environment->handleAlloc(&m_ptrStatementHandle, oci::kHandleStatement) != oci::kSuccess) {
    m_ptrStatementHandle = nullptr;
    environment->throwOciError(nullptr, oci::kHandleEnvironment);
  }
  if (environment->handleAlloc(&m_errorHandle, oci::kHandleError) != oci::kSuccess) {
    m_errorHandle = nullptr;
    environment->throwOciError(nullptr, oci::kHandleEnvironment);
  }
}

void Oci8SqlStatement::freeHandles() {
  // Without handles the connection is not looked at, so a statement that never allocated any can
  // be destroyed whatever its connection is.
  if (m_ptrStatementHandle == nullptr && m_errorHandle == nullptr) return;
  OCIEnvironment* environment = getContext()->getEnvironment();
  if (m_ptrStatementHandle != nullptr) {
    environment->handleFree(m_ptrStatementHandle, oci::kHandleStatement);
  }
  m_ptrStatementHandle = nullptr;
  if (m_errorHandle != nullptr) environment->handleFree(m_errorHandle, oci::kHandleError);
  m_errorHandle = nullptr;
}

bool Oci8SqlStatement::reconnectIfLost() {
  if (getContext()->isConnected()) return false;
  // The new connection is made first: if that throws, the statement still has its old connection
  // and handles.
  DatabaseConnection* fresh = getOracleConnection()->createConnection();
  // Must come before setConnection, because freeHandles reaches the environment through the
  // current connection. Both handles are null afterwards, so after an answer of true the caller
  // has to call allocateHandles again and prepare its statement anew.
  freeHandles();
  // The old connection goes with its ownership; the new one is the statement's.
  DatabaseConnection* old = getConnection();
  // Read before setConnection, which makes the statement the owner of the new connection. An old
  // connection that was only borrowed is left to its owner.
  const bool owned = ownsConnection();
  setConnection(fresh, true);
  if (owned) delete old;
  return true;
}

OracleIOSqlStatement::~OracleIOSqlStatement() {
  delete[] m_ptrSecondIndicators;
  delete[] m_ptrColumnIndicators;
}

BindFieldInformation* OracleIOSqlStatement::newBindFieldInformation() {
  return new OracleBindFieldInformation(getValueFormatConversionEnvironment(), getConnection());
}

void OracleIOSqlStatement::createBindFieldInformation(const ColumnList& columns,
                                                      MessageWriterInterface& writer) {
  IOSqlStatement::createBindFieldInformation(columns, writer);
  // Set only once the base class has finished. If it throws, the flag stays false and
  // prepareRecordBuffers does nothing.
  bindFieldInformationCreated_ = true;
}

BindBuffer* OracleIOSqlStatement::newBindBuffer() {
  auto* buffer = new OracleBindBuffer(getBindBufferColumnAlignment());
  buffer->allocate(getConnection(), &m_bindFieldInformation, m_rowsPerBindingBuffer);
  return buffer;
}

void OracleIOSqlStatement::getTableIdentification(std::string& schema, bool& schemaCaseSensitive,
                                                  std::string& table, bool& tableCaseSensitive) {
  // The constructor asks the server to describe the name, so each call costs at least that
  // exchange. A name that cannot be described comes back as written.
  const OracleTableOrganization organization(getConnection(), getTableName());
  schema = organization.getSchemaName();
  table = organization.getTableName();
  schemaCaseSensitive = getConnection()->isSchemaNameCaseSensitive();
  tableCaseSensitive = getConnection()->isTableNameCaseSensitive();
}

int64_t OracleIOSqlStatement::getBindingBufferRecordLength() const {
  int64_t length = 0;
  // Entry 0 is not a bind field. A field with a null indicator, 3 bytes of padding and 4 bytes of
  // data adds 1 + 3 + 4 = 8 bytes; bind fields beyond the record layout add no indicator byte.
  for (size_t i = 1; i < m_bindFieldInformation.size(); ++i) {
    const BindFieldInformation* field = m_bindFieldInformation[i];
    if (field == nullptr) continue;
    const bool indicator =
        static_cast<int32_t>(i) <= m_recordLayout.getNumberOfFields() &&
        m_recordLayout.getField(static_cast<int32_t>(i)).hasNullIndicatorFormat();
    length += (indicator ? 1 : 0) + field->getTrailingPadding() + field->getBindDataLength();
  }
  return length;
}

void OracleIOSqlStatement::allocateBindingIndicatorBuffers(int32_t rows) {
  // A later call keeps the first arrays even if it asks for more rows, so the first call must pass
  // the largest row count.
  if (m_ptrSecondIndicators != nullptr) return;
  if (m_ptrColumnIndicators != nullptr) {
    throwRuntimeExceptionWithStatus("m_ptrColumnIndicators==NULL", kOracleSqlStatementSource,
                                    "OracleSqlStatement::allocateBindingIndicatorBuffers_1");
  }
  // Entry 0 is left out: with 4 entries and 100 rows, each array gets 100 x 3 = 300 zeroed
  // elements.
  const int64_t fields = static_cast<int64_t>(m_bindFieldInformation.size()) - 1;
  if (fields <= 0) {
    throwRuntimeExceptionWithStatus("numBindFields>0", kOracleSqlStatementSource,
                                    "OracleSqlStatement::allocateBindingIndicatorBuffers_2");
  }
  const size_t entries = static_cast<size_t>(rows) * static_cast<size_t>(fields);
  m_ptrSecondIndicators = new int16_t[entries]();
  m_ptrColumnIndicators = new int16_t[entries]();
}

void OracleIOSqlStatement::prepareRecordBuffers(int32_t rows) {
  if (!bindFieldInformationCreated_ || !m_ownedBuffers.empty()) return;
  const int64_t length = getBindingBufferRecordLength();
  // Whole rows only. With a buffer size of 65536 and rows of 200 bytes, 327 fit; a request for
  // 1000 rows is cut to 327 and 65400 bytes are allocated. A length of 0 is treated like a row
  // that is too long.
  const int64_t fit = length > 0 ? static_cast<int64_t>(dbio_binding_buffer_size()) / length : 0;
  if (fit == 0) {
    const std::string database = getConnection()->getConnectionName();
    if (!getTableName().empty()) {
      throw ExceptionWithStatus(StatusMessage(kMsgRecordTooLongTable, database,
                                              getTableNameForMessages(), 2));
    }
    throw ExceptionWithStatus(
        StatusMessage(kMsgRecordTooLongSql, database, getTableNameForMessages(), 2));
  }
  if (fit < rows) rows = static_cast<int32_t>(fit);
  setBindingBufferRecordCount(rows);
  // The product cannot exceed the binding buffer size, since rows is at most fit by now.
  allocateBuffers(static_cast<uint32_t>(rows * length));
}
