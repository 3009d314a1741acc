// Prepared inserts and procedure calls, row by row; truncation and chained mode.
#include "common/DatabaseIo/Sybase/SybaseWriteSqlStatement.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/RejectedRecordReporter.h"
#include "common/DatabaseIo/Sybase/SybaseBindFieldInformation.h"
#include "common/DatabaseIo/Sybase/SybaseColumnFormat.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseConnection.h"
#include "common/DatabaseIo/Sybase/SybaseServiceWrapper.h"
#include "common/DatabaseIo/Sybase/SybaseStoredProcedure.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"

namespace {
// Writes records to Sybase one row at a time, either through a prepared insert or through a remote
// procedure call. doExecute prepares the statement, describes its target columns and lays out the
// buffers; after that bindRecords converts records into the column areas and executeRows sends
// them, binding the parameters on its first call. The command handle, column areas and
// row-to-record table are shared between these steps, so their order matters. processResults reads
// the outcome of the commands sent for writing, preparing, truncating and closing, and turns
// server errors into exceptions. A rejected row is reported and counted, and loading goes on
// unless commit option 1 asks it to stop.
const char kSybaseWriteSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/Sybase/SybaseWriteSqlStatement";
constexpr int kMsgRecordNotInserted = 2046;     // RECNOTIN
constexpr int kMsgSqlRecordNotInserted = 2042;  // SQLNOTIN
constexpr int kMsgParameterMismatch = 2072;     // SQLPAFNM
constexpr int kMsgWriteSybaseError = 2163;           // SYBASE_ERROR
constexpr int kMsgTruncateRefused = 2184;       // TRNCTBFL
// The prepare, describe, execute and deallocate calls must name the same statement. They pass its
// length as the literal 3, so a longer or shorter id means changing those calls too.
const char kStatementId[] = "id0";

std::string upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 have where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

SybaseWriteSqlStatement::SybaseWriteSqlStatement(DatabaseConnection* connection,
                                                 int32_t tableDisposition)
    : WriteSqlStatement(tableDisposition) {
  if (connection == nullptr) reportInternalError(kSybaseWriteSqlStatementSource, 43);
  attach(connection, true);
  // executeRows binds the addresses of row 0 once and then sends repeatedly, so the buffers may
  // hold one record at a time. A larger count would need binding per row.
  setBindingBufferRecordCount(1);
}

SybaseWriteSqlStatement::~SybaseWriteSqlStatement() {
  if (m_command != nullptr) {
    try {
      releaseCommand();
    } catch (const AbstractExceptionWithStatus&) {
      // A command that cannot be dropped goes with its connection.
    }
  }
}

std::string SybaseWriteSqlStatement::buildInsertText(const std::string& tableName,
                                                     const std::vector<std::string>& columnNames) {
  // An empty column list would produce "() values ()", so it is refused before any text is built.
  // For table T with columns A and B the result is "insert  into T (A, B) values (?, ?)", with one
  // marker per column in the same order.
  if (columnNames.empty()) {
    throwRuntimeExceptionWithStatus("columnNames.size() > 0", kSybaseWriteSqlStatementSource,
                                    "WriteSqlStatement::createInsertSqlStatement");
  }
  std::string text = "insert " + std::string() + " into " + tableName + " (";
  std::string markers;
  for (size_t i = 0; i < columnNames.size(); ++i) {
    if (i > 0) {
      text += ", ";
      markers += ", ";
    }
    text += columnNames[i];
    markers += "?";
  }
  return text + ") values (" + markers + ")";
}

std::string SybaseWriteSqlStatement::buildUpsertText(const std::vector<std::string>&,
                                                     const std::vector<std::string>&) {
  // Upserts are not offered for Sybase, so reaching this method is an internal error.
  reportInternalError(kSybaseWriteSqlStatementSource, 76);
}

// Recognises "exec" or "execute" in either case as the first word and returns the second: "  exec
// dbo.P ?, ?" gives "dbo.P". Words are separated by spaces alone. False means that
// prepareSqlStatement treats the text as dynamic SQL, which also happens for an "exec" with
// nothing after it.
bool SybaseWriteSqlStatement::findProcedureName(const std::string& sqlText, std::string& name) {
  name.clear();
  size_t start = sqlText.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  size_t end = sqlText.find(' ', start);
  const std::string word = upper(sqlText.substr(start, end == std::string::npos ? std::string::npos
                                                                                 : end - start));
  if (word != "EXEC" && word != "EXECUTE") return false;
  if (end == std::string::npos) return false;
  start = sqlText.find_first_not_of(' ', end);
  if (start == std::string::npos) return false;
  end = sqlText.find(' ', start);
  name = sqlText.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}

void SybaseWriteSqlStatement::doExecute(MessageWriterInterface& writer) {
  if (getSqlText().empty()) reportInternalError(kSybaseWriteSqlStatementSource, 99);
  setCommitMode(m_commitMode, m_commitInterval, m_commitOption);
  // The order is fixed by what each step reads: describing input needs the prepared statement, the
  // bind fields need the target columns, and the column areas and field offsets need the bind
  // fields.
  prepareSqlStatement(writer);
  const ColumnList& columns = getTargetColumns(writer);
  createBindFieldInformation(columns, writer);
  allocateColumnAreas();
  locateFields();
}

void SybaseWriteSqlStatement::prepareSqlStatement(MessageWriterInterface& writer) {
  std::string procedureName;
  const bool procedure = findProcedureName(getSqlText(), procedureName);
  SybaseDatabaseConnection* connection = getSybaseConnection();
  if (m_command == nullptr) m_command = connection->allocateCommand();
  SybaseDiagnostics diagnostics = makeDiagnostics();
  SybaseServiceWrapper& w = *m_wrapper;
  if (procedure) {
    procedure_ = std::make_unique<SybaseStoredProcedure>(procedureName, this, connection);
    // The procedure is looked up first, so an unknown name ends with 2667 before a call is set up
    // on the command.
    procedure_->describeParameters(writer);
    // The call is only initiated here; nothing is sent until executeRows has bound the parameters.
    // The name goes to the server as written in the text, with its qualifiers.
    diagnostics.checkReturnCode(w.initiateCommand(m_command, sybase::kRpcCommand,
                                                  procedureName.data(),
                                                  static_cast<int32_t>(procedureName.size()),
                                                  sybase::kRecompile));
    return;
  }
  const std::string& text = getSqlText();
  diagnostics.checkReturnCode(w.dynamicCommand(m_command, sybase::kDynamicPrepare, kStatementId, 3,
                                               text.data(), static_cast<int32_t>(text.size())));
  diagnostics.checkReturnCode(w.send(m_command));
  // The results of the prepare must be read to their end before the command can take the describe
  // or execute request that follows.
  processResults(m_command, &writer);
}

void SybaseWriteSqlStatement::describeProcedureParameters(MessageWriterInterface& writer) {
  std::vector<SybaseStoredProcedure::Parameter> parameters;
  procedure_->getParameterFormats(parameters);
  int32_t k = 0;
  const int32_t fields = m_recordLayout.getNumberOfFields();
  for (size_t index = 0; index < parameters.size(); ++index) {
    SybaseStoredProcedure::Parameter& parameter = parameters[index];
    // Output parameters are skipped and keep field number 0. For the modes in, out, in and two
    // record fields the numbers become 1, 0, 2.
    if (!parameter.input) continue;
    ++k;
    // The number is set on the procedure itself, since the list here is a copy. With more input
    // parameters than record fields the surplus ones stay at 0, which makes bindParameters send
    // them without a value, but they still get a target column below.
    if (k <= fields) procedure_->setFieldNumber(static_cast<int32_t>(index), k);
    // This changes the copy alone; bindParameters later reads the procedure's own, unadjusted
    // formats.
    adjustColumnDataFormat(parameter.format, writer);
    auto* type = new SybaseDataType(parameter.format.dataType,
                                    SybaseDataType::getTypeNameForCode(parameter.format.dataType));
    auto* format = new SybaseColumnFormat(type, parameter.format.maximumLength,
                                          parameter.format.precision, parameter.format.scale);
    m_targetColumns.addColumn(ColumnInformation(
        std::string(parameter.format.name, static_cast<size_t>(parameter.format.nameLength)),
        getTableNameForMessages(), format, (parameter.format.status & sybase::kCanBeNull) != 0));
  }
}

// Asks the server to describe the markers of the prepared text, for statements that name no table.
// The parameters have no names, so the columns are called ":1", ":2" and so on by position.
void SybaseWriteSqlStatement::describeInputOfText(MessageWriterInterface& writer) {
  SybaseDiagnostics diagnostics = makeDiagnostics();
  SybaseServiceWrapper& w = *m_wrapper;
  diagnostics.checkReturnCode(w.dynamicCommand(m_command, sybase::kDynamicDescribeInput,
                                               kStatementId, 3, nullptr, sybase::kUnused));
  diagnostics.checkReturnCode(w.send(m_command));
  int32_t type = 0;
  int32_t status = 0;
  while ((status = w.results(m_command, &type)) == sybase::kSucceed) {
    if (type == sybase::kCommandFail) diagnostics.checkReturnCode(sybase::kFail);
    // Other result types, such as the command's completion, carry no description but still have to
    // be read, so the loop passes over them.
    if (type != sybase::kDescribeResult) continue;
    int32_t count = 0;
    diagnostics.checkReturnCode(
        w.resultInformation(m_command, sybase::kColumnCount, &count, sybase::kUnused, nullptr));
    for (int32_t i = 1; i <= count; ++i) {
      SybaseDataFormat format;
      std::memset(&format, 0, sizeof format);
      diagnostics.checkReturnCode(w.describe(m_command, i, &format));
      adjustColumnDataFormat(format, writer);
      auto* dataType = new SybaseDataType(format.dataType, "TYPE NAME UNKNOWN");
      auto* columnFormat = new SybaseColumnFormat(dataType, format.maximumLength,
                                                  format.precision, format.scale);
      m_targetColumns.addColumn(ColumnInformation(":" + std::to_string(i),
                                                  getTableNameForMessages(), columnFormat,
                                                  (format.status & sybase::kCanBeNull) != 0));
    }
  }
  // The loop also ends on a failing code, so the last one is checked here to tell a normal end
  // from an error.
  diagnostics.checkReturnCode(status);
}

const ColumnList& SybaseWriteSqlStatement::getTargetColumns(MessageWriterInterface& writer) {
  // A filled list is kept, so the server is asked once and later callers see the same columns.
  if (!m_targetColumns.isEmpty()) return m_targetColumns;
  if (procedure_ != nullptr) {
    describeProcedureParameters(writer);
  } else if (m_tableName.empty() &&
             getSybaseConnection()->getServerKind() == SybaseDatabaseConnection::kAse) {
    describeInputOfText(writer);
  } else {
    // The base describes the named columns of the table in the insert's order, so that the
    // k-th record field feeds the k-th column.
    WriteSqlStatement::getTargetColumns(writer);
  }
  // If the description yielded nothing, columns are made up by position so that the binding steps
  // have something to work with.
  if (m_targetColumns.isEmpty()) makePositionalColumns();
  return m_targetColumns;
}

void SybaseWriteSqlStatement::locateFields() {
  const BindFieldList& fields = m_bindFieldInformation;
  locateFixedLengthFields(fields, 1, fieldOffsets_, indicatorLengths_, valueLengths_,
                          kSybaseWriteSqlStatementSource,
                          "SybaseWriteSqlStatement::locateFields_1");
  // Entry 0 of the bind fields is not a data field, so field i has its status at i - 1: four
  // entries give three statuses. At least one element is kept so that the array is not empty.
  statuses_.assign(fields.size() > 1 ? fields.size() - 1 : 1, 0);
}

bool SybaseWriteSqlStatement::convertRecordIntoRow(const unsigned char* record, uint32_t row) {
  // The loop goes on after a field fails, so that statuses_ is complete for the report that
  // bindRecords makes from it.
  bool converted = true;
  const BindFieldList& fields = m_bindFieldInformation;
  for (size_t i = 1; i < fields.size(); ++i) {
    ColumnArea& area = m_columnAreas[i];
    statuses_[i - 1] = 0;
    area.indicators[row] = 0;
    const unsigned char* field = record + fieldOffsets_[i];
    // A field with an indicator is null when its first byte is 0. The row then gets length 0 and
    // indicator -1, and the data area is left as it was, since the indicator decides.
    if (indicatorLengths_[i] > 0 && field[0] == 0) {
      area.lengths[row] = 0;
      area.indicators[row] = -1;
      continue;
    }
    const unsigned char* value = field + indicatorLengths_[i];
    uint32_t valueLength = valueLengths_[i];
    const auto bindLength = static_cast<uint32_t>(fields[i]->getBindDataLength());
    // Rows lie bindLength bytes apart, the same stride that bindParameters uses through
    // maximumLength; the two must stay in step.
    unsigned char* target = area.data.data() + static_cast<size_t>(row) * bindLength;
    ValueFormatConverter* converter = fields[i]->getConverter();
    uint32_t written = 0;
    if (converter != nullptr) {
      // The converter takes the room available in written and leaves the length it produced there.
      written = bindLength;
      statuses_[i - 1] =
          static_cast<uint32_t>(converter->convert(value, valueLength, target, written));
      if (statuses_[i - 1] != 0) converted = false;
    } else {
      // Without a converter the bytes are copied as they are, and a value longer than the bind
      // length is cut to it.
      written = std::min(valueLength, bindLength);
      std::memcpy(target, value, written);
    }
    // A null-terminated text counts without its terminator.
    const ValueFormat* bindFormat = fields[i]->getBindFormat();
    if (ValueFormat::isNullTerminated(*bindFormat)) {
      written = static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(target), written));
    }
    area.lengths[row] = static_cast<int32_t>(written);
  }
  return converted;
}

void SybaseWriteSqlStatement::bindRecords(const unsigned char* data, uint32_t length,
                                          uint32_t& consumed, void*& boundData,
                                          uint32_t& rowsBound, MessageWriterInterface& writer) {
  consumed = 0;
  rowsBound = 0;
  boundData = nullptr;
  const auto rows = static_cast<uint32_t>(getBindingBufferRecordCount());
  RecordDescriptor* descriptor = getRecordDescriptor();
  if (descriptor == nullptr) reportInternalError(kSybaseWriteSqlStatementSource, 268);
  rowRecords_.resize(rows);
  uint32_t recordNumber = 0;
  // Stops when the buffers are full or the data is used up. A record that is incomplete or has no
  // valid length ends the loop without being added to consumed, so the caller can tell from that
  // count where the unread bytes begin.
  while (consumed < length && rowsBound < rows) {
    const unsigned char* record = data + consumed;
    uint32_t recordLength = 0;
    if (!descriptor->getRecordLength(record, &recordLength) || recordLength == 0 ||
        recordLength > length - consumed) {
      break;
    }
    consumed += recordLength;
    if (!convertRecordIntoRow(record, rowsBound)) {
      ++recordNumber;
      // A value that did not convert is reported and its record is not sent.
      convertRow(statuses_.data(), writer, record, recordLength, nullptr);
      // The record is counted here and keeps no row: rowsBound is not raised, so the next record
      // overwrites the same slot.
      addRejected(1, recordLength);
      if (m_commitOption == 1) {
        setFinished();
        break;
      }
      continue;
    }
    // Rows and records drift apart once a record is rejected. If record 0 fails to convert and
    // record 1 succeeds, row 0 holds record 1, and executeRows needs this entry to report the
    // right record.
    rowRecords_[rowsBound] = recordNumber;
    ++rowsBound;
    ++recordNumber;
  }
  // The pointer only signals that there is something to send; executeRows ignores its value. It
  // stays null when the records read were all rejected.
  if (rowsBound > 0) boundData = this;
}

// Hands the addresses of the column areas to the client. executeRows calls this once and then
// relies on new values written at the same addresses for later sends, so the areas must not be
// moved or resized afterwards. A list with nothing beyond entry 0 is an internal error.
void SybaseWriteSqlStatement::bindParameters(uint32_t first) {
  const BindFieldList& fields = m_bindFieldInformation;
  if (fields.size() < 2) reportInternalError(kSybaseWriteSqlStatementSource, 300);
  SybaseDiagnostics diagnostics = makeDiagnostics();
  SybaseServiceWrapper& w = *m_wrapper;
  auto formatOf = [&](const BindFieldInformation* field) {
    if (field->getBindFormat() == nullptr) reportInternalError(kSybaseWriteSqlStatementSource, 305);
    SybaseDataFormat format;
    std::memset(&format, 0, sizeof format);
    format.dataType = field->getBindTypeCode();
    format.maximumLength = field->getBindDataLength();
    format.status = sybase::kInputValue;
    format.format = 0;
    format.count = getBindingBufferRecordCount();
    // A number's description carries its precision and scale: the client sends the value's
    // bytes under them.
    if (const auto* sybaseField = dynamic_cast<const SybaseBindFieldInformation*>(field)) {
      format.precision = sybaseField->getNumericPrecision();
      format.scale = sybaseField->getNumericScale();
    }
    return format;
  };
  if (procedure_ == nullptr) {
    for (size_t i = 1; i < fields.size(); ++i) {
      SybaseDataFormat format = formatOf(fields[i]);
      ColumnArea& area = m_columnAreas[i];
      // The indicator is reduced to the two values used here, -1 for null and 0 for a value.
      area.indicators[first] = area.indicators[first] == -1 ? -1 : 0;
      diagnostics.checkReturnCode(w.setParameter(
          m_command, &format, area.data.data() + static_cast<size_t>(first) * format.maximumLength,
          area.lengths.data() + first, area.indicators.data() + first));
    }
    return;
  }
  // The procedure's parameters in its order; those without a field get no value.
  std::vector<SybaseStoredProcedure::Parameter> parameters;
  procedure_->getParameterFormats(parameters);
  for (size_t index = 0; index < parameters.size(); ++index) {
    const int32_t number = procedure_->getFieldNumber(static_cast<int32_t>(index));
    // Number 0 marks a parameter without a record field, and the upper bound keeps the index
    // inside the bind fields.
    if (number >= 1 && static_cast<size_t>(number) < fields.size()) {
      SybaseDataFormat format = formatOf(fields[static_cast<size_t>(number)]);
      // The format was built from the bind field and has no name, so the parameter's name is
      // copied in to tie the value to the right parameter of the call.
      std::memcpy(format.name, parameters[index].format.name, sizeof format.name);
      format.nameLength = parameters[index].format.nameLength;
      ColumnArea& area = m_columnAreas[static_cast<size_t>(number)];
      diagnostics.checkReturnCode(w.setParameter(
          m_command, &format, area.data.data() + static_cast<size_t>(first) * format.maximumLength,
          area.lengths.data() + first, area.indicators.data() + first));
    } else {
      SybaseDataFormat format = parameters[index].format;
      format.status = sybase::kInputValue;
      format.count = getBindingBufferRecordCount();
      diagnostics.checkReturnCode(w.setParameter(m_command, &format, nullptr, nullptr, nullptr));
    }
  }
}

// Reads the results of one command to their end and decides whether it succeeded. Output
// parameters and the return status are fetched and dropped, so a nonzero status from a procedure
// does not by itself fail the row.
void SybaseWriteSqlStatement::processResults(void* command, MessageWriterInterface* writer) {
  SybaseDiagnostics diagnostics = makeDiagnostics();
  SybaseServiceWrapper& w = *m_wrapper;
  int32_t type = 0;
  int32_t status = 0;
  bool failed = false;
  while ((status = w.results(command, &type)) == sybase::kSucceed) {
    switch (type) {
      case sybase::kParameterResult: {
        int32_t count = 0;
        diagnostics.checkReturnCode(
            w.resultInformation(command, sybase::kColumnCount, &count, sybase::kUnused, nullptr));
        // The buffers are bound by address and have to outlive the fetch loop below, hence one
        // vector for all columns, sized before the first bind.
        std::vector<std::vector<unsigned char>> areas(static_cast<size_t>(count < 0 ? 0 : count));
        for (int32_t i = 1; i <= count; ++i) {
          SybaseDataFormat format;
          std::memset(&format, 0, sizeof format);
          diagnostics.checkReturnCode(w.describe(command, i, &format));
          size_t size = 256;
          // The size doubles from 256 until the column fits: a maximum length of 300 gives 512,
          // and one of 256 or less stays at 256.
          while (format.maximumLength > 0 && size < static_cast<size_t>(format.maximumLength)) {
            size *= 2;
          }
          areas[static_cast<size_t>(i - 1)].assign(size, 0);
          format.count = 1;
          diagnostics.checkReturnCode(
              w.bind(command, i, &format, areas[static_cast<size_t>(i - 1)].data(), nullptr,
                     nullptr));
        }
        int32_t rows = 0;
        while (w.fetch(command, sybase::kUnused, sybase::kUnused, sybase::kUnused, &rows) ==
               sybase::kSucceed) {
        }
        break;
      }
      case sybase::kStatusResult: {
        int32_t count = 0;
        diagnostics.checkReturnCode(
            w.resultInformation(command, sybase::kColumnCount, &count, sybase::kUnused, nullptr));
        SybaseDataFormat format;
        std::memset(&format, 0, sizeof format);
        diagnostics.checkReturnCode(w.describe(command, 1, &format));
        int32_t value = 0;
        format.dataType = sybase::kInt;
        format.maximumLength = 4;
        format.count = 1;
        diagnostics.checkReturnCode(w.bind(command, 1, &format, &value, nullptr, nullptr));
        int32_t rows = 0;
        while (w.fetch(command, sybase::kUnused, sybase::kUnused, sybase::kUnused, &rows) ==
               sybase::kSucceed) {
        }
        break;
      }
      case sybase::kCommandFail:
        // The server may fail a command without any message: the row is not written all the
        // same. The results are read to their end before the failure is raised.
        failed = true;
        break;
      case sybase::kCommandDone:
      case sybase::kCommandSucceed:
        break;
      default:
        // A result of another kind, such as rows from a select, means the statement does not fit a
        // load. The message id matters: executeRows passes 2072 on and does not treat it as one
        // rejected row.
        throw ExceptionWithStatus(StatusMessage(
            kMsgParameterMismatch, "0", std::to_string(m_recordLayout.getNumberOfFields()), 2));
    }
  }
  diagnostics.checkReturnCode(status);
  if (failed) diagnostics.checkReturnCode(sybase::kFail);
  bool isError = false;
  const std::string text = diagnostics.collectMessageText(isError);
  if (text.empty()) return;
  // Only errors fail the row; prints and warnings of a row that was written are information.
  if (isError || writer == nullptr) {
    throw ExceptionWithStatus(StatusMessage(kMsgWriteSybaseError, text, 2));
  }
  StatusMessage information(kMsgWriteSybaseError, text, 2);
  information.setSeverity(0);
  information.setDisposition(1);
  writer->writeMessage(information);
}

void SybaseWriteSqlStatement::reportRejectedRow(RejectedRecordReporter& reporter, uint32_t record,
                                                const StatusMessage& cause) {
  // Statements built from free SQL text have no table name, so their message quotes the text
  // instead.
  if (!getTableName().empty()) {
    reporter.reportRejectedRecord(
        record, StatusMessage(kMsgRecordNotInserted, messageTableName(), 2), cause);
  } else {
    reporter.reportRejectedRecord(record, StatusMessage(kMsgSqlRecordNotInserted, getSqlText(), 2),
                                  cause);
  }
}

void SybaseWriteSqlStatement::addRejectedFromReporter(const RejectedRecordReporter& reporter) {
  // The reporter's totals are added, so this must be called once per reporter or the rows would be
  // counted twice.
  addRejected(reporter.getRejectedRecordCount(), reporter.getRejectedByteCount());
}

uint64_t SybaseWriteSqlStatement::executeRows(void*, uint32_t first, uint32_t end,
                                              const unsigned char* data, uint32_t length,
                                              MessageWriterInterface& writer) {
  SybaseDiagnostics diagnostics = makeDiagnostics();
  SybaseServiceWrapper& w = *m_wrapper;
  if (!parametersBound_) {
    parametersBound_ = true;
    if (procedure_ == nullptr) {
      // For an insert the execute request has to be open on the command before parameters can be
      // set on it; for a procedure prepareSqlStatement has already initiated the call.
      diagnostics.checkReturnCode(w.dynamicCommand(m_command, sybase::kDynamicExecute,
                                                   kStatementId, 3, nullptr, sybase::kUnused));
    }
    bindParameters(0);
  }
  RejectedRecordReporter reporter(data, length, this, &writer);
  uint64_t written = 0;
  for (uint32_t row = first; row < end && !isFinished(); ++row) {
    try {
      // The bound addresses are sent again for each row, with whatever bindRecords last placed
      // there, so the request is not built anew.
      diagnostics.checkReturnCode(w.send(m_command));
      processResults(m_command, &writer);
      ++written;
    } catch (const ExceptionWithStatus& failure) {
      // A mismatch between statement and record would hit the following rows in the same way, so
      // it ends the load. Other status exceptions caught here cost just their own row.
      if (failure.getStatusMessage().getMessageId() == kMsgParameterMismatch) throw;
      reportRejectedRow(reporter, rowRecords_[row], failure.getStatusMessage());
      if (m_commitOption == 1) setFinished();
    }
  }
  addLoaded(written);
  addRejectedFromReporter(reporter);
  return written;
}

void SybaseWriteSqlStatement::runTruncation(const std::string& text) {
  SybaseDiagnostics diagnostics = makeDiagnostics();
  SybaseServiceWrapper& w = *m_wrapper;
  diagnostics.checkReturnCode(w.initiateCommand(m_command, sybase::kLanguageCommand, text.data(),
                                                static_cast<int32_t>(text.size()),
                                                sybase::kUnused));
  diagnostics.checkReturnCode(w.send(m_command));
  processResults(m_command, nullptr);
}

void SybaseWriteSqlStatement::truncateTable(MessageWriterInterface& writer) {
  // The statement's own command may hold the prepared insert, so truncation works on a second
  // command put in m_command for the time being. The paths that return or rethrow after the delete
  // put the kept one back.
  void* kept = m_command;
  m_command = getSybaseConnection()->allocateCommand();
  try {
    runTruncation("truncate table " + getTableName());
    releaseCommand();
  } catch (const AbstractExceptionWithStatus& failure) {
    StatusMessage message(kMsgTruncateRefused, messageTableName(),
                          getConnection()->getConnectionName(), 2);
    message.setSeverity(0);
    message.setDisposition(1);
    // The refusal is written as information with the server's message attached, because the delete
    // below may still empty the table.
    message.addAssociatedMessage(new StatusMessage(failure.getStatusMessage()));
    writer.writeMessage(message);
    // If releasing the command was what failed, m_command may already be null, and a new one is
    // needed for the delete.
    if (m_command == nullptr) m_command = getSybaseConnection()->allocateCommand();
    // Discards what the failed truncate left pending, so that the command can take the delete.
    m_wrapper->cancel(nullptr, m_command, sybase::kCancelAll);
    try {
      runTruncation("delete from " + getTableName());
    } catch (...) {
      // A failed delete is passed on to the caller, but only after the temporary command is
      // dropped and the original one restored.
      releaseCommand();
      m_command = kept;
      throw;
    }
    releaseCommand();
  }
  m_command = kept;
}

bool SybaseWriteSqlStatement::setAutoCommit(bool on) {
  SybaseDatabaseConnection* connection = getSybaseConnection();
  // With no open connection nothing is sent, and the answer is true whatever was asked for.
  if (connection->getConnectionHandle() == nullptr) return true;
  SybaseSimpleSqlStatement statement(connection, false);
  // The logic is inverted: in chained mode the server opens a transaction implicitly and waits for
  // a commit, so auto-commit on means chained off. The temporary statement does not own the
  // connection, which must outlive it.
  statement.setSqlText(on ? "set chained off" : "set chained on");
  SilentMessageWriter silent;
  statement.execute(silent);
  return on;
}

void SybaseWriteSqlStatement::commit() { getSybaseConnection()->commitTransaction(); }

void SybaseWriteSqlStatement::rollback() { getSybaseConnection()->rollbackTransaction(); }

void SybaseWriteSqlStatement::closeHandle() {
  if (m_command == nullptr) return;
  // A procedure call leaves nothing prepared on the server, so it needs no deallocation and its
  // command is simply released.
  if (procedure_ == nullptr) {
    SybaseDiagnostics diagnostics = makeDiagnostics();
    SybaseServiceWrapper& w = *m_wrapper;
    // Unread results would block the deallocate request, so they are cancelled first.
    w.cancel(nullptr, m_command, sybase::kCancelAll);
    diagnostics.checkReturnCode(w.dynamicCommand(m_command, sybase::kDynamicDeallocate,
                                                 kStatementId, 3, nullptr, sybase::kUnused));
    diagnostics.checkReturnCode(w.send(m_command));
    processResults(m_command, nullptr);
  }
  // If deallocation throws, this is not reached and m_command stays set; the destructor then tries
  // to release it.
  releaseCommand();
}
