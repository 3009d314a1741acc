// Describing, defining and array-fetching Oracle rows; the row estimate and the partitions.
#include "common/DatabaseIo/Oracle/Oci8ReadSqlStatement.h"

#include <algorithm>

#include "common/DatabaseIo/BindBufferManager.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/OciServiceWrapper.h"
#include "common/DatabaseIo/Oracle/OracleBindBuffer.h"
#include "common/DatabaseIo/Oracle/OracleBindFieldInformation.h"
#include "common/DatabaseIo/Oracle/OracleColumnFormat.h"
#include "common/DatabaseIo/Oracle/OracleTableOrganization.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Reads Oracle rows by array fetch, starting from a query text or a table name. Describing fills
// the column list from which the record descriptor and the bind buffers are later built; doExecute
// opens the cursor without fetching, and fetchIntoBindBuffer points the cursor at the buffer it is
// given and fills it. The running row total and the end-of-data flag are shared between doExecute,
// which resets them, and the fetches, which advance them. Row estimate and partition list are side
// queries: when either fails, a message is written and the read goes on without it.
const char kOci8ReadSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/Oci8ReadSqlStatement";
constexpr int kMsgNotAnalyzed = 2130;        // TUOD
constexpr int kMsgPartitionsUnknown = 2254;  // PRTU
constexpr int32_t kRowsPerFetch = 32767;
constexpr int32_t kRowsPerFetchWithLob = 8192;
constexpr int32_t kNumberAsInteger = 3;
}  // namespace

Oci8ReadSqlStatement::Oci8ReadSqlStatement(DatabaseConnection* connection, bool ownsConnection) {
  if (connection == nullptr) {
    throwRuntimeExceptionWithStatus("dbConnection != NULL", kOci8ReadSqlStatementSource,
                                    "Oci8ReadSqlStatement");
  }
  // This is an upper bound; doExecute lowers it for large-object columns and then replaces it with
  // the capacity of the first bind buffer.
  setBindingBufferRecordCount(kRowsPerFetch);
  setConnection(connection, ownsConnection);
}

// Lets Oracle parse the text and then reads the attributes of each select-list item from the
// statement handle, turning them into one ColumnInformation per column in select order.
void Oci8ReadSqlStatement::doDescribeColumns(MessageWriterInterface&) {
  if (m_ptrStatementHandle == nullptr) allocateHandles();
  if (m_ptrStatementHandle == nullptr) {
    throwRuntimeExceptionWithStatus("m_ptrStatementHandle", kOci8ReadSqlStatementSource,
                                    "Oci8SqlStatement::describeColumnList_1");
  }
  OciServiceContext* context = getContext();
  context->stmtPrepare(m_ptrStatementHandle, getSqlText(), m_errorHandle, 1, 0);
  // Describe-only execution returns the column metadata without running the query, so no row is
  // read here.
  context->stmtExecute(m_ptrStatementHandle, m_errorHandle, 0, oci::kExecuteDescribeOnly, 0,
                       true);
  uint32_t count = 0;
  context->attrGet(m_ptrStatementHandle, oci::kHandleStatement, &count,
                   oci::kAttrParameterCount, m_errorHandle);
  OciServiceWrapper* wrapper = context->getWrapper();
  // OCI numbers the select-list items from 1, hence the loop bounds.
  for (uint32_t i = 1; i <= count; ++i) {
    void* parameter = nullptr;
    context->paramGet(m_ptrStatementHandle, oci::kHandleStatement, &parameter, i, m_errorHandle);
    std::string name;
    uint16_t type = 0;
    uint8_t form = 0;
    uint16_t characterSetId = 0;
    uint8_t nullable = 0;
    uint16_t size = 0;
    uint8_t characterUsed = 0;
    uint16_t characterLength = 0;
    context->attrGet(parameter, oci::kDescriptorParameter, name, oci::kAttrName, m_errorHandle);
    context->attrGet(parameter, oci::kDescriptorParameter, &type, oci::kAttrDataType,
                     m_errorHandle);
    context->attrGet(parameter, oci::kDescriptorParameter, &form, oci::kAttrCharsetForm,
                     m_errorHandle);
    context->attrGet(parameter, oci::kDescriptorParameter, &characterSetId,
                     oci::kAttrCharsetId, m_errorHandle);
    context->attrGet(parameter, oci::kDescriptorParameter, &nullable, oci::kAttrIsNull,
                     m_errorHandle);
    context->attrGet(parameter, oci::kDescriptorParameter, &size, oci::kAttrDataSize,
                     m_errorHandle);
    // Asked through the wrapper, so that the status is judged here: if the attribute cannot be
    // read, the column counts as sized in bytes and the character length stays 0.
    if (wrapper->OCIAttrGet(parameter, oci::kDescriptorParameter, &characterUsed, nullptr,
                            oci::kAttrCharUsed, m_errorHandle) != oci::kSuccess) {
      characterUsed = 0;
    }
    if (characterUsed == 1) {
      context->attrGet(parameter, oci::kDescriptorParameter, &characterLength,
                       oci::kAttrCharSize, m_errorHandle);
    }
    int32_t precision = 0;
    // For these three type codes the number of fractional digits is a separate attribute. An
    // attribute value of 6 gives precision 6; if it cannot be read, 9 is taken. Other types use
    // the ordinary precision attribute.
    if (type == 187 || type == 188 || type == 232) {
      uint8_t fraction = 0;
      precision = wrapper->OCIAttrGet(parameter, oci::kDescriptorParameter, &fraction, nullptr,
                                      oci::kAttrFractionalPrecision,
                                      m_errorHandle) == oci::kSuccess
                      ? fraction
                      : 9;
    } else {
      int16_t value = 0;
      context->attrGet(parameter, oci::kDescriptorParameter, &value, oci::kAttrPrecision,
                       m_errorHandle);
      precision = value;
    }
    int8_t scale = 0;
    context->attrGet(parameter, oci::kDescriptorParameter, &scale, oci::kAttrScale,
                     m_errorHandle);
    // A character set form of 0 becomes 1 before the data type and the format are built, so both
    // see the same value.
    if (form == 0) form = 1;
    // A column described with size 0 gets one byte, which keeps the format from having length
    // zero.
    if (size == 0) size = 1;
    auto* dataType = new OracleDataType(type, form, scale, precision);
    auto* format = new OracleColumnFormat(dataType, size, precision, scale, form, characterSetId,
                                          characterUsed == 1, characterLength);
    format->setLength(size);
    m_columnDescriptions.addColumn(
        ColumnInformation(name, getTableNameForMessages(), format, nullable != 0));
  }
}

// Rebuilds the column list from copies instead of changing it in place. The flag is set for each
// column, to false as well as to true, so a repeated call leaves no old marks. The returned
// reference is to the member, not to the local list.
const ColumnList& Oci8ReadSqlStatement::markPrimaryKeyColumns(MessageWriterInterface& writer) {
  if (getTableName().empty()) return m_columnDescriptions;
  OracleTableOrganization organization(getConnection(), getTableName());
  std::vector<std::string> keys;
  organization.getPrimaryKeyColumns(keys, writer);
  ColumnList marked;
  for (int32_t i = 1; i <= m_columnDescriptions.getColumnCount(); ++i) {
    ColumnInformation column(m_columnDescriptions.getColumnInformation(i));
    column.setKeyColumn(std::find(keys.begin(), keys.end(), column.getName()) != keys.end());
    marked.addColumn(column);
  }
  m_columnDescriptions = marked;
  return m_columnDescriptions;
}

void Oci8ReadSqlStatement::doExecute(MessageWriterInterface& writer) {
  prepare(writer);
  createRecordDescriptor();
  // Large-object columns need a locator per row, so the smaller count has to be in place before
  // the buffers are created.
  if (m_columnDescriptions.hasLOBColumn() && getBindingBufferRecordCount() > kRowsPerFetchWithLob) {
    setBindingBufferRecordCount(kRowsPerFetchWithLob);
  }
  createBindBufferManager();
  auto* first =
      dynamic_cast<FixedLengthColumnBindBuffer*>(getBindBufferManager()->getFirstBindBuffer());
  if (first == nullptr) reportInternalError(kOci8ReadSqlStatementSource, 124);
  // The buffer manager may settle on another number of rows than was asked for; from here on the
  // count is what the first buffer really holds.
  setBindingBufferRecordCount(first->getRowCapacity());
  // Entry 0 of the field information is not a column, so there is one handle fewer than entries.
  m_defineHandles.assign(m_bindFieldInformation.size() - 1, nullptr);
  if (getSqlText().empty()) reportInternalError(kOci8ReadSqlStatementSource, 128);
  OciServiceContext* context = getContext();
  context->stmtPrepare(m_ptrStatementHandle, getSqlText(), m_errorHandle, 1, 0);
  // With an iteration count of 0 a query is executed without fetching, so no output buffer has to
  // be defined yet; fetchIntoBindBuffer does that.
  context->stmtExecute(m_ptrStatementHandle, m_errorHandle, 0, 0, 0, true);
  // Reset for this cursor: Oracle's row count starts again from 0, and the fetch arithmetic
  // subtracts m_rowsFetched from it.
  m_moreRecords = true;
  m_rowsFetched = 0;
  // A single partition gains nothing from splitting. For an SQL text without a table the count is
  // 0, so it is read through this cursor.
  if (getPartitionCount(writer) >= 2) setPartitionedRead(true);
}

// Ties each select-list position to its place in the given buffer. The addresses belong to that
// one buffer, so the defines have to be renewed whenever another buffer is filled.
void Oci8ReadSqlStatement::defineOutputBuffers(OracleBindBuffer* buffer) {
  // Must come first, because the locator arrays whose addresses are taken below are renewed by it.
  buffer->reallocateLocators();
  OciServiceContext* context = getContext();
  const uint32_t rowLength = buffer->getRowLength();
  for (size_t i = 1; i < m_bindFieldInformation.size(); ++i) {
    const auto* field = static_cast<const OracleBindFieldInformation*>(m_bindFieldInformation[i]);
    const int32_t column = static_cast<int32_t>(i) - 1;
    const int32_t type = field->getBindTypeCode();
    void* value = nullptr;
    uint32_t step = rowLength;
    // Large objects are fetched as locators into a separate array of 8-byte pointers, while their
    // indicators stay in the row. With a row length of 64, the third row's locator lies at byte 16
    // of the array and its indicator 128 bytes after the first one.
    if (type == 112 || type == 113 || type == 114) {
      value = buffer->getLocatorArray(column);
      step = 8;
    } else {
      value = buffer->getColumnData(column);
    }
    // A null handle makes OCI supply one, which the attribute and stride calls below then use.
    m_defineHandles[column] = nullptr;
    context->defineByPos(m_ptrStatementHandle, &m_defineHandles[column], m_errorHandle,
                         static_cast<uint32_t>(i), value, field->getBindDataLength(),
                         static_cast<uint16_t>(type), buffer->getColumnIndicators(column),
                         nullptr);
    // The character set belongs to the define handle, so it can be set only after defineByPos has
    // produced that handle.
    if (field->needsCharacterSetAttributes()) {
      uint8_t form = static_cast<uint8_t>(field->getCharacterSetForm());
      uint16_t id = static_cast<uint16_t>(field->getCharacterSetId());
      context->attrSet(m_defineHandles[column], oci::kHandleDefine, &form, sizeof form,
                       oci::kAttrCharsetForm, m_errorHandle);
      context->attrSet(m_defineHandles[column], oci::kHandleDefine, &id, sizeof id,
                       oci::kAttrCharsetId, m_errorHandle);
    }
    context->defineArrayOfStruct(m_defineHandles[column], m_errorHandle, step, rowLength);
  }
}

// Fills the buffer with the next rows and returns false when none came. Once the end has been
// seen, further calls no longer touch the cursor: they set the row count to 0 and return false.
bool Oci8ReadSqlStatement::fetchIntoBindBuffer(BindBuffer* buffer, MessageWriterInterface&) {
  auto* oracle = dynamic_cast<OracleBindBuffer*>(buffer);
  if (oracle == nullptr) reportInternalError(kOci8ReadSqlStatementSource, 177);
  int32_t rows = 0;
  if (m_moreRecords) {
    defineOutputBuffers(oracle);
    OciServiceContext* context = getContext();
    const int32_t status = context->stmtFetch(m_ptrStatementHandle, m_errorHandle,
                                              static_cast<uint32_t>(oracle->getRowCapacity()),
                                              true);
    // No data can be reported together with a last, partly filled array, so the rows are still
    // counted below.
    if (status == oci::kNoData) m_moreRecords = false;
    uint32_t total = 0;
    context->attrGet(m_ptrStatementHandle, oci::kHandleStatement, &total, oci::kAttrRowCount,
                     m_errorHandle);
    // Oracle reports the total since execution, not the rows of this fetch. If the totals after
    // three fetches are 32767, 65534 and 70000, the third one brought 70000 - 65534 = 4466 rows.
    rows = static_cast<int32_t>(static_cast<int64_t>(total) - m_rowsFetched);
    m_rowsFetched = total;
  }
  oracle->setRowCount(rows);
  return rows != 0;
}

// Queries the dictionary with a statement and an error handle of its own, which leaves the cursor
// of the actual read undisturbed. Without a table name it returns false and writes no message.
bool Oci8ReadSqlStatement::getEstimatedRowCount(int64_t& rows, MessageWriterInterface& writer) {
  rows = 0;
  std::string owner;
  std::string name;
  splitQualifiedName(getTableName(), owner, name);
  if (name.empty()) return false;
  std::string text = "select NUM_ROWS from ALL_TABLES where TABLE_NAME = '" +
                     OracleTableOrganization::literal(name) + "'";
  if (!owner.empty()) text += " and OWNER = '" + OracleTableOrganization::literal(owner) + "'";

  OciServiceContext* context = getContext();
  OCIEnvironment* environment = context->getEnvironment();
  void* statement = nullptr;
  void* error = nullptr;
  bool known = false;
  try {
    // A failed allocation leaves a null pointer, which both skips the query and keeps the handle
    // from being freed below.
    if (environment->handleAlloc(&statement, oci::kHandleStatement) != oci::kSuccess) {
      statement = nullptr;
    }
    if (environment->handleAlloc(&error, oci::kHandleError) != oci::kSuccess) error = nullptr;
    if (statement != nullptr && error != nullptr) {
      int32_t count = 0;
      int16_t indicator = 0;
      void* define = nullptr;
      context->stmtPrepare(statement, text, error, 1, 0);
      // Oracle converts NUM_ROWS to a 32-bit integer here, and the indicator tells a null, as for
      // a table without statistics, from a real 0.
      context->defineByPos(statement, &define, error, 1, &count, sizeof count, kNumberAsInteger,
                           &indicator, nullptr);
      context->stmtExecute(statement, error, 0, 0, 0, true);
      // The estimate counts only if there is exactly one row and its value is not null. Without an
      // owner, tables of the same name in two schemas give a second row, and the estimate is then
      // unknown.
      if (context->stmtFetch(statement, error, 1, true) == oci::kSuccess && indicator == 0 &&
          context->stmtFetch(statement, error, 1, false) == oci::kNoData) {
        rows = count;
        known = true;
      }
    }
  } catch (const ExceptionWithStatus&) {
    // A failing dictionary query means an unknown estimate, not a failing read.
    known = false;
  }
  if (statement != nullptr) environment->handleFree(statement, oci::kHandleStatement);
  if (error != nullptr) environment->handleFree(error, oci::kHandleError);
  if (!known) {
    rows = 0;
    StatusMessage message(kMsgNotAnalyzed, getTableNameForMessages(),
                          getConnection()->getConnectionName(), 2);
    message.setSeverity(0);
    message.setDisposition(1);
    writer.writeMessage(message);
  }
  return known;
}

// Lists the partitions once and keeps the names. A failed listing is remembered too, as an empty
// list, so its message is not repeated and the table is read as a whole.
int32_t Oci8ReadSqlStatement::getPartitionCount(MessageWriterInterface& writer) {
  if (getTableName().empty()) return 0;
  if (m_partitionsListed) return static_cast<int32_t>(m_partitionNames.size());
  try {
    OracleTableOrganization organization(getConnection(), getTableName());
    organization.getPartitionNames(m_partitionNames, writer);
  } catch (const AbstractExceptionWithStatus& failure) {
    // Names collected before the failure are dropped; a partial list would leave partitions
    // unread.
    m_partitionNames.clear();
    StatusMessage message(kMsgPartitionsUnknown, getTableNameForMessages(),
                          getConnection()->getConnectionName(), 2);
    message.setSeverity(0);
    message.setDisposition(1);
    message.addAssociatedMessage(new StatusMessage(failure.getStatusMessage()));
    writer.writeMessage(message);
  }
  m_partitionsListed = true;
  return static_cast<int32_t>(m_partitionNames.size());
}

// Partitions are numbered from 1. The names exist only after getPartitionCount has run; before
// that, any number is an internal error.
std::string Oci8ReadSqlStatement::getPartitionName(int32_t partition) {
  if (partition < 1 || partition > static_cast<int32_t>(m_partitionNames.size())) {
    reportInternalError(kOci8ReadSqlStatementSource, 262);
  }
  return m_partitionNames[static_cast<size_t>(partition - 1)];
}

ReadSqlStatement* Oci8ReadSqlStatement::createPartitionStatement(int32_t partition,
                                                                 MessageWriterInterface&) {
  std::string text = getColumnNames().empty()
                         ? createSelectAllSqlStatement(getTableName())
                         : createSelectSqlStatement(getTableName(), getColumnNames());
  // The partition clause must directly follow the table name, so it is appended to a select that
  // carries no condition.
  text += " partition (" + getPartitionName(partition) + ") ";
  ReadSqlStatement* statement = getConnection()->createStatementToRead(false, true);
  statement->setSqlText(text);
  statement->setTableNameForMessages(getTableNameForMessages());
  return statement;
}
