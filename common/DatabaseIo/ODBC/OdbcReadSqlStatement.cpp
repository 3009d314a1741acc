// Describing, binding and fetching the rows of an ODBC query or table.
#include "common/DatabaseIo/ODBC/OdbcReadSqlStatement.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>

#include "common/DatabaseIo/BindBufferManager.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/ODBC/CLIConnectionWithExceptions.h"
#include "common/DatabaseIo/ODBC/CLIStatementWithExceptions.h"
#include "common/DatabaseIo/ODBC/DB2TableOrganization.h"
#include "common/DatabaseIo/ODBC/OdbcBindBuffer.h"
#include "common/DatabaseIo/ODBC/OdbcBindFieldInformation.h"
#include "common/DatabaseIo/ODBC/OdbcColumnFormat.h"
#include "common/DatabaseIo/ODBC/OdbcDataType.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseConnection.h"
#include "common/Generic/Utilities/Environment.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {
// Turns an SQL text or table into rows in bind buffers. The columns are described first; large
// objects may then be moved to the end of the select list, which needs a new statement and a new
// description. doExecute runs the statement and settles with the driver how many rows one fetch
// brings, and fetchIntoBindBuffer then binds and fills one buffer per call. Fields and column
// descriptions share an index that starts at 1, and the statement held by the base class is used
// by all these steps.
const char kOdbcReadSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/ODBC/OdbcReadSqlStatement";
constexpr int kMsgLobSqlText = 2838;  // LOBSQLRI
}  // namespace

OdbcReadSqlStatement::OdbcReadSqlStatement(DatabaseConnection* connection, bool ownsConnection) {
  if (connection == nullptr) reportInternalError(kOdbcReadSqlStatementSource, 88);
  setConnection(connection, ownsConnection);
}

void OdbcReadSqlStatement::prepareStatement(bool forReading) {
  // Installing the new statement deletes the one held before, so a pointer taken from getStatement
  // earlier must not be used after this call.
  setStatement(forReading ? createCliReadingStatement() : createCliStatement());
  getStatement()->prepare(getSqlText(), true);
}

void OdbcReadSqlStatement::doDescribeColumns(MessageWriterInterface& writer) {
  // A statement that is already held is kept, so the reading statement installed by
  // arrangeLargeObjectColumns is the one described and later executed.
  if (getStatement() == nullptr) prepareStatement(false);
  CLIStatementWithExceptions* statement = getStatement();
  statement->setDescribeMode(1);
  OdbcDatabaseConnection* connection = getOdbcConnection();
  const DbmsId id = connection->getDbmsId();
  // Access and Excel are executed before they are described; for the others the prepared text is
  // enough.
  if (id == kDbmsAccess || id == kDbmsExcel) statement->execute(true);
  const bool lobCapable = connection->supportsLargeObjects();
  for (const CLIColumnDescription& description : statement->describeColumns()) {
    auto* type = new OdbcDataType(description.typeCode, description.typeName, description.isSigned);
    auto* format = new OdbcColumnFormat(type, static_cast<int32_t>(description.columnSize),
                                        description.decimalDigits,
                                        static_cast<int32_t>(description.displaySize),
                                        lobCapable);
    m_columnDescriptions.addColumn(ColumnInformation(description.name, getTableNameForMessages(),
                                                     format, description.nullable));
  }
  // The cursor is closed and the describe mode taken back so that doExecute can run the same
  // statement for its rows.
  statement->closeCursor(true);
  statement->setDescribeMode(0);
}

void OdbcReadSqlStatement::arrangeLargeObjectColumns(MessageWriterInterface& writer) {
  if (largeObjectsArranged_ || !m_columnDescriptions.hasLOBColumn()) return;
  // Set before the columns are described again below, so the rearranging happens at most once for
  // this object.
  largeObjectsArranged_ = true;
  int32_t rowsPerFetch = 0;
  bool anyColumn = false;
  bool anyOrder = false;
  bool boundRows = false;
  getStatement()->getDataExtensions(rowsPerFetch, anyColumn, anyOrder, boundRows);
  // A driver that can read any unbound column needs no new order. Otherwise the large objects must
  // follow all other columns.
  if (!anyColumn) {
    std::vector<std::string> others;
    std::vector<std::string> largeObjects;
    bool inOrder = true;
    for (int32_t i = 1; i <= m_columnDescriptions.getColumnCount(); ++i) {
      const ColumnInformation& column = m_columnDescriptions.getColumnInformation(i);
      if (column.getColumnFormat()->getValueType() == 6) {
        largeObjects.push_back(column.getName());
      } else {
        // An ordinary column after a large object breaks the order: ID, PHOTO, NAME with PHOTO as
        // the large object becomes ID, NAME, PHOTO, while ID, NAME, PHOTO is left alone.
        if (!largeObjects.empty()) inOrder = false;
        others.push_back(column.getName());
      }
    }
    if (!inOrder) {
      // Only the select list of a table can be built anew. A given SQL text stays as it is, and a
      // message is written instead.
      if (!getTableName().empty()) {
        std::vector<std::string> names = others;
        names.insert(names.end(), largeObjects.begin(), largeObjects.end());
        IOSqlStatement::setSqlText(createSelectSqlStatement(getTableName(), names));
      } else {
        writer.writeMessage(StatusMessage(kMsgLobSqlText, 2));
      }
    }
  }
  // doDescribeColumns appends to the list, so without this reset each column would appear twice.
  // The statement is replaced even when the order was right, because it must now be one for
  // reading.
  m_columnDescriptions = ColumnList();
  prepareStatement(true);
  describeColumns(writer);
}

const ColumnList& OdbcReadSqlStatement::completeColumnDescriptions(
    MessageWriterInterface& writer) {
  if (getTableName().empty() || getOdbcConnection()->getDbmsId() != kDbmsDb2) {
    return m_columnDescriptions;
  }
  DB2TableOrganization organization(getConnection(), getTableName());
  std::map<std::string, int32_t> defaults;
  // A catalogue that cannot be read (its failure kept in the organisation) or that lacks a
  // column leaves the kinds as they are: the catalogue is outside input, not an invariant.
  if (!organization.getColumnDefaults(defaults, writer)) return m_columnDescriptions;
  // The list is built anew from copies, each with its kind from the catalogue if its exact name is
  // found there.
  ColumnList completed;
  for (int32_t i = 1; i <= m_columnDescriptions.getColumnCount(); ++i) {
    ColumnInformation column(m_columnDescriptions.getColumnInformation(i));
    const auto found = defaults.find(column.getName());
    if (found != defaults.end()) column.setKind(found->second);
    completed.addColumn(column);
  }
  m_columnDescriptions = completed;
  return m_columnDescriptions;
}

int32_t OdbcReadSqlStatement::rowsPerFetch(bool hasLargeObject, const char* setting) {
  // Large objects are read from the current row only: one row per fetch, whatever the test
  // setting asks.
  if (hasLargeObject) return 1;
  // A result of 0 leaves the row count alone. The text "250 rows" gives 250, while "abc", "-5" and
  // numbers above INT32_MAX give 0.
  if (setting == nullptr) return 0;
  const long rows = std::strtol(setting, nullptr, 10);
  return rows > 0 && rows <= INT32_MAX ? static_cast<int32_t>(rows) : 0;
}

void OdbcReadSqlStatement::doExecute(MessageWriterInterface& writer) {
  if (getSqlText().empty()) reportInternalError(kOdbcReadSqlStatementSource, 244);
  // The fields must exist before the row length is asked for below, since
  // getBindingBufferRecordLength throws on an empty list.
  prepare(writer);
  createRecordDescriptor();
  getStatement()->execute(true);

  std::string setting;
  const bool set = getEnvironmentVariable("ODBC_BINDING_BUFFER_RECORD_COUNT_FOR_VH_TEST", setting);
  const int32_t rows =
      rowsPerFetch(m_columnDescriptions.hasLOBColumn(), set ? setting.c_str() : nullptr);
  if (rows > 0) setBindingBufferRecordCount(rows);
  bool rowWise = true;
  int64_t granted = getStatement()->setRowArray(getBindingBufferRecordLength(),
                                                getBindingBufferRecordCount(), rowWise);
  // The answer decides which kind of buffer newBindBuffer makes, so the flag and the lowered row
  // count have to be set before the buffer manager is created.
  setRowWiseBinding(rowWise);
  if (granted > 0 && granted < getBindingBufferRecordCount()) {
    setBindingBufferRecordCount(static_cast<int32_t>(granted));
  }
  createBindBufferManager();
  // The first call used a computed row length. The buffer now made has its own row length and
  // capacity, and the driver must step through the rows by exactly these.
  if (rowWise) {
    auto* first = dynamic_cast<RowWiseBindBuffer*>(getBindBufferManager()->getFirstBindBuffer());
    if (first == nullptr) reportInternalError(kOdbcReadSqlStatementSource, 266);
    bool again = true;
    granted = getStatement()->setRowArray(first->getRowLength(), first->getRowCapacity(), again);
  }
  if (granted <= 0) reportInternalError(kOdbcReadSqlStatementSource, 271);
  setBindingBufferRecordCount(static_cast<int32_t>(granted));
  for (size_t i = 1; i < m_bindFieldInformation.size(); ++i) {
    static_cast<OdbcBindFieldInformation*>(m_bindFieldInformation[i])
        ->setStatement(getStatement());
  }
}

bool OdbcReadSqlStatement::fetchIntoBindBuffer(BindBuffer* buffer,
                                               MessageWriterInterface& writer) {
  auto* fixed = dynamic_cast<FixedLengthColumnBindBuffer*>(buffer);
  if (fixed == nullptr) reportInternalError(kOdbcReadSqlStatementSource, 283);
  CLIStatementWithExceptions* statement = getStatement();
  // Binding is repeated for every fetch because each buffer has its own addresses. Field numbers
  // start at 1 and the buffer's columns at 0, so field 3 goes to buffer column 2.
  for (size_t i = 1; i < m_bindFieldInformation.size(); ++i) {
    const BindFieldInformation* field = m_bindFieldInformation[i];
    if (field->getBindFormat() == nullptr) reportInternalError(kOdbcReadSqlStatementSource, 289);
    // Large objects stay unbound; their values are read with getData after the fetch.
    if (m_columnDescriptions.getColumnInformation(static_cast<int32_t>(i))
            .getColumnFormat()
            ->getValueType() == 6) {
      continue;
    }
    const int32_t column = static_cast<int32_t>(i) - 1;
    statement->bindColumn(static_cast<int32_t>(i), field->getBindTypeCode(),
                          fixed->getColumnData(column),
                          field->getBindDataLength() + field->getTrailingPadding(),
                          fixed->getColumnIndicators(column));
  }
  if (auto* odbc = dynamic_cast<OdbcBindBuffer*>(buffer)) odbc->setStatement(statement);
  lastFetchCount_ = statement->fetch();
  // The count is stored even when it is 0, so a reused buffer does not show the rows of an earlier
  // fetch.
  fixed->setRowCount(static_cast<int32_t>(lastFetchCount_));
  return lastFetchCount_ > 0;
}

bool OdbcReadSqlStatement::getEstimatedRowCount(int64_t& rows, MessageWriterInterface& writer) {
  rows = 0;
  std::string qualifier;
  std::string name;
  splitQualifiedName(getTableName(), qualifier, name);
  if (name.empty()) return false;
  // The count is asked on a separate logon, which closes with this statement, so the statement
  // held for reading is not replaced. On false the value in rows means nothing.
  std::unique_ptr<CLIStatementWithExceptions> statement(createCliStatementOnOwnLogon());
  int32_t count = 0;
  const bool known = statement->getTableCardinality(qualifier, name, count);
  rows = count;
  return known;
}
