// Describing, binding and fetching Sybase rows; the row estimate and the identity column.
#include "common/DatabaseIo/Sybase/SybaseReadSqlStatement.h"

#include <cstring>
#include <memory>

#include "common/DatabaseIo/BindBufferManager.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/Sybase/SybaseBindFieldInformation.h"
#include "common/DatabaseIo/Sybase/SybaseColumnFormat.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseConnection.h"
#include "common/DatabaseIo/Sybase/SybaseServiceWrapper.h"
#include "common/DatabaseIo/Sybase/SybaseTableOrganization.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/Generic/Utilities/TimeTraceReporter.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {
// Runs one SQL text as a Sybase language command and delivers its rows in column-wise blocks. The
// description pass fills m_columnDescriptions, then doExecute sends the same text again on the
// same m_command, and each fetchIntoBindBuffer call binds the columns and fetches one block.
// firstFetch_ and ended_ carry the position in the client's result sequence between calls, while
// numberTexts_ passes the numeric text columns from bindColumns to justifyNumbers. Results have to
// be consumed in the order the client gives them, so the calls cannot be rearranged. The row
// estimate and the identity column come from separate queries.
const char kSybaseReadSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/Sybase/SybaseReadSqlStatement";
constexpr int kMsgNotForInput = 1958;  // SQL statement cannot be used for input
constexpr int kMsgColumnNotSupported = 2107;  // DBIOCTIV
constexpr int kMsgSybaseError = 2163;        // SYBASE_ERROR
// Becomes the binding buffer's record count and, through bindColumns, the count of each bound
// column, so it is the upper limit of rows in one fetch.
constexpr int32_t kRowsPerFetch = 32767;
constexpr int32_t kEventFetch = 105;
}  // namespace

SybaseReadSqlStatement::SybaseReadSqlStatement(DatabaseConnection* connection,
                                               bool ownsConnection) {
  // Checked ahead of attach, whose cast would turn a null connection into a less telling internal
  // error.
  if (connection == nullptr) {
    throwRuntimeExceptionWithStatus("dbConnection != NULL", kSybaseReadSqlStatementSource,
                                    "SybaseReadSqlStatement");
  }
  attach(connection, ownsConnection);
  setBindingBufferRecordCount(kRowsPerFetch);
}

SybaseReadSqlStatement::~SybaseReadSqlStatement() {
  // Tests only the handle, not isExecuted() as the base destructor does, because describing the
  // columns already allocates a command even if the statement is never executed.
  if (m_command != nullptr) {
    try {
      releaseCommand();
    } catch (const AbstractExceptionWithStatus&) {
      // A command that cannot be dropped goes with its connection.
    }
  }
}

// Replaces the empty closeHandle of SybaseIOSqlStatement. Unlike in the destructor, a failure to
// drop the command reaches the caller.
void SybaseReadSqlStatement::closeHandle() { releaseCommand(); }

// Sends the text once to learn its columns and walks through all of its results until the client
// reports something other than success. The command is kept in m_command for doExecute to reuse,
// which is why no result may be left pending here.
void SybaseReadSqlStatement::doDescribeColumns(MessageWriterInterface& writer) {
  SybaseDiagnostics diagnostics = makeDiagnostics();
  SybaseServiceWrapper& w = *m_wrapper;
  SybaseDatabaseConnection* connection = getSybaseConnection();
  const bool ase = connection->getServerKind() == SybaseDatabaseConnection::kAse;
  void* handle = connection->getConnectionHandle();
  if (m_command == nullptr) m_command = connection->allocateCommand();
  // The format-only option belongs to the connection, not to the command: while it is on, ASE
  // describes results without returning rows. It therefore has to be switched off on every way out
  // of this method, or later statements on the connection would get no rows.
  if (ase) {
    int32_t on = 1;
    diagnostics.checkReturnCode(w.connectionOptions(handle, sybase::kSet,
                                                    sybase::kOptionFormatOnly, &on,
                                                    sybase::kUnused, nullptr));
  }
  const std::string& text = getSqlText();
  bool described = false;
  try {
    diagnostics.checkReturnCode(w.initiateCommand(m_command, sybase::kLanguageCommand,
                                                  text.data(), static_cast<int32_t>(text.size()),
                                                  sybase::kUnused));
    diagnostics.checkReturnCode(w.send(m_command));
    int32_t type = 0;
    int32_t status = 0;
    while ((status = w.results(m_command, &type)) == sybase::kSucceed) {
      if (type == sybase::kRowResult) {
        // A second row result means that the text yields more than one result set, whose columns
        // could not share one record description.
        if (described) {
          throw ExceptionWithStatus(StatusMessage(kMsgNotForInput, 2));
        }
        described = true;
        int32_t count = 0;
        diagnostics.checkReturnCode(w.resultInformation(m_command, sybase::kColumnCount, &count,
                                                        sybase::kUnused, nullptr));
        // Client-Library numbers the columns from 1. The format is cleared for each column so that
        // nothing from the previous one remains in it.
        for (int32_t column = 1; column <= count; ++column) {
          SybaseDataFormat format;
          std::memset(&format, 0, sizeof format);
          diagnostics.checkReturnCode(w.describe(m_command, column, &format));
          adjustColumnDataFormat(format, writer);
          auto* dataType = new SybaseDataType(format.dataType,
                                              SybaseDataType::getTypeNameForCode(format.dataType));
          auto* columnFormat = new SybaseColumnFormat(dataType, format.maximumLength,
                                                      format.precision, format.scale);
          int32_t nameLength = format.nameLength;
          // A length outside 0 to kMaxName is not used. The name is then measured up to the end of
          // its array, because a name that fills all 132 bytes has no terminating zero.
          if (nameLength < 0 || nameLength > sybase::kMaxName) {
            nameLength = static_cast<int32_t>(strnlen(format.name, sizeof format.name));
          }
          // TEXT, IMAGE, UNICHAR and the types without a row have no client form to bind.
          if (columnFormat->getValueType() == 0) {
            // The name is copied out before the format object is deleted and the exception built.
            // The throw passes through the catch block below, which also resets the ASE option.
            const std::string name(format.name, static_cast<size_t>(nameLength));
            delete columnFormat;
            throw ExceptionWithStatus(
                StatusMessage(kMsgColumnNotSupported, name, getTableNameForMessages(), 2));
          }
          // Nullability is a single bit of the status word: a status of 0x30 masked with 0x20
          // gives 0x20, so the column may be null, while 0x10 gives 0 and it may not.
          m_columnDescriptions.addColumn(ColumnInformation(
              std::string(format.name, static_cast<size_t>(nameLength)),
              getTableNameForMessages(), columnFormat, (format.status & sybase::kCanBeNull) != 0));
        }
        // The row result must be finished before the next one can be asked for. On ASE the
        // format-only set is empty, so one fetch reaches its end and its return code is not
        // examined. On IQ the query has really run, so its rows are discarded by cancelling the
        // current result only.
        if (ase) {
          int32_t rows = 0;
          w.fetch(m_command, sybase::kUnused, sybase::kUnused, sybase::kUnused, &rows);
        } else {
          diagnostics.checkReturnCode(w.cancel(nullptr, m_command, sybase::kCancelCurrent));
        }
      } else if (type == sybase::kStatusResult) {
        diagnostics.checkReturnCode(w.cancel(nullptr, m_command, sybase::kCancelCurrent));
      } else if (type == sybase::kCommandFail) {
        diagnostics.checkReturnCode(sybase::kFail);
      }
    }
    // The loop also ends on errors. kEndResults is the normal end and passes this check; a failure
    // is reported here.
    diagnostics.checkReturnCode(status);
  } catch (...) {
    // The return code is deliberately not checked, so that a second failure cannot replace the
    // exception being rethrown.
    if (ase) {
      int32_t off = 0;
      w.connectionOptions(handle, sybase::kSet, sybase::kOptionFormatOnly, &off, sybase::kUnused,
                          nullptr);
    }
    throw;
  }
  // Here the reset is checked, since doExecute would fetch no rows if the option stayed on.
  if (ase) {
    int32_t off = 0;
    diagnostics.checkReturnCode(w.connectionOptions(handle, sybase::kSet,
                                                    sybase::kOptionFormatOnly, &off,
                                                    sybase::kUnused, nullptr));
  }
}

// prepare comes first because the record descriptor and the bind buffers depend on the described
// columns. Both state flags are reset after sending so that a repeated execution starts again at
// its first result.
void SybaseReadSqlStatement::doExecute(MessageWriterInterface& writer) {
  prepare(writer);
  createRecordDescriptor();
  SybaseDiagnostics diagnostics = makeDiagnostics();
  SybaseServiceWrapper& w = *m_wrapper;
  if (m_command == nullptr) m_command = getSybaseConnection()->allocateCommand();
  // The description ended the command's results: the text is initiated again and sent.
  const std::string& text = getSqlText();
  diagnostics.checkReturnCode(w.initiateCommand(m_command, sybase::kLanguageCommand, text.data(),
                                                static_cast<int32_t>(text.size()),
                                                sybase::kUnused));
  diagnostics.checkReturnCode(w.send(m_command));
  firstFetch_ = true;
  ended_ = false;
  createBindBufferManager();
}

// Binds every result column to its area in the given buffer. Bind fields and client columns count
// from 1, with entry 0 unused, while the buffer's columns count from 0: field 3 is bound as client
// column 3 to buffer column 2.
void SybaseReadSqlStatement::bindColumns(BindBuffer* buffer) {
  auto* fixed = dynamic_cast<FixedLengthColumnBindBuffer*>(buffer);
  if (fixed == nullptr) reportInternalError(kSybaseReadSqlStatementSource, 157);
  SybaseDiagnostics diagnostics = makeDiagnostics();
  SybaseServiceWrapper& w = *m_wrapper;
  // This method runs before every fetch, so without clearing, each numeric column would be added
  // again for every block.
  numberTexts_.clear();
  for (size_t i = 1; i < m_bindFieldInformation.size(); ++i) {
    const BindFieldInformation* field = m_bindFieldInformation[i];
    const ValueFormat* bindFormat = field->getBindFormat();
    if (bindFormat == nullptr) reportInternalError(kSybaseReadSqlStatementSource, 164);
    SybaseDataFormat format;
    std::memset(&format, 0, sizeof format);
    format.dataType = field->getBindTypeCode();
    format.maximumLength = field->getBindDataLength();
    // Fixed-length texts arrive blank-padded to their length, as the record holds them.
    format.format = field->isBindFormatFixedLength() && format.dataType == sybase::kChar
                        ? 4
                        : 0;
    // Asks for array binding: one fetch fills up to this many rows. Client-Library requires the
    // same count for all columns of a result.
    format.count = getBindingBufferRecordCount();
    if (getValueType(*bindFormat) == 2) {
      // A text of one character has nothing to shift, so only longer ones are noted. The stride
      // adds the trailing padding: a length of 11 with 1 byte of padding puts the rows 12 bytes
      // apart.
      if (format.dataType == sybase::kChar && format.maximumLength > 1) {
        numberTexts_.push_back({static_cast<int32_t>(i) - 1, format.maximumLength,
                                format.maximumLength + field->getTrailingPadding()});
      }
      const int32_t number = static_cast<int32_t>(i);
      if (number < 1) {
        throwRuntimeExceptionWithStatus("columnNumber>=1", kSybaseReadSqlStatementSource,
                                        "getColumnInformation_columnNumber");
      }
      const ColumnFormat* columnFormat =
          m_columnDescriptions.getColumnInformation(number).getColumnFormat();
      // Precision and scale are taken from the described column, not from the bind format, and
      // stay 0 where the column has none.
      if (columnFormat != nullptr) {
        if (columnFormat->hasPrecision()) format.precision = columnFormat->getPrecision();
        if (columnFormat->hasScale()) format.scale = columnFormat->getScale();
      }
    }
    const int32_t column = static_cast<int32_t>(i) - 1;
    diagnostics.checkReturnCode(
        w.bind(m_command, static_cast<int32_t>(i), &format, fixed->getColumnData(column),
               reinterpret_cast<int32_t*>(fixed->getColumnLengths(column)),
               reinterpret_cast<int16_t*>(fixed->getColumnIndicators(column))));
  }
}

// The status arrives as a result set with one integer column. It is bound to a local variable, so
// bind and fetch must both happen before this method returns; the value itself is not used.
void SybaseReadSqlStatement::consumeStatus(SybaseDiagnostics& diagnostics) {
  SybaseServiceWrapper& w = *m_wrapper;
  int32_t count = 0;
  diagnostics.checkReturnCode(
      w.resultInformation(m_command, sybase::kColumnCount, &count, sybase::kUnused, nullptr));
  SybaseDataFormat format;
  std::memset(&format, 0, sizeof format);
  diagnostics.checkReturnCode(w.describe(m_command, 1, &format));
  int32_t value = 0;
  format.dataType = sybase::kInt;
  format.maximumLength = 4;
  format.count = 1;
  diagnostics.checkReturnCode(w.bind(m_command, 1, &format, &value, nullptr, nullptr));
  int32_t rows = 0;
  w.fetch(m_command, sybase::kUnused, sybase::kUnused, sybase::kUnused, &rows);
}

// Fills the buffer with the next block and returns false once there are no rows. With 40000 rows
// the calls deliver 32767, then 7233, and the third meets kEndData, sets a row count of 0 and
// returns false.
bool SybaseReadSqlStatement::fetchIntoBindBuffer(BindBuffer* buffer, MessageWriterInterface&) {
  auto* fixed = dynamic_cast<FixedLengthColumnBindBuffer*>(buffer);
  if (fixed == nullptr) reportInternalError(kSybaseReadSqlStatementSource, 213);
  // After the end the command has no results left to fetch, so further calls answer with an empty
  // buffer without touching the client.
  if (ended_) {
    fixed->setRowCount(0);
    return false;
  }
  SybaseDiagnostics diagnostics = makeDiagnostics();
  SybaseServiceWrapper& w = *m_wrapper;
  int32_t type = 0;
  // The row result has to be opened exactly once per execution, before the first bind. Anything
  // other than rows as the first result makes the text unusable as input.
  if (firstFetch_) {
    firstFetch_ = false;
    const int32_t status = w.results(m_command, &type);
    if (status == sybase::kSucceed && type == sybase::kCommandFail) {
      diagnostics.checkReturnCode(sybase::kFail);
    }
    diagnostics.checkReturnCode(status);
    if (status != sybase::kSucceed || type != sybase::kRowResult) {
      throw ExceptionWithStatus(StatusMessage(kMsgNotForInput, 2));
    }
  }
  // Binding is repeated for each block because the client writes to the addresses bound last, and
  // the caller may pass a different buffer.
  bindColumns(buffer);
  TimeTraceReporter* reporter = nullptr;
  HalvornEngineExecutionEnvironment* environment = getConnection()->getExecutionEnvironment();
  if (environment != nullptr) reporter = environment->getTimeTraceReporter();
  int32_t event = -1;
  if (reporter != nullptr) reporter->startEvent(kEventFetch, event);
  int32_t rows = 0;
  const int32_t status =
      w.fetch(m_command, sybase::kUnused, sybase::kUnused, sybase::kUnused, &rows);
  // event stays -1 unless startEvent assigns a number, and then there is nothing to end.
  if (reporter != nullptr && event >= 0) reporter->endEvent(event, rows);
  if (status == sybase::kEndData) {
    rows = 0;
    ended_ = true;
    // After the last row the client must report the command as done, followed either by a
    // procedure's return status or by the end of the results. Another result set at this point is
    // refused, although the earlier blocks have already been delivered.
    int32_t result = w.results(m_command, &type);
    diagnostics.checkReturnCode(result);
    if (type != sybase::kCommandDone) throw ExceptionWithStatus(StatusMessage(kMsgNotForInput, 2));
    result = w.results(m_command, &type);
    diagnostics.checkReturnCode(result);
    if (result == sybase::kSucceed && type == sybase::kStatusResult) {
      consumeStatus(diagnostics);
    } else if (result != sybase::kEndResults) {
      throw ExceptionWithStatus(StatusMessage(kMsgNotForInput, 2));
    }
  } else if (status != sybase::kSucceed) {
    diagnostics.checkReturnCode(status);
  }
  fixed->setRowCount(rows);
  if (rows > 0) justifyNumbers(*fixed, rows);
  return rows > 0;
}

// Works on the fetched bytes in place. With a length of 6, the text "42" followed by four blanks
// has 2 used bytes; they move to offset 4 and the first four bytes become blanks.
void SybaseReadSqlStatement::justifyNumbers(FixedLengthColumnBindBuffer& buffer,
                                            int32_t rows) const {
  for (const NumberText& n : numberTexts_) {
    unsigned char* slot = buffer.getColumnData(n.column);
    for (int32_t row = 0; row < rows; ++row, slot += n.stride) {
      int32_t used = n.length;
      while (used > 0 && slot[used - 1] == ' ') --used;
      // An all-blank slot has nothing to move, and a text that fills its slot is already
      // right-justified.
      if (used == 0 || used == n.length) continue;
      // memmove is needed because the ranges can overlap: 4 used bytes in a slot of 6 move from
      // offsets 0-3 to 2-5.
      std::memmove(slot + (n.length - used), slot, static_cast<size_t>(used));
      std::memset(slot, ' ', static_cast<size_t>(n.length - used));
    }
  }
}

std::string SybaseReadSqlStatement::rowCountQuery() const {
  std::string qualifier;
  std::string name;
  splitQualifiedName(getTableName(), qualifier, name);
  std::string database;
  std::string owner;
  splitQualifiedName(qualifier, database, owner);
  // A table name without an owner is looked up under the connection's user name.
  if (owner.empty()) owner = getConnection()->getUserName();
  if (getSybaseConnection()->getServerKind() != SybaseDatabaseConnection::kAse) {
    return "select count(*) from " + name;
  }
  // On ASE the figure comes from the catalogue entry that bears the table's own name, so the table
  // is not scanned. The owner condition separates tables of the same name that belong to different
  // users.
  return "select rowcnt(doampg) from sysindexes ind, sysobjects obj, sysusers usr          "
         "                       where obj.id=ind.id and ind.name='" +
         SybaseDatabaseConnection::literal(name) +
         "' and                                 obj.uid=usr.uid and usr.name='" +
         SybaseDatabaseConnection::literal(owner) + "'";
}

// The estimate is optional: a failed query, a number of values other than one, or a character that
// is not a digit gives false. rows is assigned only after the whole text has been read, so it
// stays 0 on those paths. The text "120" builds up as 1, 12, 120.
bool SybaseReadSqlStatement::getEstimatedRowCount(int64_t& rows, MessageWriterInterface&) {
  rows = 0;
  std::vector<std::string> values;
  try {
    getSybaseConnection()->queryTextColumn(rowCountQuery(), values, false);
  } catch (const AbstractExceptionWithStatus&) {
    return false;
  }
  if (values.size() != 1) return false;
  int64_t count = 0;
  for (char c : values.front()) {
    if (c < '0' || c > '9') return false;
    count = count * 10 + (c - '0');
  }
  rows = count;
  return true;
}

const ColumnList& SybaseReadSqlStatement::completeColumnDescriptions(
    MessageWriterInterface& writer) {
  // A statement that reads an SQL text without naming a table has no catalogue entry to ask, so
  // its columns stay as described.
  if (getTableName().empty()) return m_columnDescriptions;
  std::unique_ptr<SybaseTableOrganization> organization(createTableOrganization());
  std::vector<std::string> identities;
  organization->getIdentityColumns(identities, writer);
  if (identities.empty()) return m_columnDescriptions;
  if (identities.size() > 1 || identities.front().empty()) {
    throw ExceptionWithStatus(StatusMessage(
        kMsgSybaseError,
        "the catalogue names more than one identity column of table " + getTableName(), 2));
  }
  // The list is rebuilt from copies, with the flag set on the first column whose name equals the
  // catalogue's exactly, including case. If none matches, no flag is set. The result replaces
  // m_columnDescriptions, so the returned reference stays valid as long as the statement.
  ColumnList marked;
  bool done = false;
  for (int32_t i = 1; i <= m_columnDescriptions.getColumnCount(); ++i) {
    ColumnInformation column(m_columnDescriptions.getColumnInformation(i));
    if (!done && column.getName() == identities.front()) {
      column.setAttributeFlag(true);
      done = true;
    }
    marked.addColumn(column);
  }
  m_columnDescriptions = marked;
  return m_columnDescriptions;
}
