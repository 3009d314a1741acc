// DB2 fast loads: the decision, the log file, the load's chunks and its end.
#include "common/DatabaseIo/ODBC/DB2FastLoadWriteSqlStatement.h"

#include <time.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/ODBC/CLIConnectionWithExceptions.h"
#include "common/DatabaseIo/ODBC/CLIStatementWithExceptions.h"
#include "common/DatabaseIo/ODBC/DB2FastLoadQuotaManager.h"
#include "common/DatabaseIo/ODBC/DB2TableOrganization.h"
#include "common/DatabaseIo/ODBC/OdbcBindFieldInformation.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseConnection.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/Generic/System/FileSystemObject.h"
#include "common/Generic/Utilities/Environment.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ResourceInterlude/MessageCatalogue.h"

namespace {
// Writes rows to one DB2 table through the load interface when nothing speaks against it, and with
// the base class's inserts otherwise. doExecute settles the binding, collects reasons against the
// load, takes a quota and starts the load; executeRows then sends chunks, and finishWriting ends
// the load and fetches its counts. m_bulkLoad steers this path: a refusal sets it to 0, and later
// calls go to the base class. bindingMode_ must be fixed before the base class executes, because
// the overrides here test it. holdsQuota_ records a quota that has to be given back however the
// load ends.
const char kDB2FastLoadWriteSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/ODBC/DB2FastLoadWriteSqlStatement";
const char kLogFileVariable[] = "VARNHOLT_DB2LOGFILE";

constexpr int kMsgNotOptimal = 2089;          // DOPRFNOP
constexpr int kMsgVersionsTooLowForDefaults = 2346;  // DB2GENDF
constexpr int kMsgCommitInterval = 2884;      // CMTFAST
constexpr int kMsgAbortIfError = 2885;        // ABEFAST
constexpr int kMsgTooManyTargets = 2930;      // MULTTARG
constexpr int kMsgTriggers = 2120;            // TRIGGERS
constexpr int kMsgNoTriggerInformation = 2134;     // NOTRGINF
constexpr int kMsgCheckConstraints = 2537;         // CONSTRTC
constexpr int kMsgNoConstraintInformation = 2191;  // NOCSTINF
constexpr int kMsgReferentialConstraints = 2538;   // CONSTRTR
constexpr int kMsgLogFileCreated = 2125;      // LOGFLDB2
constexpr int kMsgRowsNotLoaded = 2126;       // REJECDB2
constexpr int kMsgVersionsTooLow = 2129;      // MINFLDB2
constexpr int kMsgNoLoadAuthority = 2124;     // LOADAUTH
constexpr int kMsgCheckPending = 2137;        // PENDINGS
// The lines of the load summary, in the order of the six figures after the heading.
constexpr int kSummaryHeading = 2683;         // DB2LOADSUMMARY
// Entry i is the text for figures[i] in appendLoadSummary, so the order matters and the numbers
// must not be sorted.
constexpr int kSummaryLines[] = {2685, 2684, 2692, 2687, 2679, 2680};

constexpr int32_t kNoLoadAuthority = -552;
constexpr uint32_t kPendingRecordBytes = 2048;

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string upper(const std::string& text) {
  std::string result = text;
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// A catalogue text with its one "%d" replaced by the figure written in full.
std::string summaryLine(int number, int64_t figure) {
  char text[kMessageTextCapacity] = {};
  message_text_copy_raw(number, text);
  std::string line = text;
  const std::string::size_type at = line.find("%d");
  // to_string keeps all 64 bits of the figure, which a real %d conversion would not. A text
  // without the mark is returned as it is, with the line end added.
  if (at != std::string::npos) line.replace(at, 2, std::to_string(figure));
  return line + "\n";
}
}  // namespace

// Mode 0 would mean that no load was asked for, so it is an internal error here. Mode 1 makes
// doExecute check triggers and constraints as well; other nonzero modes skip those checks.
DB2FastLoadWriteSqlStatement::DB2FastLoadWriteSqlStatement(DatabaseConnection* connection,
                                                           int32_t directPathMode,
                                                           int32_t tableDisposition)
    : OdbcWriteSqlStatement(connection, tableDisposition) {
  if (directPathMode == 0) reportInternalError(kDB2FastLoadWriteSqlStatementSource, 98);
  m_bulkLoad = directPathMode;
}

DB2FastLoadWriteSqlStatement::~DB2FastLoadWriteSqlStatement() {
  for (size_t i = 0; i < fastLoadBindFields_.size(); ++i) {
    // Only the fields made for columns the record lacks belong to this object. The others are
    // borrowed from m_bindFieldInformation and must not be deleted here.
    if (ownedBindFields_[i]) delete fastLoadBindFields_[i];
  }
  // A load abandoned without its end (a failure before the writing ended) keeps no quota.
  if (holdsQuota_) releaseQuota();
}

// The cast yields null for a manager of another kind or for none at all, so callers test the
// result before using it.
DB2FastLoadQuotaManager* DB2FastLoadWriteSqlStatement::quotaManager() const {
  return dynamic_cast<DB2FastLoadQuotaManager*>(getConnection()->getFastLoadQuotaManager());
}

void DB2FastLoadWriteSqlStatement::releaseQuota() {
  if (!holdsQuota_) return;
  // Cleared before the manager is called, so a second call, for instance from the destructor,
  // cannot give the same quota back twice.
  holdsQuota_ = false;
  if (DB2FastLoadQuotaManager* manager = quotaManager()) {
    manager->release(getConnection()->getDatabaseName());
  }
}

// Builds a fresh heading without reasons. Callers attach the reasons as associated messages, and
// doExecute reads an empty list of them as permission to load.
StatusMessage DB2FastLoadWriteSqlStatement::notOptimal() const {
  StatusMessage message(kMsgNotOptimal, getConnection()->getDatabaseName(), getTableName(), 0);
  message.setDisposition(1);
  return message;
}

// ---------------------------------------------------------------------------------------------
// Execution: the binding mode, the insert, and the decision for or against the load.

void DB2FastLoadWriteSqlStatement::doExecute(MessageWriterInterface& writer) {
  if (getTableName().empty()) reportInternalError(kDB2FastLoadWriteSqlStatementSource, 120);
  // Starting from an empty list keeps columns of an earlier execution out of the new description.
  tableColumns_ = ColumnList();
  describeTargetColumns(tableColumns_, writer);
  if (tableColumns_.isEmpty()) reportInternalError(kDB2FastLoadWriteSqlStatementSource, 123);
  decideBindingMode(writer);
  OdbcWriteSqlStatement::doExecute(writer);
  // Mode 1 replaces the insert text with one that has no column list, so the statement has to be
  // prepared with that text after the base class has run. The default indicators come last because
  // they are written into the row buffer using its final row length and row count.
  if (bindingMode_ == 1) {
    buildPositionalInsertText();
    getStatement()->prepare(getPreparedSqlText(), true);
    fillDefaultIndicators();
  }

  StatusMessage message = notOptimal();
  // The checks do not stop at the first hit, so one message can name several reasons.
  // needsColumnList, which asks the catalogue, runs here only when a version is too low to take a
  // column list.
  if (m_bulkLoad != 0) {
    if (!versionsSupportColumnList() && needsColumnList(writer)) {
      message.addAssociatedMessage(new StatusMessage(kMsgVersionsTooLowForDefaults, 2));
    }
    // The load commits its rows itself, as finishWriting assumes, which leaves no room for a
    // commit mode of the writer's own.
    if (m_commitMode != 0) message.addAssociatedMessage(new StatusMessage(kMsgCommitInterval, 2));
    if (isAbortIfError()) message.addAssociatedMessage(new StatusMessage(kMsgAbortIfError, 2));
  }
  if (m_bulkLoad == 1) checkTableOrganization(message, writer);
  if (message.getAssociatedMessages().empty()) {
    checkLargeObjectColumns(writer);
  } else {
    m_bulkLoad = 0;
  }
  if (m_bulkLoad != 0) {
    DB2FastLoadQuotaManager* manager = quotaManager();
    // The quota is taken after the other checks, so a load already refused for another reason does
    // not use up a place of the database.
    if (manager != nullptr && manager->acquire(getConnection()->getDatabaseName())) {
      holdsQuota_ = true;
    } else {
      // A connection of another driver kind carries no quota manager: no load is offered.
      m_bulkLoad = 0;
      message.addAssociatedMessage(new StatusMessage(kMsgTooManyTargets, 2));
    }
  }
  // The collected message is written only when no load is attempted. startLoad can still be
  // refused by the driver, and then it writes a message of its own.
  if (m_bulkLoad != 0) {
    startLoad(writer);
  } else {
    writer.writeMessage(message);
  }
}

// Mode 2 is the base class's binding with named columns; mode 1 binds the whole table by position.
// Versions that take a column list always get mode 2. Older versions get mode 1 unless a column
// default calls for a list; in that case mode 2 is chosen and doExecute turns the load down,
// leaving ordinary inserts.
void DB2FastLoadWriteSqlStatement::decideBindingMode(MessageWriterInterface& writer) {
  if (versionsSupportColumnList() || needsColumnList(writer)) {
    bindingMode_ = 2;
  } else {
    bindingMode_ = 1;
  }
}

// Expects three numbers separated by dots. A text with fewer than two dots, or with a part that
// parseLong rejects, counts as too old, so the doubtful case leads to the more careful path.
bool DB2FastLoadWriteSqlStatement::versionSupportsColumnList(const std::string& version) {
  const std::string::size_type first = version.find('.');
  if (first == std::string::npos) return false;
  const std::string rest = version.substr(first + 1);
  const std::string::size_type second = rest.find('.');
  if (second == std::string::npos) return false;
  long major = 0;
  long minor = 0;
  long fix = 0;
  if (!StringHelper::parseLong(version.substr(0, first), major, 0, INT32_MAX) ||
      !StringHelper::parseLong(rest.substr(0, second), minor, 0, INT32_MAX) ||
      !StringHelper::parseLong(rest.substr(second + 1), fix, 0, INT32_MAX)) {
    return false;
  }
  if (major != 8) return major > 8;
  // Reached only for major 8. 8.2.3 passes because 3 > 2, 8.2.2 does not, and 8.3.0 passes on the
  // minor number alone; 9.1.0 and 7.2.9 were already decided by the major number above.
  return minor >= 3 || (minor == 2 && fix > 2);
}

// Both version texts of the logon must qualify; one that is too old is enough to rule the column
// list out.
bool DB2FastLoadWriteSqlStatement::versionsSupportColumnList() {
  CLIConnectionWithExceptions* logon = getOdbcConnection()->getLogon();
  return versionSupportsColumnList(logon->getFirstVersionText()) &&
         versionSupportsColumnList(logon->getSecondVersionText());
}

// Returns the 1-based position in m_targetColumns, which also serves as the index into
// m_bindFieldInformation. 0 means that the record does not supply the column; if names repeat, the
// first match wins.
size_t DB2FastLoadWriteSqlStatement::findBindFieldForTableColumn(int32_t position) const {
  // The record's columns meet the table's by their names in upper case.
  const std::string name = upper(tableColumns_.getColumnInformation(position).getName());
  const ColumnList& mapped = m_targetColumns;
  for (int32_t n = 1; n <= mapped.getColumnCount(); ++n) {
    if (upper(mapped.getColumnInformation(n).getName()) == name) return static_cast<size_t>(n);
  }
  return 0;
}

bool DB2FastLoadWriteSqlStatement::needsColumnList(MessageWriterInterface& writer) {
  // The result is dropped, but the lookup below searches m_targetColumns, which has to be filled
  // by then.
  getTargetColumns(writer);
  std::map<std::string, int32_t> defaults;
  DB2TableOrganization organization(getConnection(), getTableName());
  organization.getColumnDefaults(defaults, writer);
  for (const auto& entry : defaults) {
    bool supplied = false;
    for (int32_t c = 1; c <= tableColumns_.getColumnCount(); ++c) {
      // This comparison is exact, unlike the upper-case one in findBindFieldForTableColumn. A
      // default whose name matches no table column stays unsupplied.
      if (tableColumns_.getColumnInformation(c).getName() == entry.first) {
        supplied = findBindFieldForTableColumn(c) != 0;
        break;
      }
    }
    // Kind 1 calls for a list even if the record supplies the column. Kinds 2 and 3 do so only for
    // a column left out: kind 2 on a supplied column moves on to the next entry, while on a
    // missing one it returns true.
    if (entry.second == 1) return true;
    if ((entry.second == 2 || entry.second == 3) && !supplied) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Binding mode 1: every table column by position.

void DB2FastLoadWriteSqlStatement::createBindFieldInformation(const ColumnList& columns,
                                                              MessageWriterInterface& writer) {
  OdbcWriteSqlStatement::createBindFieldInformation(columns, writer);
  // The base class has built m_bindFieldInformation by now, and mode 2 needs nothing beyond it.
  if (bindingMode_ != 1) return;
  if (tableColumns_.isEmpty()) reportInternalError(kDB2FastLoadWriteSqlStatementSource, 215);
  RecordLayout layout;
  layout.completeWithColumnList(tableColumns_);
  allColumnsSupplied_ = true;
  // The three lists run in parallel, and slot 0 is a filler so that the index equals the table's
  // column number. Table column 3, for example, is described by entry 3 of each.
  fastLoadBindFields_.assign(1, nullptr);
  ownedBindFields_.assign(1, false);
  supplyingBindFields_.assign(1, 0);
  const BindFieldList& fields = m_bindFieldInformation;
  for (int32_t c = 1; c <= tableColumns_.getColumnCount(); ++c) {
    const size_t supplying = findBindFieldForTableColumn(c);
    supplyingBindFields_.push_back(supplying);
    if (supplying != 0) {
      // Borrowed from the base class's list, hence the false ownership flag.
      fastLoadBindFields_.push_back(static_cast<OdbcBindFieldInformation*>(fields[supplying]));
      ownedBindFields_.push_back(false);
      continue;
    }
    allColumnsSupplied_ = false;
    // A missing column still needs a descriptor, because its parameter must be bound with a type,
    // size and digits although the record holds no data for it.
    auto* field = new OdbcBindFieldInformation(getValueFormatConversionEnvironment(),
                                               getOdbcConnection(), getStatement());
    fastLoadBindFields_.push_back(field);
    ownedBindFields_.push_back(true);
    field->setColumnNumber(c);
    field->setUpForWrite(layout.getField(c), tableColumns_.getColumnInformation(c), true);
    if (field->getBindFormat() == nullptr)
      reportInternalError(kDB2FastLoadWriteSqlStatementSource, 236);
  }
}

int64_t DB2FastLoadWriteSqlStatement::getBindingBufferRecordLength() const {
  if (bindingMode_ == 0) reportInternalError(kDB2FastLoadWriteSqlStatementSource, 241);
  int64_t length = OdbcWriteSqlStatement::getBindingBufferRecordLength();
  if (bindingMode_ == 1 && !allColumnsSupplied_) {
    // Makes room at the end of each row for one indicator, shared by all columns the record does
    // not supply. With a length of 100 and an indicator of 8 bytes the row takes 108.
    length += getOdbcConnection()->getBindLengthSize();
  }
  return length;
}

void DB2FastLoadWriteSqlStatement::buildPositionalInsertText() {
  if (tableColumns_.isEmpty()) reportInternalError(kDB2FastLoadWriteSqlStatementSource, 249);
  // The first mark is written here and the loop adds the rest from column 2, so three columns give
  // "values (?, ?, ?)". This relies on the table having at least one column.
  std::string text = "insert  into " + quoteQualifiedName(getTableName()) + " values (?";
  for (int32_t c = 2; c <= tableColumns_.getColumnCount(); ++c) text += ", ?";
  m_preparedSqlText = text + ")";
}

// Writes the null indicator into the shared slot of every row of the buffer in advance, so no
// later step has to set it chunk by chunk. Nothing else may write to those last bytes of a row.
void DB2FastLoadWriteSqlStatement::fillDefaultIndicators() {
  if (allColumnsSupplied_) return;
  OdbcDatabaseConnection* connection = getOdbcConnection();
  const int32_t width = connection->getBindLengthSize();
  const int64_t value = connection->getNullIndicatorValue();
  const int64_t rowLength = parameterRowLength();
  for (int32_t row = 0; row < getBindingBufferRecordCount(); ++row) {
    // The slot is the last width bytes of the row: with a row length of 108 and a width of 8 it
    // starts at byte 100. memcpy is used because that address need not be aligned.
    unsigned char* at = parameterRow(static_cast<uint32_t>(row)) + rowLength - width;
    if (width == 8) {
      std::memcpy(at, &value, 8);
    } else if (width == 4) {
      // Narrowed as a number first, because copying four bytes straight out of the 64-bit value
      // would pick the wrong half on a big-endian machine.
      const auto narrow = static_cast<int32_t>(value);
      std::memcpy(at, &narrow, 4);
    } else {
      reportInternalError(kDB2FastLoadWriteSqlStatementSource, 268);
    }
  }
}

void DB2FastLoadWriteSqlStatement::bindParameters(uint32_t row) {
  // After a fall-back the rows are bound as the ordinary writer binds them: any row, whatever
  // the driver offers for parameter arrays.
  if (m_bindFieldInformation.size() < 2)
    reportInternalError(kDB2FastLoadWriteSqlStatementSource, 276);
  if (bindingMode_ != 1) {
    OdbcWriteSqlStatement::bindParameters(row);
    return;
  }
  const int32_t width = getOdbcConnection()->getBindLengthSize();
  unsigned char* base = parameterRow(row);
  // The same slot that fillDefaultIndicators filled; every column without a supplying field points
  // to it.
  unsigned char* shared = base + parameterRowLength() - width;
  for (size_t n = 1; n < fastLoadBindFields_.size(); ++n) {
    OdbcBindFieldInformation* field = fastLoadBindFields_[n];
    if (field->getBindFormat() == nullptr)
      reportInternalError(kDB2FastLoadWriteSqlStatementSource, 286);
    unsigned char* data = nullptr;
    unsigned char* indicator = shared;
    // A supplied column has its indicator directly in front of its data: with data at offset 24
    // and a width of 8, the indicator is at 16. For the others data stays null and the shared
    // indicator marks the value as null.
    if (supplyingBindFields_[n] != 0) {
      data = base + parameterDataOffset(supplyingBindFields_[n]);
      indicator = data - width;
    }
    getStatement()->bindParameter(static_cast<int32_t>(n), field->getBindTypeCode(),
                                  field->getSqlType(), field->getColumnSize(),
                                  field->getDecimalDigits(), data, field->getBindDataLength(),
                                  indicator);
  }
}

// ---------------------------------------------------------------------------------------------
// Reasons from the catalogue.

void DB2FastLoadWriteSqlStatement::checkTableOrganization(StatusMessage& message,
                                                          MessageWriterInterface& writer) {
  DB2TableOrganization organization(getConnection(), getTableName());
  // Each question brings two message numbers, one for an obstacle found and one for information
  // that could not be had. Both constraint questions share the second number.
  addBulkLoadCheckResult(organization.hasInsertTriggers(writer), message, &organization,
                         kMsgTriggers, kMsgNoTriggerInformation);
  addBulkLoadCheckResult(organization.hasCheckConstraints(writer), message, &organization,
                         kMsgCheckConstraints, kMsgNoConstraintInformation);
  addBulkLoadCheckResult(organization.hasReferentialConstraints(writer), message, &organization,
                         kMsgReferentialConstraints, kMsgNoConstraintInformation);
}

// ---------------------------------------------------------------------------------------------
// The log file and the load.

void DB2FastLoadWriteSqlStatement::createLogFile(MessageWriterInterface& writer) {
  std::unique_ptr<FileSystemObject> file(FileSystemObject::create());
  bool opened = false;
  char value[256];
  int length = static_cast<int>(sizeof value);
  if (getenv_into_buffer(kLogFileVariable, static_cast<int>(sizeof kLogFileVariable - 1), value,
                         &length) == 1 &&
      length > 0) {
    file->setPath(std::string(value, static_cast<size_t>(length)));
    // A file named by the variable is truncated on opening, so the log of an earlier load under
    // the same name is lost.
    opened = file->open(FileSystemObject::kRead | FileSystemObject::kWrite |
                            FileSystemObject::kCreate | FileSystemObject::kTruncate,
                        true);
  }
  // Reached without a usable variable and also when the named file could not be opened, so a bad
  // path does not stop the load.
  if (!opened) {
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    char stamp[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 come out as 2024 and 03. The fixed
    // widths make the names sort by time.
    std::snprintf(stamp, sizeof stamp, "%04d.%02d.%02d.%02d.%02d.%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const std::string base =
        "talvane_" + getConnection()->getDatabaseName() + "_" + getTableName() + "_" + stamp;
    opened = file->createUniqueFile(base, ".log",
                                    FileSystemObject::kRead | FileSystemObject::kWrite, "");
  }
  // Without a log file the load still goes ahead. A name left empty makes appendLoadSummary return
  // at once and suppresses the message about rows not loaded.
  if (!opened) return;
  logFileName_ = file->getPath();
  // Only the name is passed on, to useLoadInterface, so this handle is closed before the load is
  // started.
  file->close();
  writer.writeMessage(StatusMessage(kMsgLogFileCreated, getConnection()->getDatabaseName(),
                                    getTableName(), logFileName_, 0));
}

void DB2FastLoadWriteSqlStatement::startLoad(MessageWriterInterface& writer) {
  createLogFile(writer);
  // A refusal by the driver is not fatal: it is written as a message, the quota goes back, and the
  // rows are then sent as ordinary inserts.
  try {
    getStatement()->useLoadInterface(logFileName_);
  } catch (const ExceptionWithStatus& refused) {
    CLIStatementWithExceptions* statement = getStatement();
    StatusMessage message = notOptimal();
    // HY092 is ODBC's state for an unknown attribute or option, which here means that the driver
    // does not know the load interface. Any other state is reported with the driver's own text.
    if (statement->getSqlState() == "HY092") {
      message.addAssociatedMessage(new StatusMessage(kMsgVersionsTooLow, 2));
    } else {
      message.addAssociatedMessage(
          new StatusMessage(static_cast<int>(getOdbcConnection()->getErrorMessageNumber()),
                            statement->getDiagnosticText(), 2));
    }
    writer.writeMessage(message);
    m_bulkLoad = 0;
    releaseQuota();
  }
}

// Sends the rows from first up to but not including end as one chunk of the load. Code 0 is
// success, code 1 is success with something to report, and the rest are failures, of which only a
// missing load authority is survived.
uint64_t DB2FastLoadWriteSqlStatement::executeRows(void* boundData, uint32_t first, uint32_t end,
                                                   const unsigned char* data, uint32_t length,
                                                   MessageWriterInterface& writer) {
  if (m_bulkLoad == 0) {
    return OdbcWriteSqlStatement::executeRows(boundData, first, end, data, length, writer);
  }
  CLIStatementWithExceptions* statement = getStatement();
  OdbcDatabaseConnection* connection = getOdbcConnection();
  // The row has to be selected before execution, so that the parameters point at the start of this
  // chunk. With first 10 and end 25 the count set next is 15.
  selectRow(first);
  statement->setParameterRowCount(end - first);
  const uint32_t code = statement->execute(false);
  if (code == 0) return 0;  // the loaded rows are counted at the end
  if (code == 1) {
    // The diagnostic is written as a message and the chunk still counts as sent.
    writer.writeMessage(StatusMessage(static_cast<int>(connection->getErrorMessageNumber()),
                                      statement->getDiagnosticText(), 2));
    return 0;
  }
  // Both the native code and the SQLSTATE must match before the failure is taken as missing
  // authority; a match on one alone goes on to the abort below.
  if (statement->getNativeError() == kNoLoadAuthority && statement->getSqlState() == "42502") {
    StatusMessage message = notOptimal();
    message.addAssociatedMessage(new StatusMessage(kMsgNoLoadAuthority,
                                                   connection->getDatabaseName(), getTableName(),
                                                   2));
    writer.writeMessage(message);
    // The load never started: the chunk goes in with ordinary inserts, and so does the rest.
    m_bulkLoad = 0;
    releaseQuota();
    OdbcWriteSqlStatement::executeRows(boundData, first, end, data, length, writer);
    return 0;
  }
  // Read before abortLoad, because a further call on the same statement replaces its diagnostics
  // and the cause of the failure would be lost.
  const std::string diagnostic = statement->getDiagnosticText();
  try {
    statement->abortLoad();
  } catch (const ExceptionWithStatus& failure) {
    // A failing abort is only written, so that the error which ended the load is the one thrown at
    // the end.
    writer.writeMessage(failure.getStatusMessage());
  }
  setIntegrityIfPending(writer);
  // With the switch at 0 a later finishWriting returns at once and does not try to end a load that
  // was aborted. The quota goes back before the throw.
  m_bulkLoad = 0;
  releaseQuota();
  throw ExceptionWithStatus(
      StatusMessage(static_cast<int>(connection->getErrorMessageNumber()), diagnostic, 2));
}

// ---------------------------------------------------------------------------------------------
// The end of the load.

void DB2FastLoadWriteSqlStatement::finishWriting(MessageWriterInterface& writer) {
  // Without a load the rows went through the base class, so there is nothing to end or to count
  // here.
  if (m_bulkLoad == 0) return;
  CLIStatementWithExceptions* statement = getStatement();
  try {
    statement->endLoad();
  } catch (const ExceptionWithStatus& failure) {
    // A failure to end the load is written as a message, and the steps below still run.
    writer.writeMessage(failure.getStatusMessage());
  }
  // Comes after the end of the load, and before the quota goes back, so the integrity check still
  // falls within the quota.
  setIntegrityIfPending(writer);
  releaseQuota();
  int64_t loaded = 0;
  int64_t rejected = 0;
  // These counts are the only source for the rows of the load, because executeRows returned 0 for
  // its chunks.
  statement->getLoadRowCounts(loaded, rejected);
  addLoaded(static_cast<uint64_t>(loaded));
  addRejected(static_cast<uint64_t>(rejected), 0);
  m_written = true;
  if (rejected > 0) {
    if (!logFileName_.empty()) {
      writer.writeMessage(StatusMessage(kMsgRowsNotLoaded, getConnection()->getDatabaseName(),
                                        getTableName(), logFileName_, 2));
    }
    // Set before the committed figures are copied below, so m_committedRejectedBytes carries the
    // same mark.
    m_rejectedBytes = UINT64_MAX;  // not known
  }
  // The load committed its rows itself.
  m_committedLoadedRows = m_loadedRows;
  m_committedRejectedRows = m_rejectedRows;
  m_committedRejectedBytes = m_rejectedBytes;
  appendLoadSummary();
}

void DB2FastLoadWriteSqlStatement::appendLoadSummary() {
  if (logFileName_.empty()) return;
  int64_t figures[6];
  // Taken after the load has ended, so the figures cover all its chunks.
  getStatement()->getLoadStatistics(figures);
  std::string text = summaryLine(kSummaryHeading, 0);
  for (int i = 0; i < 6; ++i) text += summaryLine(kSummaryLines[i], figures[i]);
  std::unique_ptr<FileSystemObject> file(FileSystemObject::create());
  file->setPath(logFileName_);
  // Opened for appending so that what the log already holds is kept. If it cannot be opened, the
  // summary is dropped without affecting the result of the load.
  if (!file->open(FileSystemObject::kRead | FileSystemObject::kWrite | FileSystemObject::kCreate |
                      FileSystemObject::kAppend,
                  true)) {
    return;
  }
  file->write(text.data(), static_cast<int64_t>(text.size()));
  file->close();
}

bool DB2FastLoadWriteSqlStatement::isCheckPending(MessageWriterInterface& writer) {
  std::string schema;
  std::string table;
  // When the table name carries no schema, the conditions on it are left out of both questions,
  // and a table of that name in any schema can match.
  splitQualifiedName(getTableName(), schema, table);
  // The names go into the literals with their quotes doubled.
  schema = DB2TableOrganization::literal(schema);
  table = DB2TableOrganization::literal(table);
  std::string first = "select TABNAME from SYSCAT.TABLES where STATUS='C' and TABNAME='" + table +
                      "'";
  if (!schema.empty()) first += "and TABSCHEMA='" + schema + "'";
  std::string second = "select NAME from SYSIBM.SYSTABLES where CHECKFLAG='C' and NAME='" +
                       table + "'";
  if (!schema.empty()) second += "and CREATOR='" + schema + "'";
  // The second catalogue is asked only if the first question threw. A question that runs settles
  // the matter, even with no records: the result is then false and the loop ends.
  for (const std::string& text : {first, second}) {
    std::unique_ptr<ReadSqlStatement> reading(getConnection()->createStatementToRead(false, true));
    // One record is enough, since only its existence counts and the name in it is not read.
    reading->limitBindingBufferRecordCount(1);
    reading->setSqlText(text);
    try {
      reading->execute(writer);
      unsigned char buffer[kPendingRecordBytes];
      uint32_t used = 0;
      uint32_t records = 0;
      reading->readIntoBuffer(buffer, sizeof buffer, used, records, writer);
      return records > 0;
    } catch (const ExceptionWithStatus&) {
      continue;
    }
  }
  // Neither question could be asked: the table is taken to be pending.
  return true;
}

void DB2FastLoadWriteSqlStatement::setIntegrityIfPending(MessageWriterInterface& writer) {
  if (!isCheckPending(writer)) return;
  // A separate statement on its own logon leaves the load's statement undisturbed, and
  // finishWriting still has to read the row counts from that one. Its destruction gives everything
  // back.
  std::unique_ptr<CLIStatementWithExceptions> statement(createCliStatementOnOwnLogon());
  statement->prepare("set integrity for " + getTableName() + " immediate checked", true);
  // Only code 0 ends quietly. Any other code becomes a message with the diagnostic attached and is
  // not thrown, so the caller carries on.
  if (statement->execute(false) == 0) return;
  StatusMessage message(kMsgCheckPending, getConnection()->getDatabaseName(), getTableName(), 2);
  message.addAssociatedMessage(
      new StatusMessage(static_cast<int>(getOdbcConnection()->getErrorMessageNumber()),
                        statement->getDiagnosticText(), 2));
  writer.writeMessage(message);
}
