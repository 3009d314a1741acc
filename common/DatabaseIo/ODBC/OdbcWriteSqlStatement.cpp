// Array inserts into ODBC tables, with the rejected rows found one at a time.
#include "common/DatabaseIo/ODBC/OdbcWriteSqlStatement.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/ODBC/CLIConnectionWithExceptions.h"
#include "common/DatabaseIo/ODBC/CLIStatementWithExceptions.h"
#include "common/DatabaseIo/ODBC/OdbcBindFieldInformation.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseConnection.h"
#include "common/DatabaseIo/RejectedRecordReporter.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/Generic/System/LOBObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"

namespace {
// Loads records into a table through a parameterised insert that takes many rows per execution.
// doExecute prepares the statement, settles the row count and lays out one block of memory for the
// parameter rows; bindRecords then fills the rows from records, and executeRows sends a range of
// them. If an array fails, its rows are sent again singly so that the bad ones can be reported.
// Large objects force one row at a time, and their values are sent while the driver waits. Row
// length, data offsets and bound addresses belong together and must change together.
const char kOdbcWriteSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/ODBC/OdbcWriteSqlStatement";
constexpr int kMsgTruncateNotSupported = 2094;  // TRNCNTSP
constexpr int kMsgRecordNotInserted = 2046;     // RECNOTIN
constexpr int kMsgSqlRecordNotInserted = 2042;  // SQLNOTIN
constexpr int kMsgLobCommitInterval = 2886;     // CMTIGLOB
constexpr int64_t kDataAtExecution = -2;        // SQL_DATA_AT_EXEC: the value follows at execution
constexpr uint32_t kNeedsData = 3;              // an execution that waits for such values
constexpr int kMsgLargeObjectError = 2721;      // LOBERROR

void writeIndicator(unsigned char* at, int32_t width, int64_t value) {
  // The value is narrowed first and then copied, so the right bytes arrive in either byte order,
  // and small negative markers such as -1 and -2 keep their meaning in 2, 4 or 8 bytes.
  switch (width) {
    case 8:
      std::memcpy(at, &value, 8);
      break;
    case 4: {
      const auto narrow = static_cast<int32_t>(value);
      std::memcpy(at, &narrow, 4);
      break;
    }
    case 2: {
      const auto narrow = static_cast<int16_t>(value);
      std::memcpy(at, &narrow, 2);
      break;
    }
    default:
      reportInternalError(kOdbcWriteSqlStatementSource, 712);
  }
}
}  // namespace

OdbcWriteSqlStatement::OdbcWriteSqlStatement(DatabaseConnection* connection,
                                             int32_t tableDisposition)
    : WriteSqlStatement(tableDisposition) {
  if (connection == nullptr) reportInternalError(kOdbcWriteSqlStatementSource, 91);
  // The statement takes over the connection and deletes it with itself.
  setConnection(connection, true);
  supportsRowStatus_ = getOdbcConnection()->supportsRowStatus();
}

std::string OdbcWriteSqlStatement::buildInsertText(const std::string& tableName,
                                                   const std::vector<std::string>& columnNames) {
  if (columnNames.empty()) {
    throwRuntimeExceptionWithStatus("columnNames.size() > 0", kOdbcWriteSqlStatementSource,
                                    "WriteSqlStatement::createInsertSqlStatement");
  }
  std::string text = "insert  into " + quoteQualifiedName(tableName) + " (";
  std::string markers;
  // Each column gets one marker in the same position, so parameter i of bindParameters is the i-th
  // name. Quoting aside, table T with columns A and B gives "insert  into T (A, B) values (?, ?)".
  for (size_t i = 0; i < columnNames.size(); ++i) {
    if (i > 0) {
      text += ", ";
      markers += ", ";
    }
    text += quoteIdentifier(columnNames[i]);
    markers += "?";
  }
  return text + ") values (" + markers + ")";
}

std::string OdbcWriteSqlStatement::buildUpsertText(const std::vector<std::string>&,
                                                   const std::vector<std::string>&) {
  // Updating existing rows is not offered for ODBC tables, so asking for such a text is an
  // internal error.
  reportInternalError(kOdbcWriteSqlStatementSource, 118);
}

void OdbcWriteSqlStatement::doExecute(MessageWriterInterface& writer) {
  if (getSqlText().empty()) reportInternalError(kOdbcWriteSqlStatementSource, 123);
  OdbcDatabaseConnection* connection = getOdbcConnection();
  const DbmsId id = connection->getDbmsId();
  // Checked before a statement is created, so a refused truncation leaves nothing half set up.
  if (getTableDisposition() == 2 && !connection->supportsTruncate()) {
    throw ExceptionWithStatus(StatusMessage(kMsgTruncateNotSupported, "Microsoft Excel", 2));
  }
  setStatement(createCliStatement());
  getStatement()->prepare(getPreparedSqlText(), true);
  const ColumnList& columns = getTargetColumns(writer);
  hasLobColumns_ = columns.hasLOBColumn();

  int64_t rows = getStatement()->negotiateParameterRows(getBindingBufferRecordCount());
  if (hasLobColumns_) rows = 1;  // large objects are sent at execution, one row at a time
  // The count must be set before the bind buffers are prepared, because their memory is sized by
  // it.
  setBindingBufferRecordCount(static_cast<int32_t>(rows));
  createBindFieldInformation(columns, writer);

  prepareBindBuffers();
  allocateLobCells();

  // Where each value lies in a record of fixed length.
  const BindFieldList& fields = m_bindFieldInformation;
  locateFixedLengthFields(fields, 1, fieldOffsets_, indicatorLengths_, valueLengths_,
                          kOdbcWriteSqlStatementSource, "OdbcWriteSqlStatement::doExecute_1");
  // Statuses count from 0 and fields from 1, so field i has its status at i - 1.
  statuses_.assign(fields.size() - 1, 0);

  int32_t mode = m_commitMode;
  uint64_t interval = m_commitInterval;
  // With large objects the requested commit settings give way to mode 2 with interval 1. The
  // message is written only if a mode other than 0 had been asked for.
  if (hasLobColumns_) {
    if (mode != 0) {
      writer.writeMessage(StatusMessage(kMsgLobCommitInterval, connection->getDatabaseName(),
                                        getTableName(), 2));
    }
    mode = 2;
    interval = 1;
  }
  // This comes last and so wins over the large-object mode, though an interval of 1 set above
  // remains.
  if (id == kDbmsNetezza || id == kDbmsVertica) mode = 1;
  setCommitMode(mode, interval, m_commitOption);
  setExecuted(true);
}

void OdbcWriteSqlStatement::prepareBindBuffers() {
  if (m_bindFieldInformation.size() <= 1) reportInternalError(kOdbcWriteSqlStatementSource, 140);
  // Needed first: prepareParameterArrays uses the row length both for the size limit and for the
  // memory.
  recordLength_ = getBindingBufferRecordLength();
  // The rows are lowered to the binding-buffer size before the driver hears of the array.
  prepareParameterArrays();
  const bool rowWise =
      getStatement()->setParameterArray(recordLength_, getBindingBufferRecordCount());
  setRowWiseBinding(true);
  // A driver that refuses the row-wise array gets one row per execution. The memory already taken
  // for more rows is simply not used.
  if (!rowWise) setBindingBufferRecordCount(1);
  // With an offset the driver shifts the addresses bound once for row 0; otherwise selectRow has
  // to bind every parameter again for each row.
  useBindOffset_ = rowWise && getOdbcConnection()->supportsParameterArrays();
  // The driver keeps the raw addresses given here, so parameters_ must have its final size by now
  // and must not be resized while they are in use.
  bindParameters(0);
}

void OdbcWriteSqlStatement::prepareParameterArrays() {
  // The parameter rows: per column its SQLLEN slot, then its data filled to 8 bytes.
  const BindFieldList& fields = m_bindFieldInformation;
  if (fields.size() <= 1) reportInternalError(kOdbcWriteSqlStatementSource, 141);
  const int32_t width = getOdbcConnection()->getBindLengthSize();
  dataOffsets_.assign(fields.size(), 0);
  uint32_t offset = 0;
  for (size_t i = 1; i < fields.size(); ++i) {
    if (fields[i]->getBindFormat() == nullptr) {
      reportInternalError(kOdbcWriteSqlStatementSource, 148);
    }
    const auto length = static_cast<uint32_t>(fields[i]->getBindDataLength());
    // With a width of 8 and lengths 4 and 10, field 1 has its slot at 0 and data at 8, and field 2
    // its slot at 16 and data at 24, with the row ending at 40. This must agree with
    // getBindingBufferRecordLength, which gives the distance between rows.
    dataOffsets_[i] = offset + static_cast<uint32_t>(width);
    offset += static_cast<uint32_t>(width) + length + ((0u - length) & 7u);
  }
  const uint64_t limit = dbio_binding_buffer_size();
  // The block is held to the binding-buffer size, but at least one row is kept even if it is
  // longer than that. With rows of 40 bytes and a limit of 65536, 32767 rows become 1638.
  if (static_cast<uint64_t>(getBindingBufferRecordCount()) * recordLength_ > limit) {
    setBindingBufferRecordCount(
        static_cast<int32_t>(std::max<uint64_t>(limit / recordLength_, 1)));
  }
  parameters_.assign(static_cast<size_t>(getBindingBufferRecordCount()) * recordLength_, 0);
}

void OdbcWriteSqlStatement::allocateLobCells() {
  // Large-object values are sent at execution: the record's reference of each is kept in a
  // cell of its column until the driver asks for the value.
  releaseLobCells();
  // Maps a field to its cell, or to -1 for an ordinary field. With fields 1 to 4 of which 2 and 4
  // are large objects it holds -1, -1, 0, -1, 1. It is filled even without large objects because
  // bindRecords looks up every field.
  lobOfField_.assign(m_bindFieldInformation.size(), -1);
  if (!hasLobColumns_) return;
  prepareLargeObjectValues();
  // Cell k belongs to the k-th large-object column and is used together with entry k of
  // m_fieldLargeObjects and m_columnLargeObjects, so the three must keep the same order.
  for (int32_t column : m_largeObjectColumns) {
    lobOfField_[static_cast<size_t>(column)] = static_cast<int32_t>(lobCells_.size());
    lobCells_.emplace_back();
  }
}

void OdbcWriteSqlStatement::releaseLobCells() {
  lobCells_.clear();
  freeLargeObjectValues();
}

void OdbcWriteSqlStatement::bindParameters(uint32_t row) {
  const BindFieldList& fields = m_bindFieldInformation;
  if (fields.size() < 2) reportInternalError(kOdbcWriteSqlStatementSource, 205);
  unsigned char* base = parameters_.data() + static_cast<size_t>(row) * recordLength_;
  const int32_t width = getOdbcConnection()->getBindLengthSize();
  for (size_t i = 1; i < fields.size(); ++i) {
    auto* field = static_cast<OdbcBindFieldInformation*>(fields[i]);
    if (field->getBindFormat() == nullptr) reportInternalError(kOdbcWriteSqlStatementSource, 211);
    // The length slot lies directly before the data, which is why the indicator address is the
    // data address less the width.
    unsigned char* data = base + dataOffsets_[i];
    // A large object's slot is only the token the driver gives back when it asks for the value.
    getStatement()->bindParameter(static_cast<int32_t>(i), field->getBindTypeCode(),
                                  field->getSqlType(), field->getColumnSize(),
                                  field->getDecimalDigits(), data, field->getBindDataLength(),
                                  data - width);
  }
}

void OdbcWriteSqlStatement::selectRow(uint32_t row) {
  // For row 3 and rows of 40 bytes the offset is 120, added by the driver to the addresses of row
  // 0. This holds only while the parameters remain bound at row 0.
  if (useBindOffset_) {
    getStatement()->setParameterBindOffset(static_cast<int64_t>(row) * recordLength_);
  } else {
    bindParameters(row);
  }
}

void OdbcWriteSqlStatement::bindRecords(const unsigned char* data, uint32_t length,
                                        uint32_t& consumed, void*& boundData,
                                        uint32_t& rowsBound, MessageWriterInterface& writer) {
  consumed = 0;
  rowsBound = 0;
  boundData = parameters_.data();
  const BindFieldList& fields = m_bindFieldInformation;
  const int32_t width = getOdbcConnection()->getBindLengthSize();
  const int64_t nullValue = getOdbcConnection()->getNullIndicatorValue();
  const auto rows = static_cast<uint32_t>(getBindingBufferRecordCount());
  // Stops at a full buffer or at the first record that is not complete. The caller learns from
  // consumed how far it got and has to offer the rest again.
  while (consumed < length && rowsBound < rows) {
    const unsigned char* record = data + consumed;
    uint32_t recordLength = 0;
    // A length of 0 would bind the same record again and again. The length is compared with the
    // remaining bytes, since adding it to consumed could overflow.
    if (!getRecordDescriptor()->getRecordLength(record, &recordLength) || recordLength == 0 ||
        recordLength > length - consumed) {
      break;
    }
    unsigned char* row = parameters_.data() + static_cast<size_t>(rowsBound) * recordLength_;
    bool adjusted = false;
    for (size_t i = 1; i < fields.size(); ++i) {
      unsigned char* target = row + dataOffsets_[i];
      unsigned char* indicator = target - width;
      const unsigned char* field = record + fieldOffsets_[i];
      statuses_[i - 1] = 0;
      // A first byte of 0 marks a null in a field that has an indicator. The data bytes keep their
      // old content, as only the null marker counts, and a large object's cell is switched off so
      // that it is neither opened nor sent.
      if (indicatorLengths_[i] > 0 && field[0] == 0) {
        writeIndicator(indicator, width, nullValue);
        if (lobOfField_[i] >= 0) lobCells_[static_cast<size_t>(lobOfField_[i])].present = false;
        continue;
      }
      const unsigned char* value = field + indicatorLengths_[i];
      uint32_t valueLength = valueLengths_[i];
      if (lobOfField_[i] >= 0) {
        LobCell& cell = lobCells_[static_cast<size_t>(lobOfField_[i])];
        // Only the reference is copied, not the large value. The marker for data at execution
        // makes the driver ask for the value later, when sendLargeObjects supplies it.
        cell.reference.assign(reinterpret_cast<const char*>(value), valueLength);
        cell.present = true;
        writeIndicator(indicator, width, kDataAtExecution);
        continue;
      }
      const auto bindLength = static_cast<uint32_t>(fields[i]->getBindDataLength());
      ValueFormatConverter* converter = fields[i]->getConverter();
      uint32_t written = 0;
      if (converter != nullptr) {
        // Set to the room in the slot before the conversion; what it holds afterwards is written
        // as the length of the value.
        written = bindLength;
        statuses_[i - 1] = static_cast<uint32_t>(
            converter->convert(value, valueLength, target, written));
        if (statuses_[i - 1] != 0) adjusted = true;
      } else {
        // The copy is held to the bind length because the next field's slot follows the data. A
        // value of 12 bytes for a bind length of 10 is stored with its first 10 bytes.
        written = std::min(valueLength, bindLength);
        std::memcpy(target, value, written);
      }
      writeIndicator(indicator, width, written);
    }
    // Called once per record, after all its fields, so that it sees their statuses together. The
    // row stays bound and is counted all the same.
    if (adjusted) convertRow(statuses_.data(), writer, record, recordLength, nullptr);
    consumed += recordLength;
    ++rowsBound;
  }
}

void OdbcWriteSqlStatement::reportRejected(RejectedRecordReporter& reporter, uint32_t record) {
  // The diagnostic text belongs to the statement's last call, so this has to run directly after
  // the failed execution and before the statement is used again.
  const StatusMessage cause(static_cast<int>(getOdbcConnection()->getErrorMessageNumber()),
                            getStatement()->getDiagnosticText(), 2);
  if (!getTableName().empty()) {
    reporter.reportRejectedRecord(record, StatusMessage(kMsgRecordNotInserted, getTableName(), 2),
                                  cause);
  } else {
    reporter.reportRejectedRecord(record, StatusMessage(kMsgSqlRecordNotInserted, getSqlText(), 2),
                                  cause);
  }
}

uint64_t OdbcWriteSqlStatement::executeRows(void* boundData, uint32_t first, uint32_t end,
                                            const unsigned char* data, uint32_t length,
                                            MessageWriterInterface& writer) {
  CLIStatementWithExceptions* statement = getStatement();
  // The range covers first but not end: 10 to 14 sends the four rows 10, 11, 12 and 13.
  const uint32_t n = end - first;
  const DbmsId id = getOdbcConnection()->getDbmsId();
  selectRow(first);
  statement->setParameterRowCount(n);
  statement->beginParameterExecution();
  // Row statuses exist only for buffers of more than one row; executeOneByOne makes the same test
  // before it reads them.
  if (getBindingBufferRecordCount() > 1) statement->prepareParameterArrayStatus(n);
  if (hasLobColumns_) {
    if (n != 1) reportInternalError(kOdbcWriteSqlStatementSource, 330);
    return executeRowWithLargeObjects(first, data, length, writer);
  }
  uint32_t code = statement->execute(false);
  RejectedRecordReporter reporter(data, length, this, &writer);
  // These two native errors of Red Brick are taken as success.
  if (id == kDbmsRedBrick &&
      (statement->getNativeError() == 209 || statement->getNativeError() == 212)) {
    code = 0;
  }
  int64_t inserted = 0;
  bool rejected = false;
  if (code == 0) {
    statement->getRowCount(inserted, false);
    // A negative count means that the driver does not know it. After a success all n rows are
    // taken as inserted, after anything else none.
    if (inserted < 0) inserted = n;
  } else {
    statement->getRowCount(inserted, false);
    if (inserted < 0) inserted = 0;
    // A warning with counted rows is accepted when the driver has no row statuses: the rows are in
    // the table, and sending them singly would insert them twice. In other cases the single pass
    // decides row by row.
    if (code == 1 && !supportsRowStatus_ && inserted >= 1) {
      code = 0;
    } else {
      inserted = static_cast<int64_t>(
          executeOneByOne(first, n, static_cast<uint64_t>(inserted), reporter, rejected));
    }
  }
  addLoaded(static_cast<uint64_t>(inserted));
  addRejected(reporter.getRejectedRecordCount(), reporter.getRejectedByteCount());
  // With commit option 1 a single rejected record ends the load.
  if (m_commitOption == 1 && rejected) setFinished();
  return static_cast<uint64_t>(inserted);
}

uint64_t OdbcWriteSqlStatement::executeRowWithLargeObjects(uint32_t row,
                                                          const unsigned char* data,
                                                          uint32_t length,
                                                          MessageWriterInterface& writer) {
  CLIStatementWithExceptions* statement = getStatement();
  RejectedRecordReporter reporter(data, length, this, &writer);
  uint64_t inserted = 0;
  bool rejected = false;
  // The values are tested before the execution, while a bad one costs only this record. Once the
  // driver waits for data, a failure ends the whole write.
  if (!openLargeObjects(row, reporter)) {
    rejected = true;  // nothing was executed for the record
  } else {
    uint32_t code = statement->execute(false);
    // This code comes only if at least one value is to follow. If all large objects are null, the
    // first code is already the final one.
    if (code == kNeedsData) {
      sendLargeObjects();
      bool needsData = false;
      // The last request tells the driver that all values are there. It completes the insert, and
      // its code decides about the row.
      code = statement->paramData(0, needsData);
    }
    if (code == 0 || code == 1) {
      inserted = 1;
    } else {
      reportRejected(reporter, row);
      rejected = true;
    }
  }
  addLoaded(inserted);
  addRejected(reporter.getRejectedRecordCount(), reporter.getRejectedByteCount());
  if (m_commitOption == 1 && rejected) setFinished();
  return inserted;
}

bool OdbcWriteSqlStatement::openLargeObjects(uint32_t row, RejectedRecordReporter& reporter) {
  for (size_t k = 0; k < lobCells_.size(); ++k) {
    if (!lobCells_[k].present) continue;
    LOBObject* value = m_fieldLargeObjects[k];
    if (value == nullptr) reportInternalError(kOdbcWriteSqlStatementSource, 352);
    value->setReference(lobCells_[k].reference.data(),
                        static_cast<uint32_t>(lobCells_[k].reference.size()));
    // Opened only to learn whether the value can be read, then closed again; copyFrom opens it a
    // second time for the transfer.
    if (!value->open(1)) {
      reportLargeObjectFailure(reporter, row, value);
      return false;
    }
    value->close();
  }
  return true;
}

void OdbcWriteSqlStatement::sendLargeObjects() {
  // The driver asks for the values in the order of their parameters, which is the order of the
  // cells; a NULL one it does not ask for.
  for (size_t k = 0; k < lobCells_.size(); ++k) {
    // Each copyFrom answers one request of the driver, so exactly the cells marked for data at
    // execution may take part. One too many or too few would put later values into the wrong
    // columns.
    if (!lobCells_[k].present) continue;
    LOBObject* value = m_fieldLargeObjects[k];
    LOBObject* column = m_columnLargeObjects[k];
    value->setReference(lobCells_[k].reference.data(),
                        static_cast<uint32_t>(lobCells_[k].reference.size()));
    if (!column->copyFrom(value)) {
      // The statement still waits for the value and takes no other call: the write ends.
      std::string text;
      int code = 0;
      column->getLastError(text, code);
      throw ExceptionWithStatus(StatusMessage(kMsgLargeObjectError, text, 2));
    }
  }
}

uint64_t OdbcWriteSqlStatement::executeOneByOne(uint32_t first, uint32_t count, uint64_t,
                                                RejectedRecordReporter& reporter,
                                                bool& rejected) {
  CLIStatementWithExceptions* statement = getStatement();
  const bool redBrick = getOdbcConnection()->getDbmsId() == kDbmsRedBrick;
  const bool checkStatus = supportsRowStatus_ && getBindingBufferRecordCount() > 1;
  std::vector<bool> processed(count, false);
  uint64_t arrayRows = 0;
  // The statuses must be read before the array state is reset below. If the array processed rows
  // 0, 1 and 3 of 5, only 2 and 4 are sent again; if one of them fails, the result is 3 + 1 = 4.
  if (checkStatus) {
    for (uint32_t i = 0; i < count; ++i) {
      processed[i] = statement->isParameterRowProcessed(i);
      if (processed[i]) ++arrayRows;
    }
  }
  statement->setParameterRowCount(1);
  if (getBindingBufferRecordCount() > 1) statement->resetParameterArrayState();
  uint64_t done = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (processed[i]) continue;
    // processed counts from the start of the range, but selectRow and the reports need the row
    // within the whole buffer.
    const uint32_t row = first + i;
    selectRow(row);
    const uint32_t code = statement->execute(false);
    if (code == 0) {
      ++done;
    } else if (code == 1 && !redBrick) {
      reporter.reportRecordInError(
          row, StatusMessage(static_cast<int>(getOdbcConnection()->getErrorMessageNumber()),
                             statement->getDiagnosticText(), 2));
      ++done;
    } else {
      reportRejected(reporter, row);
      rejected = true;
      // With commit option 1 the remaining rows are neither sent nor counted.
      if (m_commitOption == 1) break;
    }
  }
  // Returns to the position bound at the start. The row count stays at 1 until executeRows sets it
  // for its next range.
  selectRow(0);
  // Rows the array kept count with the single successes; without row status every row was
  // executed again.
  return arrayRows + done;
}

void OdbcWriteSqlStatement::truncateTable(MessageWriterInterface& writer) {
  OdbcDatabaseConnection* connection = getOdbcConnection();
  const DbmsId id = connection->getDbmsId();
  if (id == kDbmsExcel) reportInternalError(kOdbcWriteSqlStatementSource, 420);
  // The table is emptied on a logon of its own, which closes with this statement, so the statement
  // held for the inserts is not touched.
  std::unique_ptr<CLIStatementWithExceptions> statement(createCliStatementOnOwnLogon());
  const std::string table = quoteQualifiedName(getTableName());
  if (id == kDbmsDb2) {
    statement->prepare("ALTER TABLE " + table + " ACTIVATE NOT LOGGED INITIALLY WITH EMPTY TABLE",
                       true);
    statement->execute(true);
    return;
  }
  // A result of 2 from preparing or executing means that the truncation was refused, for instance
  // because a foreign key refers to the table. The rows are then deleted instead.
  bool refused = statement->prepare("TRUNCATE TABLE " + table, false) == 2;
  if (!refused) {
    statement->setStatementLimit(10);
    refused = statement->execute(false) == 2;
    // The limit is meant for the truncation alone and is lifted before the delete, which uses the
    // same statement.
    statement->setStatementLimit(0);
  }
  if (!refused) return;
  statement->prepare("delete from " + table, true);
  statement->execute(true);
}

bool OdbcWriteSqlStatement::setAutoCommit(bool on) {
  const DbmsId id = getOdbcConnection()->getDbmsId();
  // For these two the logon is left alone and true is returned even if off was requested, so the
  // caller must go by the result and not by what it asked for.
  if (id == kDbmsExcel || id == kDbmsRedBrick) return true;
  if (on) {
    getOdbcConnection()->getLogon()->setAutoCommitOn();
  } else {
    getOdbcConnection()->getLogon()->setAutoCommitOff();
  }
  return on;
}

void OdbcWriteSqlStatement::commit() { getOdbcConnection()->commit(); }

void OdbcWriteSqlStatement::rollback() { getOdbcConnection()->rollback(); }
