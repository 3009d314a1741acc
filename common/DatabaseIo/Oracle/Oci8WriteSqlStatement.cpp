// Array inserts and merges into Oracle tables through the OCI service context.
#include "common/DatabaseIo/Oracle/Oci8WriteSqlStatement.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "common/DatabaseIo/BindBuffer.h"
#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/DatabaseDataType.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/Oci8SimpleSqlStatement.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/OciServiceWrapper.h"
#include "common/DatabaseIo/Oracle/OracleBindFieldInformation.h"
#include "common/DatabaseIo/Oracle/OracleLOBObject.h"
#include "common/DatabaseIo/Oracle/OracleTableOrganization.h"
#include "common/DatabaseIo/RejectedRecordReporter.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/System/LOBObject.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"

namespace {
// Loads fixed-length records into Oracle by executing an insert, a merge or a given SQL text over
// arrays of rows. prepareForWriting settles the text, the execution mode, the row layout and the
// buffers and must come first; prepareRows then converts records into rows, and executeRows binds
// and executes a range of them. The row index ties the parts together: converted row, indicators,
// large-object slots and rejected record share it. Large-object values take a second step, being
// written through locators that the insert returns.
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/Oracle/Oci8WriteSqlStatement";
constexpr int kMsgOracleError = 1224;          // ORACLE_ERROR
constexpr int kMsgSqlRecordNotInserted = 2042;  // SQLNOTIN
constexpr int kMsgRecordNotInserted = 2046;    // RECNOTIN
constexpr int kMsgTableNotTruncated = 2337;    // TBLNTRNC
constexpr int kMsgMergeNeedsNewerServer = 2681;  // MINMERGE
constexpr int kMsgLobUpdateUnsupported = 2759;   // LOBUPIV
constexpr int kMsgCommitNeedsAbort = 2916;       // CMTBUGAB
constexpr int32_t kRowsPerBindingBuffer = 32767;
// Rows are padded to a multiple of 8, so a field aligned to 8 or less in the first row stays
// aligned in the rows after it.
constexpr int32_t kRowAlignment = 8;
constexpr uint32_t kModeBatchErrors = 128;
constexpr uint32_t kModeParseOnly = 256;
constexpr uint32_t kAttrRowErrorCount = 73;
constexpr uint32_t kAttrRowErrorOffset = 74;
constexpr uint32_t kAttrMaximumDataSize = 33;
constexpr uint32_t kHandleBind = 5;
constexpr int kMsgInvalidIntoTable = 2041;   // RECVALIV
constexpr int kMsgInvalidThroughSql = 2049;  // SQLVALIV
constexpr int kMsgLargeObjectError = 2721;   // LOBERROR
constexpr uint32_t kModeDataAtExecution = 2;
constexpr uint8_t kOnePiece = 0;
constexpr int32_t kContinue = -24200;

// These codes get locators instead of inline data. prepareForWriting refuses 114, so writing
// really handles 112 and 113.
bool isLargeObjectType(int32_t code) { return code == 112 || code == 113 || code == 114; }

// Returns 0 if the column has no format or its data type has no code; 0 matches none of the
// large-object codes.
int32_t oracleTypeCode(const ColumnInformation& column) {
  const ColumnFormat* format = column.getColumnFormat();
  if (format == nullptr || !format->getDataType()->hasTypeCode()) return 0;
  return format->getDataType()->getTypeCode();
}
}  // namespace

OracleWriteSqlStatement::OracleWriteSqlStatement(int32_t tableDisposition)
    : WriteSqlStatement(tableDisposition) {
  // The most rows one buffer may hold; prepareForWriting lowers the number when the rows are long.
  setBindingBufferRecordCount(kRowsPerBindingBuffer);
}

std::string OracleWriteSqlStatement::getInsertHint() const {
  return makeNoParallelHint(getTableName());
}

// Lays the bind values of one row behind each other, each moved up to its own alignment. A 5-byte
// field with alignment 1 followed by a 4-byte field with alignment 4 gives offsets 0 and 8, with 3
// bytes of padding before the second. The row then ends at 12 and is padded by 4 to a length of
// 16.
void OracleWriteSqlStatement::computeBindPadding(int32_t rowAlignment) {
  // Entry 0 is not a field, so the fields are entries 1 to n, while the layout vectors count from
  // 0.
  const size_t n = m_bindFieldInformation.size() - 1;
  columnPadding_.assign(n, 0);
  valueOffsets_.assign(n, 0);
  int64_t b = 0;
  for (size_t i = 0; i < n; ++i) {
    const BindFieldInformation* field = m_bindFieldInformation[i + 1];
    const int32_t d = field->getAlignment();
    int64_t start = b;
    if (d > 0 && start % d != 0) start += d - start % d;
    columnPadding_[i] = static_cast<int32_t>(start - b);
    valueOffsets_[i] = static_cast<int32_t>(start);
    b = start + field->getBindDataLength();
  }
  const int64_t align = rowAlignment > 0 ? rowAlignment : 1;
  // The outer remainder turns a full step into 0, so a row that already ends on the boundary gets
  // no padding.
  rowPadding_ = static_cast<uint32_t>((align - b % align) % align);
  rowLength_ = b + rowPadding_;
}

int64_t OracleWriteSqlStatement::getBindRowLength() const { return rowLength_; }

Oci8WriteSqlStatement::Oci8WriteSqlStatement(DatabaseConnection* connection,
                                             int32_t tableDisposition)
    : OracleWriteSqlStatement(tableDisposition) {
  if (connection == nullptr) reportInternalError(kSource, 120);
  setConnection(connection, true);
}

// The locators are freed through the service context and the values after them, while the OCI
// handles still exist; the handles go last.
Oci8WriteSqlStatement::~Oci8WriteSqlStatement() {
  releaseLobBindResources();
  freeLargeObjectValues();
  freeHandles();
}

// Numbers the placeholders in column order, as bindRows binds them by position: two columns A and
// B give the values :1 and :2.
std::string Oci8WriteSqlStatement::buildInsertText(const std::string& tableName,
                                                   const std::vector<std::string>& columnNames) {
  if (columnNames.empty()) reportInternalError(kSource, 141);
  std::string text = "insert " + makeNoParallelHint(tableName) + " into " +
                     quoteQualifiedName(tableName) + " (";
  std::string values;
  for (size_t i = 0; i < columnNames.size(); ++i) {
    if (i > 0) {
      text += ", ";
      values += ", ";
    }
    text += quoteIdentifier(columnNames[i]);
    values += ":" + std::to_string(i + 1);
  }
  return text + ") values (" + values + ")";
}

// Adds a returning clause that hands back the locator of each large object. Its placeholders
// continue after the column ones: with three columns of which the second is a large object, the
// values are :1 to :3 and the locator returns into :4. bindReturnedLocators relies on this
// numbering. At least one large-object column is required, since the clause is written in any
// case.
std::string Oci8WriteSqlStatement::buildReturningInsertText(const std::string& tableName,
                                                            const ColumnList& columns) const {
  const int32_t n = columns.getColumnCount();
  if (n < 1) reportInternalError(kSource, 160);
  std::string names;
  std::string values;
  std::string lobs;
  std::string into;
  int32_t k = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const ColumnInformation& column = columns.getColumnInformation(i);
    if (i > 1) {
      names += ",";
      values += ",";
    }
    names += quoteIdentifier(column.getName());
    values += ":" + std::to_string(i);
    if (isLargeObjectType(oracleTypeCode(column))) {
      if (k > 0) {
        lobs += ",";
        into += ",";
      }
      ++k;
      lobs += quoteIdentifier(column.getName());
      into += ":" + std::to_string(n + k);
    }
  }
  return "insert " + makeNoParallelHint(tableName) + " into " + quoteQualifiedName(tableName) +
         " (" + names + ") values (" + values + ") returning " + lobs + " into " + into;
}

// Builds a merge whose source is a single row of placeholders selected from dual. With the columns
// ID and NAME and the key ID of table T, the source is ":1 c1, :2 c2" under the alias T_, the
// condition compares ID with T_.c1, and an update sets NAME from T_.c2. An empty update or insert
// list leaves out its branch.
std::string Oci8WriteSqlStatement::buildMergeText(
    const std::vector<std::string>& updateColumns,
    const std::vector<std::string>& insertColumns) const {
  const std::vector<std::string>& columns = getColumnNames();
  if (columns.empty() || m_keyColumns.empty()) reportInternalError(kSource, 183);
  std::string owner;
  std::string table;
  splitQualifiedName(getTableName(), owner, table);
  const std::string alias = table + "_";
  const std::string target = quoteIdentifier(table);
  std::string text = "merge into " + quoteQualifiedName(getTableName()) + " using (select ";
  std::map<std::string, size_t> position;
  for (size_t p = 1; p <= columns.size(); ++p) {
    text += ":" + std::to_string(p) + " c" + std::to_string(p) + ", ";
    // Remembers under which number a column is supplied, so that keys, updates and inserts can
    // refer to the same placeholder instead of binding a value twice.
    position[columns[p - 1]] = p;
  }
  const auto sourceOf = [&](const std::string& column) {
    const auto found = position.find(column);
    // A key, update or insert column that is not among the supplied columns has no value to come
    // from.
    if (found == position.end()) reportInternalError(kSource, 197);
    return alias + ".c" + std::to_string(found->second);
  };
  // Drops the ", " after the last placeholder.
  text.resize(text.size() - 2);
  text += " from dual) " + alias + " on ( ";
  for (const std::string& key : m_keyColumns) {
    text += target + "." + quoteIdentifier(key) + " = " + sourceOf(key) + " and ";
  }
  // Removes "and " but keeps the blank before it, which then stands before the closing
  // parenthesis.
  text.resize(text.size() - 4);
  text += ")";
  if (!updateColumns.empty()) {
    text += " when matched then update set ";
    for (const std::string& column : updateColumns) {
      text += target + "." + quoteIdentifier(column) + " = " + sourceOf(column) + ", ";
    }
    text.resize(text.size() - 2);
  }
  if (!insertColumns.empty()) {
    std::string names = " when not matched then insert (";
    std::string values = " values (";
    for (const std::string& column : insertColumns) {
      names += quoteIdentifier(column) + ", ";
      values += sourceOf(column) + ", ";
    }
    names.resize(names.size() - 2);
    values.resize(values.size() - 2);
    text += names + ")" + values + ")";
  }
  return text;
}

void Oci8WriteSqlStatement::findKeyColumns(MessageWriterInterface& writer) {
  OracleTableOrganization organization(getConnection(), getTableName());
  std::vector<std::string> keys;
  organization.getPrimaryKeyColumns(keys, writer);
  setKeyColumns(keys);
}

// Merge does not exist up to server 8, and server 9 demands both of its branches, so an update
// without an insert, or the reverse, is refused there; from 10 on one branch is enough. The
// general column checks run as well, so several messages can be collected at once.
void Oci8WriteSqlStatement::validateUpdateInsertMapping(
    std::vector<std::string>& updateColumns, const std::vector<std::string>& insertColumns,
    std::vector<StatusMessage>& messages) {
  int32_t major = 0;
  int32_t minor = 0;
  getContext()->getServerMajorAndMinorVersionNumbers(&major, &minor);
  if (major <= 8 || (major == 9 && (updateColumns.empty() != insertColumns.empty()))) {
    messages.emplace_back(kMsgMergeNeedsNewerServer, 2);
  }
  WriteSqlStatement::validateUpsertColumns(updateColumns, insertColumns, messages);
}

void Oci8WriteSqlStatement::truncateTable(MessageWriterInterface& writer) {
  try {
    // Runs on a connection of its own, handed over to the statement. Oracle commits implicitly
    // around a truncate, and on this statement's session that would end the transaction in
    // progress.
    Oci8SimpleSqlStatement statement(getOracleConnection()->createConnection(), true);
    statement.setSqlText("truncate table " + quoteQualifiedName(getTableName()));
    statement.execute(writer);
  } catch (const AbstractExceptionWithStatus& failure) {
    // The Oracle failure is attached to a message naming the table, so the caller gets both.
    StatusMessage message(kMsgTableNotTruncated, getTableName(), 2);
    message.addAssociatedMessage(new StatusMessage(failure.getStatusMessage()));
    throw ExceptionWithStatus(message);
  }
}

void Oci8WriteSqlStatement::commit() { getContext()->transCommit(m_errorHandle); }

void Oci8WriteSqlStatement::rollback() { getContext()->transRollback(m_errorHandle); }

void Oci8WriteSqlStatement::checkSqlText(MessageWriterInterface&) {
  if (m_ptrStatementHandle == nullptr) allocateHandles();
  getContext()->stmtPrepare(m_ptrStatementHandle, getSqlText(), m_errorHandle, 1, 0);
  // Parse-only execution lets the server check the text without changing a row.
  getContext()->stmtExecute(m_ptrStatementHandle, m_errorHandle, 0, kModeParseOnly, 0, true);
}

// Decides how executeRows deals with failing rows. Table writes with a disposition other than 3
// keep the default mode, which continues behind each failing row. For merges and SQL texts the
// batch-errors mode is used, except on server 11 without abort-if-error: there rows are executed
// singly, or, if a commit mode is set, a message is written and the default mode stays.
void Oci8WriteSqlStatement::chooseExecutionMode(MessageWriterInterface& writer) {
  executionMode_ = 0;
  rowByRow_ = false;
  if (!getTableName().empty() && getTableDisposition() != 3) return;
  int32_t major = 0;
  int32_t minor = 0;
  getContext()->getServerMajorAndMinorVersionNumbers(&major, &minor);
  if (isAbortIfError() || major != 11) {
    executionMode_ = kModeBatchErrors;
  } else if (m_commitMode != 0) {
    writer.writeMessage(StatusMessage(kMsgCommitNeedsAbort, getTableNameForMessages(),
                                      getConnection()->getDatabaseName(), 2));
  } else {
    rowByRow_ = true;
  }
}

void Oci8WriteSqlStatement::beforeWriting(MessageWriterInterface& writer) {
  WriteSqlStatement::prepareTarget(writer);
}

// Brings the statement to the point where rows can be converted and executed. The order matters:
// the final text must stand before it is prepared, the bind fields must be known before the
// layout, and the row length before the buffers can be sized.
void Oci8WriteSqlStatement::prepareForWriting(MessageWriterInterface& writer) {
  if (getSqlText().empty()) reportInternalError(kSource, 262);
  const ColumnList& columns = getTargetColumns(writer);
  chooseExecutionMode(writer);
  if (m_ptrStatementHandle == nullptr) allocateHandles();
  if (!getTableName().empty() && columns.hasLOBColumn()) {
    // The merge cannot carry large-object values: refusing the target keeps them from being
    // lost without a word.
    if (getTableDisposition() == 3) {
      throw ExceptionWithStatus(StatusMessage(kMsgLobUpdateUnsupported, 2));
    }
    // Replaces the text before it is prepared; without the returning clause there would be no
    // locators through which to write the values.
    setSqlText(buildReturningInsertText(getTableName(), columns));
  }
  OciServiceContext* context = getContext();
  context->stmtPrepare(m_ptrStatementHandle, getSqlText(), m_errorHandle, 1, 0);
  if (getTableName().empty()) {
    // An SQL text comes from outside, so the server parses it now, before any record is converted.
    context->stmtExecute(m_ptrStatementHandle, m_errorHandle, 0, kModeParseOnly, 0, true);
  }
  createBindFieldInformation(columns, writer);
  const BindFieldList& fields = m_bindFieldInformation;
  if (fields.size() <= 1) reportInternalError(kSource, 279);
  computeBindPadding(kRowAlignment);

  // Where each value lies in a record of fixed length.
  const size_t n = fields.size() - 1;
  locateFixedLengthFields(fields, 0, fieldOffsets_, indicatorLengths_, valueLengths_, kSource,
                          "Oci8WriteSqlStatement::prepareForWriting_1");
  for (size_t i = 1; i <= n; ++i) {
    if (fields[i]->getBindTypeCode() == 114) reportInternalError(kSource, 296);
  }
  statuses_.assign(n, 0);

  const uint64_t limit = dbio_binding_buffer_size();
  int32_t rows = getBindingBufferRecordCount();
  // Fewer rows are taken if the full count would exceed the buffer limit, but at least one. With a
  // limit of 1000000 bytes and rows of 400 bytes, 32767 rows would need 13106800, so the count
  // becomes 2500. The product is formed in 64 bits, as it can exceed 32.
  if (static_cast<uint64_t>(rows) * static_cast<uint64_t>(rowLength_) > limit) {
    rows = static_cast<int32_t>(std::max<uint64_t>(limit / static_cast<uint64_t>(rowLength_), 1));
  }
  setBindingBufferRecordCount(rows);
  rows_.assign(static_cast<size_t>(rows) * static_cast<size_t>(rowLength_), 0);
  allocateBindingIndicatorBuffers(rows);
  // Needs the final row count, because each large-object column gets two locators per row.
  prepareLargeObjectColumns(n, static_cast<uint32_t>(rows));
  // One handle per field, followed by one for each returned locator.
  bindHandles_.assign(n + largeObjects_.size(), nullptr);
  // Forgetting the bound address makes the next executeRows bind again; the newly prepared
  // statement has no binds, and the buffers may have moved.
  lastBoundRows_ = nullptr;
  setCommitMode(m_commitMode, m_commitInterval, m_commitOption);
  setExecuted(true);
}

// Gives OCI the address of each field in the first row and the strides to the following ones. The
// addresses stay in force for later executions, so this runs again only when the rows lie
// elsewhere.
void Oci8WriteSqlStatement::bindRows(unsigned char* rows) {
  OciServiceContext* context = getContext();
  const BindFieldList& fields = m_bindFieldInformation;
  const size_t n = fields.size() - 1;
  // True only for SQL texts on servers 8 and 9 and on early 10 ones, whose version begins with
  // 10.0. or 10.1.0.0.
  const bool oldServer = [&] {
    if (!getTableName().empty()) return false;
    const std::string major = context->getServerMajorVersion();
    if (major == "8" || major == "9") return true;
    if (major != "10") return false;
    const std::string version = context->getServerVersion();
    return version.compare(3, 2, "0.") == 0 || version.compare(3, 5, "1.0.0") == 0;
  }();
  for (size_t i = 0; i < n; ++i) {
    auto* field = static_cast<OracleBindFieldInformation*>(fields[i + 1]);
    const int32_t type = field->getBindTypeCode();
    if (type == 114) reportInternalError(kSource, 326);
    const int32_t lob = largeObjectOfField_[i];
    if (lob >= 0) {
      // One locator per row: the inserted value is empty, written after the insert.
      context->bindByPos(m_ptrStatementHandle, &bindHandles_[i], m_errorHandle,
                         static_cast<uint32_t>(i + 1),
                         largeObjects_[static_cast<size_t>(lob)].inserted.data(),
                         static_cast<int32_t>(sizeof(void*)), static_cast<uint16_t>(type),
                         m_ptrColumnIndicators + i, nullptr, 0);
    } else {
      context->bindByPos(m_ptrStatementHandle, &bindHandles_[i], m_errorHandle,
                         static_cast<uint32_t>(i + 1), rows + valueOffsets_[i],
                         field->getBindDataLength(), static_cast<uint16_t>(type),
                         m_ptrColumnIndicators + i, nullptr, 0);
    }
    if (field->needsCharacterSetAttributes()) {
      auto form = static_cast<uint8_t>(field->getCharacterSetForm());
      auto id = static_cast<uint16_t>(field->getCharacterSetId());
      context->attrSet(bindHandles_[i], kHandleBind, &form, 1, oci::kAttrCharsetForm,
                       m_errorHandle);
      context->attrSet(bindHandles_[i], kHandleBind, &id, 2, oci::kAttrCharsetId, m_errorHandle);
    }
    // Inline values are one row length apart, locators one pointer. The indicators are stored row
    // by row as 2-byte numbers, so with 5 fields a column's next indicator is 10 bytes further on.
    context->bindArrayOfStruct(
        bindHandles_[i], m_errorHandle,
        lob >= 0 ? static_cast<uint32_t>(sizeof(void*)) : static_cast<uint32_t>(rowLength_),
        static_cast<uint32_t>(2 * n), 0);
    // For these servers the data size of long character binds is limited to 4000 bytes through the
    // bind handle.
    if (oldServer && (type == 9 || type == 96) && field->getBindDataLength() > 4000) {
      uint32_t maximum = 4000;
      context->attrSet(bindHandles_[i], kHandleBind, &maximum, 4, kAttrMaximumDataSize,
                       m_errorHandle);
    }
  }
  bindReturnedLocators(n);
  lastBoundRows_ = rows;
}

// Converts whole records until the input ends or the buffer is full, and reports how many bytes
// and rows were taken. With records of 100 bytes and 250 bytes of input, consumed is 200 and
// rowsBound 2; the caller has to offer the last 50 bytes again with what follows.
void Oci8WriteSqlStatement::prepareRows(const unsigned char* data, uint32_t length,
                                        uint32_t& consumed, void*& boundData,
                                        uint32_t& rowsBound, MessageWriterInterface& writer) {
  consumed = 0;
  rowsBound = 0;
  // Targets set from outside take precedence over the statement's own buffers; boundData tells the
  // caller which memory was filled and has to be passed to executeRows.
  unsigned char* const target = m_bindTarget != nullptr ? m_bindTarget : rows_.data();
  int16_t* const indicatorTarget =
      m_indicatorTarget != nullptr ? m_indicatorTarget : m_ptrColumnIndicators;
  boundData = target;
  const size_t n = m_bindFieldInformation.size() - 1;
  const auto rows = static_cast<uint32_t>(getBindingBufferRecordCount());
  while (consumed < length && rowsBound < rows) {
    const unsigned char* record = data + consumed;
    uint32_t recordLength = 0;
    // Stops at a record that is incomplete or has no valid length. A length of 0 would fill rows
    // without ever moving forward in the input.
    if (!getRecordDescriptor()->getRecordLength(record, &recordLength) || recordLength == 0 ||
        recordLength > length - consumed) {
      break;
    }
    // A true result means that at least one conversion returned a nonzero status; the row is kept
    // and its field statuses are passed on together with the original record.
    if (convertRecord(record, target + static_cast<size_t>(rowsBound) * rowLength_,
                      indicatorTarget + static_cast<size_t>(rowsBound) * n, rowsBound)) {
      convertRow(statuses_.data(), writer, record, recordLength, nullptr);
    }
    consumed += recordLength;
    ++rowsBound;
  }
}

// Converts one record into a bind row and its indicators. Returns true if a converter reported a
// nonzero status; the statuses are reset field by field and thus describe the latest record only.
bool Oci8WriteSqlStatement::convertRecord(const unsigned char* record, unsigned char* row,
                                          int16_t* indicators, uint32_t rowIndex) {
  const BindFieldList& fields = m_bindFieldInformation;
  const size_t n = fields.size() - 1;
  bool adjusted = false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char* target = row + valueOffsets_[i];
    const unsigned char* field = record + fieldOffsets_[i];
    statuses_[i] = 0;
    const int32_t lob = largeObjectOfField_.empty() ? -1 : largeObjectOfField_[i];
    // A field with an indicator is null when its first byte is 0. The indicator -1 makes Oracle
    // store null whatever the row bytes hold, so they are left as they are.
    if (indicatorLengths_[i] > 0 && field[0] == 0) {
      indicators[i] = -1;
      if (lob >= 0) largeObjects_[static_cast<size_t>(lob)].present[rowIndex] = false;
      continue;
    }
    indicators[i] = 0;
    const unsigned char* value = field + indicatorLengths_[i];
    if (lob >= 0) {
      LargeObjectColumn& column = largeObjects_[static_cast<size_t>(lob)];
      // The reference is copied, because it is needed only after the insert, when
      // writeLargeObjects runs.
      column.references[rowIndex].assign(reinterpret_cast<const char*>(value), valueLengths_[i]);
      column.present[rowIndex] = true;
      continue;
    }
    const auto bindLength = static_cast<uint32_t>(fields[i + 1]->getBindDataLength());
    ValueFormatConverter* converter = fields[i + 1]->getConverter();
    if (converter != nullptr) {
      uint32_t written = bindLength;
      statuses_[i] =
          static_cast<uint32_t>(converter->convert(value, valueLengths_[i], target, written));
      if (statuses_[i] != 0) adjusted = true;
    } else {
      // Without a converter the bytes are taken unchanged, and the shorter of the two lengths
      // keeps the copy inside both fields.
      std::memcpy(target, value, std::min(valueLengths_[i], bindLength));
    }
  }
  return adjusted;
}

std::string Oci8WriteSqlStatement::errorText(void* error) const {
  return getContext()->getEnvironment()->errorGet(error, oci::kHandleError, nullptr, 1);
}

// Names the table for a table write and otherwise the SQL text; the Oracle error is added by the
// caller.
StatusMessage Oci8WriteSqlStatement::rejectionHeader() const {
  if (!getTableName().empty()) return StatusMessage(kMsgRecordNotInserted, getTableName(), 2);
  return StatusMessage(kMsgSqlRecordNotInserted, getSqlText(), 2);
}

void Oci8WriteSqlStatement::reject(RejectedRecordReporter& reporter, uint32_t record,
                                   const std::string& text) {
  reporter.reportRejectedRecord(record, rejectionHeader(), StatusMessage(kMsgOracleError, text, 2));
  // Finishing the statement is what ends the execution loops under abort-if-error.
  if (isAbortIfError()) setFinished();
}

// Executes the rows from first up to, but not including, end and returns how many were loaded. The
// reporter is given the original records, so a row number reported to it can be traced back to its
// record.
uint64_t Oci8WriteSqlStatement::executeRows(void* boundData, uint32_t first, uint32_t end,
                                            const unsigned char* data, uint32_t length,
                                            MessageWriterInterface& writer) {
  auto* rows = static_cast<unsigned char*>(boundData);
  // Rebinding is needed only when another buffer is passed; new contents at the same address are
  // picked up by the existing binds.
  if (rows != lastBoundRows_) bindRows(rows);
  RejectedRecordReporter reporter(data, length, this, &writer);
  uint64_t inserted = 0;
  if (rowByRow_) {
    inserted = executeRowByRow(first, end, reporter);
  } else if (executionMode_ == kModeBatchErrors) {
    inserted = executeBatchErrors(first, end, reporter, writer);
  } else {
    inserted = executeDefault(first, end, reporter);
  }
  addRejected(reporter.getRejectedRecordCount(), reporter.getRejectedByteCount());
  return inserted;
}

// Executes the range and, after a failing row, goes on behind it. With rows 0 to 9 and a failure
// at row 3, the row count is 3: rows 0 to 2 are loaded, row 3 is rejected, and the next execution
// covers the 6 rows from 4 on.
uint64_t Oci8WriteSqlStatement::executeDefault(uint32_t first, uint32_t end,
                                               RejectedRecordReporter& reporter) {
  OciServiceContext* context = getContext();
  uint64_t result = 0;
  while (first < end && !isFinished()) {
    // The client executes `iterations` rows from the offset: the rows left, never more.
    const int32_t status =
        context->stmtExecute(m_ptrStatementHandle, m_errorHandle, end - first, 0, first, false);
    if (status == oci::kSuccess || status == oci::kSuccessWithInfo) {
      writeLargeObjects(first, end, reporter);
      addLoaded(end - first);
      result += end - first;
      break;
    }
    uint32_t done = 0;
    context->attrGet(m_ptrStatementHandle, oci::kHandleStatement, &done, oci::kAttrRowCount,
                     m_errorHandle);
    // A failure the client does not place on a row fails the statement as a whole.
    if (done >= end - first) OCIEnvironment::throwOciErrorText(errorText(m_errorHandle));
    writeLargeObjects(first, first + done, reporter);
    reject(reporter, first + done, errorText(m_errorHandle));
    addLoaded(done);
    result += done;
    first += done + 1;
  }
  return result;
}

// Executes the range once and lets Oracle collect the failing rows instead of stopping at the
// first one. Offsets are counted from the start of the buffer: for rows 10 to 19 with errors at 12
// and 15, entries 2 and 5 of failed are set and 8 rows count as loaded.
uint64_t Oci8WriteSqlStatement::executeBatchErrors(uint32_t first, uint32_t end,
                                                   RejectedRecordReporter& reporter,
                                                   MessageWriterInterface& writer) {
  if (isFinished()) return 0;
  OciServiceContext* context = getContext();
  const int32_t status = context->stmtExecute(m_ptrStatementHandle, m_errorHandle, end - first,
                                              kModeBatchErrors, first, false);
  if (status == oci::kSuccess || status == oci::kSuccessWithInfo) {
    writeLargeObjects(first, end, reporter);
    addLoaded(end - first);
    return end - first;
  }
  uint32_t errors = 0;
  context->attrGet(m_ptrStatementHandle, oci::kHandleStatement, &errors, kAttrRowErrorCount,
                   m_errorHandle);
  // The execution failed without naming any row, so no record can be rejected; the error is
  // written once for the whole statement and nothing counts as loaded.
  if (errors == 0) {
    StatusMessage header = rejectionHeader();
    header.addAssociatedMessage(new StatusMessage(kMsgOracleError, errorText(m_errorHandle), 2));
    writer.writeMessage(header);
    return 0;
  }
  OCIEnvironment* environment = context->getEnvironment();
  void* rowError = nullptr;
  // A separate error handle receives the single row errors, because m_errorHandle holds the whole
  // collection while it is being read.
  if (environment->handleAlloc(&rowError, oci::kHandleError) != oci::kSuccess) {
    environment->throwOciError(nullptr, oci::kHandleEnvironment);
  }
  std::vector<bool> failed(end - first, false);
  try {
    for (uint32_t i = 0; i < errors && !isFinished(); ++i) {
      context->paramGet(m_errorHandle, oci::kHandleError, &rowError, i, m_errorHandle);
      uint32_t offset = 0;
      context->attrGet(rowError, oci::kHandleError, &offset, kAttrRowErrorOffset, m_errorHandle);
      // An offset outside the executed range matches no record and would index past the end of
      // failed.
      if (offset < first || offset >= end) {
        OCIEnvironment::throwOciErrorText(errorText(rowError));
      }
      failed[offset - first] = true;
      reject(reporter, offset, errorText(rowError));
    }
  } catch (...) {
    // Rejecting a record or reading an error can throw; the handle is released before the
    // exception goes on.
    environment->handleFree(rowError, oci::kHandleError);
    throw;
  }
  environment->handleFree(rowError, oci::kHandleError);
  if (!largeObjects_.empty() && !isFinished()) {
    for (uint32_t r = first; r < end; ++r) {
      // A failed row was not inserted and so has no locator to write through.
      if (!failed[r - first]) writeLargeObjects(r, reporter);
    }
  }
  // Rows after an abort-if-error rejection were executed by the client all the same; the
  // statement is finished, and the end of writing rolls them back.
  const uint64_t loaded = static_cast<uint64_t>(end - first) - errors;
  addLoaded(loaded);
  return loaded;
}

// One execution per row: the row index serves as the offset, so a failure belongs to exactly that
// row and the loop simply moves on.
uint64_t Oci8WriteSqlStatement::executeRowByRow(uint32_t first, uint32_t end,
                                                RejectedRecordReporter& reporter) {
  OciServiceContext* context = getContext();
  uint64_t result = 0;
  for (uint32_t r = first; r < end && !isFinished(); ++r) {
    const int32_t status = context->stmtExecute(m_ptrStatementHandle, m_errorHandle, 1, 0, r,
                                                false);
    if (status == oci::kSuccess || status == oci::kSuccessWithInfo) {
      writeLargeObjects(r, reporter);
      addLoaded(1);
      ++result;
    } else {
      reject(reporter, r, errorText(m_errorHandle));
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Large objects: the insert takes an empty large object for each such value and returns the
// row's locator of it, into which the record's value is then written.

void Oci8WriteSqlStatement::prepareLargeObjectColumns(size_t n, uint32_t rows) {
  releaseLobBindResourcesIfOwned();
  freeLargeObjectValues();
  largeObjects_.clear();
  largeObjectOfField_.assign(n, -1);
  if (getLargeObjectColumns().empty()) return;
  prepareLargeObjectValues();
  OciServiceContext* context = getContext();
  // The vector gets its final size here, since bindReturnedLocators hands the addresses of its
  // elements to OCI; a later resize would leave the callbacks with dangling pointers.
  largeObjects_.resize(getLargeObjectColumns().size());
  for (size_t k = 0; k < largeObjects_.size(); ++k) {
    LargeObjectColumn& column = largeObjects_[k];
    // The column list counts fields from 1, the layout vectors from 0.
    column.field = static_cast<size_t>(getLargeObjectColumns()[k] - 1);
    column.index = k;
    largeObjectOfField_[column.field] = static_cast<int32_t>(k);
    column.inserted.assign(rows, nullptr);
    column.returned.assign(rows, nullptr);
    column.references.assign(rows, std::string());
    column.present.assign(rows, false);
    for (uint32_t r = 0; r < rows; ++r) {
      // Two locators per row: the first is bound as the empty value to insert, the second receives
      // the locator of the stored object.
      column.inserted[r] = context->allocateLobLocator(true);
      column.returned[r] = context->allocateLobLocator(false);
    }
    // The column's large object belongs to this statement's session.
    if (auto* target = dynamic_cast<OracleLOBObject*>(columnLargeObjects()[k])) {
      if (target->getConnection() == nullptr) target->setConnection(getConnection());
    }
  }
}

// Returns early if there is nothing to free, so the context is not needed then; clearing the list
// at the end makes a second call harmless.
void Oci8WriteSqlStatement::releaseLobBindResources() {
  if (largeObjects_.empty()) return;
  OciServiceContext* context = getContext();
  for (LargeObjectColumn& column : largeObjects_) {
    for (void* locator : column.inserted) {
      if (locator != nullptr) context->descriptorFree(locator, oci::kDescriptorLob);
    }
    for (void* locator : column.returned) {
      if (locator != nullptr) context->descriptorFree(locator, oci::kDescriptorLob);
    }
    column.inserted.clear();
    column.returned.clear();
  }
  largeObjects_.clear();
}

// Binds the placeholders of the returning clause, which follow the n column placeholders: with
// three columns the first large object is position 4. They have no fixed address; OCI asks the two
// callbacks for it during execution.
void Oci8WriteSqlStatement::bindReturnedLocators(size_t n) {
  OciServiceContext* context = getContext();
  const BindFieldList& fields = m_bindFieldInformation;
  for (LargeObjectColumn& column : largeObjects_) {
    auto* field = static_cast<OracleBindFieldInformation*>(fields[column.field + 1]);
    const int32_t type = field->getBindTypeCode();
    if (type != 112 && type != 113) reportInternalError(kSource, 560);
    void** bind = &bindHandles_[n + column.index];
    context->bindByPos(m_ptrStatementHandle, bind, m_errorHandle,
                       static_cast<uint32_t>(n + column.index + 1), nullptr, -1,
                       static_cast<uint16_t>(type), nullptr, nullptr, kModeDataAtExecution);
    if (field->needsCharacterSetAttributes()) {
      auto form = static_cast<uint8_t>(field->getCharacterSetForm());
      auto id = static_cast<uint16_t>(field->getCharacterSetId());
      context->attrSet(*bind, kHandleBind, &form, 1, oci::kAttrCharsetForm, m_errorHandle);
      context->attrSet(*bind, kHandleBind, &id, 2, oci::kAttrCharsetId, m_errorHandle);
    }
    // The column itself is passed as the context of both callbacks, which are static and have no
    // other way to reach its locators.
    context->bindDynamic(*bind, m_errorHandle, &column,
                         reinterpret_cast<void*>(&Oci8WriteSqlStatement::supplyNoData), &column,
                         reinterpret_cast<void*>(&Oci8WriteSqlStatement::takeLocator));
  }
}

// OCI also asks for input for a dynamic bind. The returning placeholders have none, so an empty
// single piece is supplied together with the column's own indicator.
int32_t Oci8WriteSqlStatement::supplyNoData(void* context, void*, uint32_t, uint32_t,
                                            void** buffer, uint32_t* length, uint8_t* piece,
                                            void** indicator) {
  auto* column = static_cast<LargeObjectColumn*>(context);
  *buffer = nullptr;
  *length = 0;
  *indicator = &column->indicator;
  *piece = kOnePiece;
  return kContinue;
}

// Tells OCI where to put the locator of a returned row: into the slot numbered by the iteration.
// writeLargeObjects later looks in the slot numbered by the row, so both numbers have to mean the
// same row.
int32_t Oci8WriteSqlStatement::takeLocator(void* context, void*, uint32_t iteration, uint32_t,
                                           void** buffer, uint32_t** length, uint8_t* piece,
                                           void** indicator, uint16_t** code) {
  auto* column = static_cast<LargeObjectColumn*>(context);
  if (iteration >= column->returned.size()) return kContinue;
  *buffer = column->returned[iteration];
  *length = &column->returnedLength;
  *piece = kOnePiece;
  *indicator = nullptr;
  *code = nullptr;
  return kContinue;
}

void Oci8WriteSqlStatement::writeLargeObjects(uint32_t first, uint32_t end,
                                              RejectedRecordReporter& reporter) {
  if (largeObjects_.empty()) return;
  for (uint32_t r = first; r < end; ++r) writeLargeObjects(r, reporter);
}

// Copies the values of one inserted row into its new large objects. It may run only after the
// row's successful insert, because the returned locators are filled by it.
void Oci8WriteSqlStatement::writeLargeObjects(uint32_t row, RejectedRecordReporter& reporter) {
  for (LargeObjectColumn& column : largeObjects_) {
    // A null field has no value to write; its indicator already made the column null.
    if (!column.present[row]) continue;
    LOBObject* value = fieldLargeObjects()[column.index];
    LOBObject* target = columnLargeObjects()[column.index];
    if (value == nullptr) reportInternalError(kSource, 610);
    value->setReference(column.references[row].data(),
                        static_cast<uint32_t>(column.references[row].size()));
    // The reference is the locator pointer itself, passed as its bytes, hence the address of the
    // slot and the size of a pointer.
    target->setReference(reinterpret_cast<const char*>(&column.returned[row]), sizeof(void*));
    // A failed copy does not end the loop: the remaining large objects of the row are still
    // written, and each failure is reported on its own.
    if (!target->copyFrom(value)) {
      // The row is in the table without its value: reported with its record, not counted.
      std::string text;
      int code = 0;
      target->getLastError(text, code);
      StatusMessage message = getTableName().empty()
                                  ? StatusMessage(kMsgInvalidThroughSql, getSqlText(), 1)
                                  : StatusMessage(kMsgInvalidIntoTable, getTableName(), 1);
      message.addAssociatedMessage(new StatusMessage(kMsgLargeObjectError, text, 1));
      reporter.reportRecordInError(row, message);
    }
  }
}
