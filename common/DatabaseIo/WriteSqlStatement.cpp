// Write statements: insert and update-or-insert texts, list validation, the bind-and-execute
// loop with its commit points, the end of writing, counts and value reports.
#include "common/DatabaseIo/WriteSqlStatement.h"

#include "common/Generic/Utilities/NotBuilt.h"

#include <algorithm>
#include <map>
#include <memory>

#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/DatabaseIo/DatabaseLOBObject.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/InternalRecordInformation.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/RejectedRecordReporter.h"
#include "common/DatabaseIo/TableOrganization.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringCaseAware.h"
#include "common/Generic/Utilities/TimeTraceReporter.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {

// Goes with a number to each reportInternalError call; the number tells the call sites of this
// source apart, so a new call needs one of its own.
const char kWriteSqlStatementSource[] = "HalvornEngine/implementation/DatabaseIo/WriteSqlStatement";
constexpr int kMsgFillerUsed = 2035;
constexpr int kMsgAdjustedIntoTable = 2038;
constexpr int kMsgTruncatedThroughSql = 2039;
constexpr int kMsgValueTruncatedIntoColumn = 2040;
constexpr int kMsgInvalidIntoTable = 2041;  // RECVALIV
constexpr int kMsgTruncatedIntoTable = 2045;  // OMVTW
constexpr int kMsgAdjustedThroughSql = 2048;
constexpr int kMsgInvalidThroughSql = 2049;  // SQLVALIV
constexpr int kMsgNegativeMadeUnsigned = 2067;
constexpr int kMsgRecordTooLong = 2520;  // RTLD
constexpr int kMsgUpdateOnlyKeys = 2688;
constexpr int kMsgNoKey = 2689;
constexpr int kMsgColumnNotMapped = 2690;
constexpr int kMsgKeyNotMapped = 2691;
constexpr int kMsgNoInsertOrUpdate = 2693;
constexpr int kMsgMappedTwice = 2697;
constexpr int kMsgLargeObjectError = 2721;  // LOBERROR
constexpr int kMsgTableCounts = 2751;       // TBLCOUNT
constexpr int kMsgSqlCounts = 2752;         // SQLCOUNT
constexpr int kInformational = 0;  // code-base severity types
constexpr int kError = 2;
constexpr int kMsgCommitIntervalInvalid = 2841;  // CMTINTIN
constexpr int kMsgBlocked = 3122;                // SQLNEXEC
// Used as the bind buffer size when records vary in length, because no rows-times-length product
// can be formed for them; 2097152 bytes are 2 MiB.
constexpr uint32_t kVariableStageBufferSize = 2097152;
constexpr uint8_t kEventBinding = 66;
constexpr uint8_t kEventExecuting = 111;

// Writes each byte as two hex digits, high half first: the bytes 0x0A 0xFF become X'0AFF'. A
// length of 0 gives X'' and never reads the pointer.
std::string hexValue(const unsigned char* bytes, size_t length) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "X'";
  for (size_t i = 0; i < length; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text + "'";
}

// Two names count as equal when neither sorts before the other, so the search follows the same
// case rule as the sorting and the map in validateUpsertColumns. It scans linearly because the
// mapped list is left in its given order.
bool contains(const std::vector<StringCaseAware>& list, const StringCaseAware& name) {
  for (const StringCaseAware& entry : list) {
    if (!(entry < name) && !(name < entry)) return true;
  }
  return false;
}

// Answers null when the statement has no execution environment, so callers must test the result
// before they start or end an event.
TimeTraceReporter* reporterOf(SqlStatement* statement) {
  HalvornEngineExecutionEnvironment* environment = statement->getExecutionEnvironment();
  return environment != nullptr ? environment->getTimeTraceReporter() : nullptr;
}

}  // namespace

WriteSqlStatement::WriteSqlStatement(int32_t tableDisposition)
    : m_tableDisposition(tableDisposition) {}

void WriteSqlStatement::setTableName(const std::string& tableName) {
  IOSqlStatement::setTableName(tableName);
  reportInternalError(kWriteSqlStatementSource, 191);
}

void WriteSqlStatement::setTableNameAndColumns(const std::string& tableName,
                                               const std::vector<std::string>& columnNames) {
  IOSqlStatement::setTableNameAndColumns(tableName, columnNames);
  IOSqlStatement::setSqlText(buildInsertText(tableName, columnNames));
}

void WriteSqlStatement::setTableNameAndColumnLists(const std::string& tableName,
                                                   const std::vector<std::string>& columnNames,
                                                   const std::vector<std::string>& updateColumns,
                                                   const std::vector<std::string>& insertColumns,
                                                   MessageWriterInterface& writer) {
  // The order of these steps matters: getTargetColumns describes the table from the name and
  // columns kept here, the check needs the key columns that findKeyColumns supplies, and the text
  // is built last, from lists that passed the check.
  IOSqlStatement::setTableNameAndColumns(tableName, columnNames);
  m_insertColumns = insertColumns;
  getTargetColumns(writer);
  findKeyColumns(writer);
  // A copy is used because the check rewrites its argument: key columns drop out and the rest
  // comes back sorted. With key ID and update list NAME, ID, CITY, m_updateColumns becomes CITY,
  // NAME.
  std::vector<std::string> update(updateColumns);
  checkUpsertColumns(update);
  m_updateColumns = update;
  IOSqlStatement::setSqlText(buildUpsertText(m_updateColumns, m_insertColumns));
}

// The findings are collected first and thrown together, so a user sees every problem of the lists
// in one run. When something is thrown, m_updateColumns and the SQL text are not yet set.
void WriteSqlStatement::checkUpsertColumns(std::vector<std::string>& updateColumns) {
  std::vector<StatusMessage> messages;
  validateUpsertColumns(updateColumns, m_insertColumns, messages);
  throwCollectedMessages(messages);
}

void WriteSqlStatement::validateUpsertColumns(std::vector<std::string>& updateColumns,
                                              const std::vector<std::string>& insertColumns,
                                              std::vector<StatusMessage>& messages) {
  // Each name is paired with the connection's case rule, so every comparison below treats upper
  // and lower case as the database does for its table names.
  const bool caseSensitive = getConnection()->isTableNameCaseSensitive();
  auto aware = [caseSensitive](const std::vector<std::string>& names) {
    std::vector<StringCaseAware> list;
    for (const std::string& name : names) list.emplace_back(name, caseSensitive);
    return list;
  };
  std::vector<StringCaseAware> keys = aware(m_keyColumns);
  const std::vector<StringCaseAware> mapped = aware(m_columnNames);
  std::vector<StringCaseAware> update = aware(updateColumns);

  if (update.empty() && insertColumns.empty()) messages.emplace_back(kMsgNoInsertOrUpdate, 2);
  if (keys.empty()) messages.emplace_back(kMsgNoKey, 2);
  std::map<StringCaseAware, int> occurrences;
  for (const StringCaseAware& name : mapped) {
    // The message comes with the second and each further occurrence, so a column mapped three
    // times is reported twice.
    if (++occurrences[name] >= 2) messages.emplace_back(kMsgMappedTwice, name.getValue(), 2);
  }
  if (!update.empty()) {
    // std::set_difference needs both ranges sorted by the same ordering. Sorting the keys here
    // also means that missing keys are reported in sorted order further down, but only when an
    // update list was given.
    std::sort(update.begin(), update.end());
    std::sort(keys.begin(), keys.end());
    std::vector<StringCaseAware> remaining;
    std::set_difference(update.begin(), update.end(), keys.begin(), keys.end(),
                        std::back_inserter(remaining));
    // The caller's list is replaced even when findings follow; an update list made up of key
    // columns alone comes back empty and gives message 2688.
    updateColumns.clear();
    for (const StringCaseAware& name : remaining) updateColumns.push_back(name.getValue());
    if (remaining.empty()) {
      messages.emplace_back(kMsgUpdateOnlyKeys, 2);
    } else {
      for (const StringCaseAware& name : remaining) {
        if (!contains(mapped, name)) {
          messages.emplace_back(kMsgColumnNotMapped, name.getValue(), 2);
        }
      }
    }
  }
  // Runs for pure insert lists as well: without a mapped value for each key column, existing rows
  // could not be identified.
  for (const StringCaseAware& key : keys) {
    if (!contains(mapped, key)) messages.emplace_back(kMsgKeyNotMapped, key.getValue(), 2);
  }
}

// The base has no way to find keys, so a writer that reaches setTableNameAndColumnLists without
// overriding this ends in an internal error before any list is checked.
void WriteSqlStatement::findKeyColumns(MessageWriterInterface&) {
  reportInternalError(kWriteSqlStatementSource, 827);
}

bool WriteSqlStatement::setAutoCommit(bool) { reportInternalError(kWriteSqlStatementSource, 1049); }

void WriteSqlStatement::commit() { reportInternalError(kWriteSqlStatementSource, 1087); }

void WriteSqlStatement::rollback() { reportInternalError(kWriteSqlStatementSource, 1102); }

// Gives a target without a table one column per field of the record layout: three fields yield :1,
// :2 and :3. The layout must therefore be filled before the target columns are first asked for.
void WriteSqlStatement::makePositionalColumns() {
  for (int32_t n = 1; n <= m_recordLayout.getNumberOfFields(); ++n) {
    m_targetColumns.addColumn(ColumnInformation(":" + std::to_string(n)));
  }
}

const ColumnList& WriteSqlStatement::getTargetColumns(MessageWriterInterface& writer) {
  // A filled list is returned as it is, so the table is described at most once per statement.
  // Later changes to the table name or column names do not refresh it.
  if (m_targetColumns.isEmpty()) {
    if (m_tableName.empty()) {
      makePositionalColumns();
    } else {
      std::unique_ptr<ReadSqlStatement> reading(
          getConnection()->createStatementToRead(false, describesOnFurtherConnection()));
      if (m_columnNames.empty()) {
        reading->setTableName(m_tableName);
      } else {
        reading->setTableNameAndColumns(m_tableName, m_columnNames);
      }
      const ColumnList& described = reading->describeColumns(writer);
      // The columns are taken over while the reading statement still exists, because described is
      // only a reference obtained from it. Column numbers start at 1.
      for (int32_t n = 1; n <= described.getColumnCount(); ++n) {
        m_targetColumns.addColumn(described.getColumnInformation(n));
      }
      // Done for a table only; positional columns were themselves made from the layout and have
      // nothing to add to it.
      m_recordLayout.completeWithColumnList(m_targetColumns);
    }
  }
  // Catches both an SQL target whose layout has no fields and a table whose description came back
  // without columns.
  if (m_targetColumns.isEmpty()) reportInternalError(kWriteSqlStatementSource, 354);
  return m_targetColumns;
}

void WriteSqlStatement::describeTargetColumns(ColumnList& columns,
                                              MessageWriterInterface& writer) {
  if (m_tableName.empty()) reportInternalError(kWriteSqlStatementSource, 369);
  std::unique_ptr<ReadSqlStatement> reading(
      getConnection()->createStatementToRead(false, describesOnFurtherConnection()));
  // Unlike getTargetColumns, this asks for the whole table whatever m_columnNames holds, and it
  // neither reads nor fills m_targetColumns. Each call describes the table again.
  reading->setTableName(m_tableName);
  const ColumnList& described = reading->describeColumns(writer);
  if (described.isEmpty()) reportInternalError(kWriteSqlStatementSource, 374);
  for (int32_t n = 1; n <= described.getColumnCount(); ++n) {
    columns.addColumn(described.getColumnInformation(n));
  }
}

bool WriteSqlStatement::initialiseBindFieldInformation(const FieldInformation& field,
                                                       const ColumnInformation& column,
                                                       BindFieldInformation& bindField) {
  if (m_recordDescriptor == nullptr) reportInternalError(kWriteSqlStatementSource, 560);
  bindField.setUpForWriteFromRecord(field, *m_recordDescriptor, column, false);
  // False tells the caller that the set-up left the field without a bind format. The record
  // descriptor must have been set before this call.
  return bindField.getBindFormat() != nullptr;
}

void WriteSqlStatement::checkSqlText(MessageWriterInterface&) {
  notbuilt_stop("not built: the parse-only check of SQL texts");
}

void WriteSqlStatement::prepareTarget(MessageWriterInterface& writer) {
  if (m_tableDisposition == 2) truncateTable(writer);
}

uint32_t WriteSqlStatement::getBufferSizes(uint32_t& bufferBytes, uint32_t& recordAreaBytes,
                                           uint32_t& recordLength, uint32_t&, uint32_t&) {
  if (m_recordDescriptor == nullptr) reportInternalError(kWriteSqlStatementSource, 420);
  const uint64_t minimum = m_recordDescriptor->getMinimumLength();
  recordLength = static_cast<uint32_t>(minimum);
  // Equal minimum and maximum lengths mean fixed-length records. With 100 bytes and 2000 rows per
  // buffer, bufferBytes becomes 200000 and recordAreaBytes 1000; a row count of 0 is taken as 1.
  if (minimum == m_recordDescriptor->getMaximumLength()) {
    const uint64_t rows = m_rowsPerBindingBuffer > 0 ? m_rowsPerBindingBuffer : 1;
    // The products are formed in 64 bits and capped at UINT32_MAX, since a 32-bit product could
    // wrap round to a buffer far too small.
    const uint64_t bytes = minimum * rows;
    bufferBytes = bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
  } else {
    bufferBytes = kVariableStageBufferSize;
  }
  recordAreaBytes = static_cast<uint32_t>(minimum * 10 > UINT32_MAX ? UINT32_MAX : minimum * 10);
  return recordAreaBytes;
}

// Each pass binds one block, executes it and then moves on by the bytes taken. The loop ends when
// the data is used up or the statement is finished, be it by a failure, a cancel or a record that
// cannot be bound.
uint64_t WriteSqlStatement::writeRecords(const unsigned char* data, uint32_t length,
                                         MessageWriterInterface& writer) {
  uint64_t total = 0;
  TimeTraceReporter* reporter = reporterOf(this);
  while (length > 0 && !isFinished()) {
    uint32_t consumed = 0;
    void* boundData = nullptr;
    uint32_t rowsBound = 0;
    int32_t index = -1;
    // The index stays -1 unless the reporter sets it, and an event is ended only when its index is
    // 0 or more, so no end is reported without a start.
    if (reporter != nullptr) reporter->startEvent(kEventBinding, index);
    bindRecords(data, length, consumed, boundData, rowsBound, writer);
    if (reporter != nullptr && index >= 0) reporter->endEvent(index, rowsBound);
    // A block may take bytes and still bind no row; execution is then skipped, but the input moves
    // on all the same.
    if (rowsBound > 0) {
      index = -1;
      if (reporter != nullptr) reporter->startEvent(kEventExecuting, index);
      // data and length still describe the start of this block, since they advance only after
      // execution. The row numbers given to executeRows therefore count from this position.
      total += executeBoundRows(boundData, rowsBound, data, length, writer);
      if (reporter != nullptr && index >= 0) reporter->endEvent(index, rowsBound);
    }
    // A count above length must stop here too: length is unsigned, and subtracting more than it
    // holds would wrap to a huge value and read past the data.
    if (consumed == 0 || consumed > length) {
      // Nothing taken: the next record fits no bind buffer, and trying again would never end.
      const std::string target = m_tableName.empty() ? m_sqlText : m_tableName;
      writer.writeMessage(
          StatusMessage(kMsgRecordTooLong, getConnection()->getDatabaseName(), target, 2));
      setFinished();
      break;
    }
    length -= consumed;
    data += consumed;
  }
  return total;
}

uint64_t WriteSqlStatement::executeBoundRows(void* boundData, uint32_t rows,
                                             const unsigned char* data, uint32_t length,
                                             MessageWriterInterface& writer) {
  // Set before the first execution, so reportWriteCounts also writes its message when this very
  // block fails.
  m_written = true;
  uint32_t done = 0;
  uint64_t sum = 0;
  try {
    while (done < rows && !isFinished()) {
      uint32_t chunk = rows - done;
      // Rows are counted before they run. If the execution then throws, m_rowsSinceLastCommit is
      // already above 0, which is what makes endWriting roll back.
      const bool due = countRowsForCommit(chunk);
      sum += executeRows(boundData, done, done + chunk, data, length, writer);
      done += chunk;
      // A statement finished during executeRows is not committed here; the counted rows stay
      // pending, and endWriting decides about them.
      if (due && !isFinished()) commitPendingRows();
    }
  } catch (const ExceptionWithStatus& exception) {
    setFinished();
    writer.writeMessage(exception.getStatusMessage());
    return 0;
  }
  return sum;
}

bool WriteSqlStatement::countRowsForCommit(uint32_t& chunk) {
  // With autocommit on nothing is counted, so m_rowsSinceLastCommit stays 0 and neither
  // commitPendingRows nor endWriting has anything to commit or roll back.
  if (m_autoCommit || chunk == 0) return false;
  switch (m_commitMode) {
    case 0:
      m_rowsSinceLastCommit += chunk;
      return true;
    case 1:
      m_rowsSinceLastCommit += chunk;
      return false;
    case 2:
      if (m_commitInterval == 0) reportInternalError(kWriteSqlStatementSource, 1020);
      // Cuts the chunk so that the count lands exactly on the interval. With interval 1000, 800
      // rows pending and 500 bound, the first chunk is 200 rows and commits; the remaining 300
      // form the next chunk and stay pending. The count never exceeds the interval, so the
      // subtraction cannot go below 0.
      if (m_rowsSinceLastCommit + chunk > m_commitInterval) {
        chunk = static_cast<uint32_t>(m_commitInterval - m_rowsSinceLastCommit);
      }
      m_rowsSinceLastCommit += chunk;
      return m_rowsSinceLastCommit == m_commitInterval;
    default:
      reportInternalError(kWriteSqlStatementSource, 1028);
  }
}

void WriteSqlStatement::commitPendingRows() {
  if (m_rowsSinceLastCommit == 0) return;
  // The commit comes first: if it throws, the pending count and the committed counts keep their
  // old values, and endWriting can still return to the last real commit point.
  commit();
  m_rowsSinceLastCommit = 0;
  m_committedLoadedRows = m_loadedRows;
  m_committedRejectedRows = m_rejectedRows;
  m_committedRejectedBytes = m_rejectedBytes;
}

void WriteSqlStatement::setCommitMode(int32_t mode, uint64_t interval, int32_t commitOption) {
  switch (mode) {
    case 0:
      // m_autoCommit takes what setAutoCommit answers, not what was asked for, so the counting of
      // rows follows the connection's actual state.
      m_autoCommit = setAutoCommit(commitOption != 1);
      break;
    case 1:
      m_autoCommit = setAutoCommit(false);
      break;
    case 2:
      // An interval of 0 would never be reached: no commit point could ever come.
      if (interval == 0) throw ExceptionWithStatus(StatusMessage(kMsgCommitIntervalInvalid, 2));
      m_autoCommit = setAutoCommit(false);
      break;
    default:
      reportInternalError(kWriteSqlStatementSource, 973);
  }
  // Stored only once the switch has succeeded; a rejected mode or interval leaves the earlier
  // settings in place.
  m_commitMode = mode;
  m_commitInterval = interval;
  m_commitOption = commitOption;
}

void WriteSqlStatement::endWriting(MessageWriterInterface& writer) {
  // Must come first: work still running may change the row counts and may finish the statement,
  // and both decide what happens below.
  waitForPendingWrites();
  // A count of 0 means that everything is committed already or that autocommit is on; the row
  // counts then stand as they are. Exceptions from commit or rollback are not caught here, and
  // afterWriting is then not reached.
  if (m_rowsSinceLastCommit != 0) {
    if (!isFinished()) {
      commit();
      m_rowsSinceLastCommit = 0;
      m_committedLoadedRows = m_loadedRows;
      m_committedRejectedRows = m_rejectedRows;
      m_committedRejectedBytes = m_rejectedBytes;
    } else if (m_autoCommit) {
      // Never reached: rows are counted for a commit only with autocommit off.
      m_committedLoadedRows = m_loadedRows;
      m_committedRejectedRows = m_rejectedRows;
      m_committedRejectedBytes = m_rejectedBytes;
    } else {
      rollback();
      m_rowsSinceLastCommit = 0;
      // The counts return to the last commit point, so the final message does not claim rows that
      // were rolled back. If 1000 rows were committed and 300 more loaded before the failure, 1000
      // are reported.
      m_loadedRows = m_committedLoadedRows;
      m_rejectedRows = m_committedRejectedRows;
      m_rejectedBytes = m_committedRejectedBytes;
    }
  }
  afterWriting(writer);
}

void WriteSqlStatement::reportWriteCounts(MessageWriterInterface& writer) {
  if (!m_written) return;
  // The first figure is the sum of both counts: 95 loaded and 5 rejected rows are reported as 100,
  // 95 and 5. The counts are right only after endWriting has settled them.
  const std::string committed = std::to_string(m_loadedRows + m_rejectedRows);
  const std::string loaded = std::to_string(m_loadedRows);
  const std::string rejected = std::to_string(m_rejectedRows);
  // Rows the DBMS refused make the counts an error, which ends the run with status 1 (the
  // refusals themselves are warnings); the counts of a clean load are information.
  const int severity = m_rejectedRows == 0 ? kInformational : kError;
  if (!m_tableName.empty()) {
    writer.writeMessage(StatusMessage(kMsgTableCounts, committed,
                                      getConnection()->getDatabaseName(), m_tableName, loaded,
                                      rejected, severity));
  } else {
    writer.writeMessage(
        StatusMessage(kMsgSqlCounts, committed, loaded, rejected, m_sqlText, severity));
  }
}

// Builds one main message for the record and hangs one associated message on it per affected
// field. For a table, results 0, 259 and 65282 give main message 2038 with 2067 and 2035 attached.
void WriteSqlStatement::convertRow(const uint32_t* results, MessageWriterInterface& writer,
                                   const unsigned char* record, uint32_t recordLength,
                                   const NewFieldValue*) {
  WorkBuffer scratch(nullptr, 0, UINT32_MAX);
  const unsigned char* view = nullptr;
  uint32_t viewLength = 0;
  std::vector<uint32_t> starts;
  extractRecordForMessage(record, recordLength, scratch, view, viewLength, &starts);
  // Slot 0 of m_bindFieldInformation is passed over: results[i] belongs to bind field i + 1.
  const size_t fields = m_bindFieldInformation.size() - 1;
  bool adjusted = false;
  bool invalid = false;
  for (size_t i = 0; i < fields; ++i) {
    if (results[i] >= 257 && results[i] <= 259) adjusted = true;
    if (results[i] == 65282) invalid = true;
  }
  // Callers must come here only with at least one of the handled results; a record without any is
  // an internal error, not an empty report.
  if (!adjusted && !invalid) reportInternalError(kWriteSqlStatementSource, 501);
  const bool table = !m_tableName.empty();
  int number = 0;
  if (adjusted && invalid) {
    number = table ? kMsgAdjustedIntoTable : kMsgAdjustedThroughSql;
  } else if (adjusted) {
    number = table ? kMsgTruncatedIntoTable : kMsgTruncatedThroughSql;
  } else {
    number = table ? kMsgInvalidIntoTable : kMsgInvalidThroughSql;
  }
  StatusMessage main(number, table ? m_tableName : m_sqlText, 2);
  for (size_t i = 0; i < fields; ++i) {
    const BindFieldInformation* bindField = m_bindFieldInformation[i + 1];
    const int32_t n = bindField->getColumnNumber();
    // The column number is used as an index into the record layout, so a bind field that matches
    // no layout field is left out of the report.
    if (n < 1 || n > m_recordLayout.getNumberOfFields()) continue;
    const FieldInformation& field = m_recordLayout.getField(n);
    // The starts count from 1, while the view is indexed from 0. With starts 1 and 5 and a view of
    // 12 bytes, field 1 covers bytes 0 to 3 and field 2, the last, runs from byte 4 to the end of
    // the view.
    const size_t begin = n - 1 < static_cast<int32_t>(starts.size()) ? starts[n - 1] - 1 : 0;
    const size_t end = n < static_cast<int32_t>(starts.size()) ? starts[n] - 1 : viewLength;
    const std::string value =
        begin <= end && end <= viewLength ? hexValue(view + begin, end - begin) : "X''";
    switch (results[i]) {
      case 259:
        main.addAssociatedMessage(new StatusMessage(kMsgNegativeMadeUnsigned, value,
                                                    field.getColumnName(),
                                                    bindField->getColumnName(), 2));
        break;
      case 65282:
        main.addAssociatedMessage(new StatusMessage(kMsgFillerUsed, value, field.getColumnName(),
                                                    field.getFieldName(), 2));
        break;
      case 257:
      case 258:
        main.addAssociatedMessage(new StatusMessage(kMsgValueTruncatedIntoColumn, value,
                                                    field.getColumnName(),
                                                    bindField->getColumnName(), 2));
        break;
      default:
        break;
    }
  }
  main.setRecordInformation(new CopiedRecordInformation(view, viewLength, nullptr));
  writer.writeMessage(main);
}

void WriteSqlStatement::prepareLargeObjectValues() {
  // A second call without freeLargeObjectValues in between would append another set of copies and
  // shift the pairing of the two lists.
  if (m_largeObjectsPrepared) reportInternalError(kWriteSqlStatementSource, 1330);
  for (int32_t column : m_largeObjectColumns) {
    LOBObject* fieldInfo = m_recordLayout.getField(column).getLobInfo();
    // A null entry is stored when the field has no large object information, so entry i of both
    // lists always belongs to the same column. Users of the field list must expect nulls.
    m_fieldLargeObjects.push_back(fieldInfo != nullptr ? fieldInfo->clone() : nullptr);
    DatabaseLOBObject* columnInfo = m_bindFieldInformation[column]->getDatabaseLargeObject();
    if (columnInfo == nullptr) reportInternalError(kWriteSqlStatementSource, 1348);
    m_columnLargeObjects.push_back(columnInfo->clone());
  }
  m_largeObjectsPrepared = true;
}

void WriteSqlStatement::freeLargeObjectValues() {
  // The copies are deleted only here, as the destructor is defaulted; this must run before the
  // statement goes away. The prepared flag is not consulted, so calling it twice, or after a
  // half-finished preparation, does no harm.
  for (LOBObject* object : m_fieldLargeObjects) delete object;
  for (LOBObject* object : m_columnLargeObjects) delete object;
  m_fieldLargeObjects.clear();
  m_columnLargeObjects.clear();
  m_largeObjectsPrepared = false;
}

bool WriteSqlStatement::checkLargeObjectColumns(MessageWriterInterface&) {
  // Looks at the list already held and does not describe the table itself, so getTargetColumns has
  // to run first.
  const bool any = m_targetColumns.hasLOBColumn();
  if (any) m_bulkLoad = 0;
  return any;
}

void WriteSqlStatement::reportBlockedOperation(MessageWriterInterface& writer) {
  StatusMessage message(kMsgBlocked, m_tableName.empty() ? m_sqlText : m_tableName, 2);
  message.setSeverity(1);
  writer.writeMessage(message);
}

bool WriteSqlStatement::addBulkLoadCheckResult(int32_t kind, StatusMessage& message,
                                               TableOrganization* organization,
                                               int32_t numberForKind1, int32_t numberForKind0) {
  switch (kind) {
    case 2:
      return true;
    case 1:
      message.addAssociatedMessage(new StatusMessage(numberForKind1, 2));
      return false;
    case 0:
      message.addAssociatedMessage(new StatusMessage(numberForKind0, 2));
      // The organization's last failure is attached as a copy, after the general reason, so the
      // message keeps its own instance.
      if (organization != nullptr && organization->getLastFailure() != nullptr) {
        message.addAssociatedMessage(new StatusMessage(*organization->getLastFailure()));
      }
      return false;
    default:
      reportInternalError(kWriteSqlStatementSource, 914);
  }
}

void WriteSqlStatement::reportLargeObjectFailure(RejectedRecordReporter& reporter,
                                                 uint32_t record, LOBObject* largeObject) {
  std::string text;
  int code = 0;
  // Without a large object the cause message is still written, with an empty text, so the record
  // is reported either way.
  if (largeObject != nullptr) largeObject->getLastError(text, code);
  const StatusMessage cause(kMsgLargeObjectError, text, 2);
  const StatusMessage main = m_tableName.empty()
                                 ? StatusMessage(kMsgInvalidThroughSql, m_sqlText, 2)
                                 : StatusMessage(kMsgInvalidIntoTable, m_tableName, 2);
  reporter.reportRejectedRecord(record, main, cause);
}

void WriteSqlStatement::locateFixedLengthFields(const std::vector<BindFieldInformation*>& fields,
                                                size_t first, std::vector<uint32_t>& offsets,
                                                std::vector<uint32_t>& indicatorLengths,
                                                std::vector<uint32_t>& valueLengths,
                                                const char* source, const char* where) const {
  // Entry 0 of fields is not used, so the lists get one place per bind field plus the leading
  // ones. With first = 1 and two bind fields they hold three entries, and index 0 stays 0.
  const size_t n = fields.empty() ? 0 : fields.size() - 1;
  offsets.assign(n + first, 0);
  indicatorLengths.assign(n + first, 0);
  valueLengths.assign(n + first, 0);
  const RecordLayout& layout = getRecordLayout();
  for (size_t i = 1; i <= n; ++i) {
    const int32_t number = fields[i]->getColumnNumber();
    const FieldInformation& field = layout.getField(number);
    // Offsets taken from the layout hold for every record only when the lengths do not vary, so a
    // varying field stops the set-up here.
    if (!field.getValueFormat()->isFixedLength()) {
      throwRuntimeExceptionWithStatus("field.getValueFormat()->isFixedLength()", source, where);
    }
    const size_t k = i - 1 + first;
    indicatorLengths[k] = field.getNullIndicatorFormat() != nullptr
                              ? (field.getNullIndicatorFormat()->getBitLength() + 7) / 8
                              : 0;
    offsets[k] = static_cast<uint32_t>(layout.getFieldOffset(number));
    // Bit lengths are rounded up to whole bytes: 12 bits take 2 bytes, 16 bits also 2.
    valueLengths[k] = (field.getValueFormat()->getBitLength() + 7) / 8;
  }
}
