// Teradata loads through the load utilities.
#include "common/DatabaseIo/Teradata/TeradataWriteSqlStatement.h"

#include <algorithm>
#include <cstring>

#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/DatabaseIo/RejectedRecordReporter.h"
#include "common/DatabaseIo/SchemaListSqlStatement.h"
#include "common/DatabaseIo/Teradata/TeradataColumnFormat.h"
#include "common/DatabaseIo/Teradata/TeradataDatabaseConnection.h"
#include "common/DatabaseIo/Teradata/TeradataTTUWriteStatementWithExceptions.h"
#include "common/DatabaseIo/Teradata/TeradataTableOrganization.h"
#include "common/DatabaseIo/Teradata/TeradataValidation.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/NotBuilt.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"

using CLI = TeradataCLIEnvironmentWithExceptions;

namespace {
const char kTeradataWriteSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/Teradata/TeradataWriteSqlStatement";
// The starting row count of a binding buffer; allocateRowBuffer lowers it when that many rows of
// the greatest length would pass the buffer limit.
constexpr int32_t kRowsPerBindingBuffer = 32767;
constexpr uint32_t kLongestRow = 65535;  // what the 2-byte row length can tell
constexpr int kMsgRecordNotInserted = 2046;  // RECNOTIN
constexpr int kMsgRecordTooLong = 2520;      // RTLD
constexpr int kMsgTruncateFailed = 2337;     // TBLNTRNC
constexpr int kMsgSomeNotInserted = 2490;    // SRCI
constexpr int kMsgUtilityError = 2334;
constexpr int kMsgInvalidUtility = 3029;     // IUST
constexpr int kMsgInvalidWorkDatabase = 3043;  // IWDS
constexpr int kMsgOrderNotGuaranteed = 3096;   // TOGL

// Statuses for which rejectRecord runs the conversion a second time so that its messages get
// written. A status of 0, the value statuses_ starts with, is not among them.
bool isReportableStatus(uint32_t status) {
  return (status >= 257 && status <= 259) || status == 65282;
}

// Hands a refused record's messages on as warnings: the other records are loaded, committed and
// counted, and the load's status ends the run with a warning. (Written as errors from the write
// stage, they failed the engine's run that fed the load whenever they arrived before that run
// had ended.) A target that stops at its first refused record keeps them as they are.
class TeradataRefusalWriter : public MessageWriterInterface {
 public:
  // Keeps only a reference, so the target writer has to outlive this object; rejectRecord holds
  // both within one call.
  explicit TeradataRefusalWriter(MessageWriterInterface& to) : to_(to) {}
  // The incoming message is const, so a copy is changed. The minimum caps the severity without
  // raising it: 2 becomes 1, while 0 stays 0. Associated messages are capped too, one level deep.
  void writeMessage(const StatusMessage& message) override {
    StatusMessage copy(message);
    copy.setSeverity(std::min(copy.getSeverity(), kWarning));
    for (StatusMessage* associated : copy.getAssociatedMessages()) {
      associated->setSeverity(std::min(associated->getSeverity(), kWarning));
    }
    to_.writeMessage(copy);
  }

 private:
  static constexpr int kWarning = 1;
  MessageWriterInterface& to_;
};
}  // namespace

TeradataWriteSqlStatement::TeradataWriteSqlStatement(TeradataDatabaseConnection* connection,
                                                     int32_t tableDisposition)
    : SqlStatement(),
      IOSqlStatement(),
      WriteSqlStatement(tableDisposition),
      TeradataIOSqlStatement(connection) {
  setBindingBufferRecordCount(kRowsPerBindingBuffer);
}

// Defined here and not in the header, where the load class is only declared: destroying load_
// through its unique_ptr needs the complete type.
TeradataWriteSqlStatement::~TeradataWriteSqlStatement() = default;

// One character field in a Unicode encoding is enough to switch the whole load to UTF-8, and later
// fields do not switch it back. Fields without a value format or with a value type other than 1
// have no say. doExecute has to call this before startLoad, which is given the resulting id.
int32_t TeradataWriteSqlStatement::determineClientEncoding() {
  int32_t encoding = kEncodingDefaultAscii;
  const RecordLayout& layout = getRecordLayout();
  for (int32_t n = 1; n <= layout.getNumberOfFields(); ++n) {
    const ValueFormat* format = layout.getField(n).getValueFormat();
    if (format == nullptr || getValueType(*format) != 1) continue;
    switch (ValueFormat::getEncoding(*format)) {
      case kEncodingUtf8: case kEncodingUtf16BE: case kEncodingUtf16LE: case kEncodingUtf32BE:
      case kEncodingUtf32LE:
        encoding = kEncodingUtf8;
        break;
      default:
        break;
    }
  }
  setClientEncoding(encoding);
  return encoding;
}

// The text stays empty on purpose: doExecute reports an internal error when it finds any SQL text.
// An empty column list is an internal error here.
std::string TeradataWriteSqlStatement::buildInsertText(const std::string&,
                                                       const std::vector<std::string>& columns) {
  if (columns.empty()) reportInternalError(kTeradataWriteSqlStatementSource, 128);
  return std::string();
}

// The names stored here are the ones doExecute later passes to the load object through
// getKeyColumns.
void TeradataWriteSqlStatement::findKeyColumns(MessageWriterInterface& writer) {
  TeradataTableOrganization organization(getTeradataConnection(), getTableName());
  std::vector<std::string> keys;
  organization.getPrimaryIndexColumns(keys, writer);
  setKeyColumns(keys);
}

// load_ stays null when doExecute refuses the load, and refused_ is set on the same paths, so the
// base class does not touch the target table then.
void TeradataWriteSqlStatement::prepareTarget(MessageWriterInterface& writer) {
  if (refused_ || load_ == nullptr) return;
  WriteSqlStatement::prepareTarget(writer);
}

void TeradataWriteSqlStatement::truncateTable(MessageWriterInterface& writer) {
  TeradataSimpleSqlStatement deleting(getConnection());
  deleting.setSqlText("delete from" + quoteQualifiedName(getTableName()));
  try {
    deleting.execute(writer);
  } catch (const AbstractExceptionWithStatus& exception) {
    // The database's own message is kept as the associated one, so the reader sees both the table
    // that was not emptied and the cause.
    StatusMessage failure(kMsgTruncateFailed, getTableName(), 2);
    failure.addAssociatedMessage(new StatusMessage(exception.getStatusMessage()));
    throw ExceptionWithStatus(failure);
  }
}

// There is no statement text to check in a utility load, so reaching this call is an internal
// error.
void TeradataWriteSqlStatement::checkSqlText(MessageWriterInterface&) {
  reportInternalError(kTeradataWriteSqlStatementSource, 186);
}

// The comparison ignores case. An empty text is valid too and leaves the choice of the utility to
// TeradataValidation.
bool TeradataWriteSqlStatement::isUtilityTextValid() const {
  const std::string utility = StringHelper::toUpperCase(getUtilitySettings().utility);
  return utility.empty() || utility == "FASTLOAD" || utility == "MLOAD" || utility == "TPUMP";
}

// Commit mode 1 settles the answer at once. Otherwise only a requested TPump can need the commit
// at the end, with disposition 2 or with a target estimated at zero rows. The text asked for is
// tested here, not the utility the validation chose.
bool TeradataWriteSqlStatement::needsEndOfTaskCommit() {
  if (m_commitMode == 1) return true;
  if (StringHelper::toUpperCase(getUtilitySettings().utility) != "TPUMP") return false;
  if (getTableDisposition() == 2) return true;
  int64_t rows = 0;
  SilentMessageWriter silent;
  // The estimate must both succeed and be zero. When it fails, the answer is false and the silent
  // writer keeps the failure out of the run's messages.
  return TeradataIOSqlStatement::getEstimatedRowCount(rows, silent) && rows == 0;
}

// Works in two ways. A work database named in the settings is looked up without regard to case
// among the server's schemas, and a missing one is reported as 3043. With none named, the database
// part of the target's name is stored as the work database, so a target in database sales gets
// sales; a name without a database leaves the settings unchanged.
void TeradataWriteSqlStatement::validateWorkDatabase(MessageWriterInterface& writer) {
  // A copy, so that the work database can be changed below and the whole set stored back.
  TeradataUtilitySettings settings = getUtilitySettings();
  if (!settings.workDatabase.empty()) {
    std::unique_ptr<SchemaListSqlStatement> list(
        getConnection()->createSchemaListSqlStatement());
    SilentMessageWriter silent;
    list->execute(silent);
    std::vector<std::string> names;
    list->getSchemaNames(names);
    const std::string wanted = StringHelper::toUpperCase(settings.workDatabase);
    bool found = false;
    for (const std::string& name : names) found = found || StringHelper::toUpperCase(name) == wanted;
    if (!found) {
      writer.writeMessage(StatusMessage(kMsgInvalidWorkDatabase, settings.workDatabase,
                                        getConnection()->getDatabaseName(), getTableName(), 2));
    }
    return;
  }
  std::string database;
  std::string table;
  splitQualifiedName(getTableName(), database, table);
  if (!database.empty()) {
    settings.workDatabase = database;
    setUtilitySettings(&settings);
  }
}

// Describes the columns to the load object in the order in which prepareColumns lays them out in
// the rows. Both walk m_bindFieldInformation from the same start, and a change of order or length
// in only one of them would make the load object misread the rows.
std::vector<TeradataColumnDescription> TeradataWriteSqlStatement::describeLoadColumns() {
  if (getTableName().empty()) reportInternalError(kTeradataWriteSqlStatementSource, 229);
  std::vector<TeradataColumnDescription> descriptions;
  // Entry 0 is not a column; the bound fields start at 1.
  for (size_t i = 1; i < m_bindFieldInformation.size(); ++i) {
    const BindFieldInformation* field = m_bindFieldInformation[i];
    const ColumnInformation& column = m_targetColumns.getColumnInformation(field->getColumnNumber());
    // The cast is unchecked: the target columns must carry Teradata formats.
    const auto* format = static_cast<const TeradataColumnFormat*>(column.getColumnFormat());
    TeradataColumnDescription description;
    description.name = column.getName();
    description.typeCode = format->getTypeCode();
    // The bind length, the same value prepareColumns puts into bindLength, and not the length of
    // the input field.
    description.length = field->getBindDataLength();
    description.characterLength = format->getCharacterLength();
    description.precision = format->getPrecision();
    description.scale = format->getScale();
    description.characterSetId = format->getCharacterSetId();
    descriptions.push_back(description);
  }
  return descriptions;
}

// Turns the bound fields into the plan the row builder works from, then sizes the row buffer. The
// order matters: the flag and columns_ feed both the plan and computeMaximumRowLength, whose
// result allocateRowBuffer divides by. It needs the bind information, so doExecute calls it after
// createBindFieldInformation.
void TeradataWriteSqlStatement::prepareColumns(bool sequenceColumn) {
  sequenceColumn_ = sequenceColumn;
  const BindFieldList& fields = m_bindFieldInformation;
  // With entry 0 unused, at least two entries are needed for one column.
  if (fields.size() < 2) reportInternalError(kTeradataWriteSqlStatementSource, 251);
  const RecordLayout& layout = getRecordLayout();
  columns_.clear();
  for (size_t i = 1; i < fields.size(); ++i) {
    const BindFieldInformation* bind = fields[i];
    if (bind->getBindFormat() == nullptr)
      reportInternalError(kTeradataWriteSqlStatementSource, 256);
    const int32_t number = bind->getColumnNumber();
    const FieldInformation& field = layout.getField(number);
    // The offset of a field is taken once from the layout and used for the whole load, which only
    // works when the fields do not vary in length.
    if (!field.getValueFormat()->isFixedLength()) {
      notbuilt_stop("not built: records with fields of varying length loaded into Teradata");
    }
    TeradataLoadColumn column;
    column.fieldOffset = static_cast<uint32_t>(layout.getFieldOffset(number));
    // Bits are rounded up to whole bytes, so a 12-bit indicator takes 2. A length of 0 means the
    // field has no null indicator.
    column.indicatorLength = field.getNullIndicatorFormat() != nullptr
                                 ? (field.getNullIndicatorFormat()->getBitLength() + 7) / 8
                                 : 0;
    column.valueLength = (field.getValueFormat()->getBitLength() + 7) / 8;
    column.bindLength = static_cast<uint32_t>(bind->getBindDataLength());
    column.fixed = bind->isBindFormatFixedLength();
    column.decimal = bind->getBindTypeCode() == teradata::kDecimal;
    column.converter = bind->getConverter();
    columns_.push_back(column);
  }
  // One status per column, filled by the row builder and read by rejectRecord for the record just
  // refused.
  statuses_.assign(columns_.size(), 0);
  rowBuilder_.plan(columns_, sequenceColumn_);
  maximumRowLength_ = computeMaximumRowLength();
  allocateRowBuffer();
}

// Adds up the longest row possible, including its own 2-byte length. A fixed column of 4 bytes and
// a variable one of up to 20 with the sequence column give 4 + 22 + 8 = 34 bytes of values, 3
// indicator bits in 1 byte, and so 2 + 1 + 34 = 37. It also sets indicatorBytes_.
uint32_t TeradataWriteSqlStatement::computeMaximumRowLength() {
  if (columns_.empty()) reportInternalError(kTeradataWriteSqlStatementSource, 281);
  uint64_t sum = 0;
  for (const TeradataLoadColumn& column : columns_) sum += column.bindLength + (column.fixed ? 0 : 2);
  const uint64_t bits = columns_.size() + (sequenceColumn_ ? 1 : 0);
  if (sequenceColumn_) sum += 8;
  indicatorBytes_ = static_cast<uint32_t>((bits + 7) / 8);
  const uint64_t length = 2 + indicatorBytes_ + sum;
  // The sum is kept in 64 bits, so an excessive length is caught here before it is narrowed to 32.
  if (length > UINT32_MAX / 2) reportInternalError(kTeradataWriteSqlStatementSource, 288);
  return static_cast<uint32_t>(length);
}

// Sizes the buffer for the worst case, so fillBindBuffer needs no space check per row. With rows
// of 37 bytes, 32767 rows take 1212379 bytes; under a limit of 1000000 the count drops to 27027
// and the size to 999999. At least one row is kept, even if it alone is longer than the limit.
void TeradataWriteSqlStatement::allocateRowBuffer() {
  uint64_t size = static_cast<uint64_t>(maximumRowLength_) * getBindingBufferRecordCount();
  const uint64_t limit = dbio_binding_buffer_size();
  if (size > limit) {
    setBindingBufferRecordCount(
        static_cast<int32_t>(std::max<uint64_t>(limit / maximumRowLength_, 1)));
    size = static_cast<uint64_t>(maximumRowLength_) * getBindingBufferRecordCount();
  }
  // The old buffer is freed first, so that both are not held at the same time.
  rowBuffer_.reset();
  // The slack comes on top of the room for the rows and is not counted in rowBufferSize_. The
  // nothrow form yields null on failure, which the next check turns into an internal error.
  rowBuffer_.reset(
      new (std::nothrow) unsigned char[size + TeradataRowBuilder::kRowBufferSlack]);
  if (rowBuffer_ == nullptr) reportInternalError(kTeradataWriteSqlStatementSource, 302);
  rowBufferSize_ = size;
}

// Chooses the utility, configures the load object and starts it. A refusal sets refused_, marks
// the statement finished and returns before load_ is created; prepareTarget and afterWriting rely
// on that. The columns must be bound, described and laid out before startLoad, and the sequence
// column must be settled before prepareColumns.
void TeradataWriteSqlStatement::doExecute(MessageWriterInterface& writer) {
  if (!getSqlText().empty()) reportInternalError(kTeradataWriteSqlStatementSource, 307);
  const ColumnList& columns = getTargetColumns(writer);
  TeradataDatabaseConnection* connection = getTeradataConnection();
  const TeradataUtilitySettings& settings = getUtilitySettings();
  if (!isUtilityTextValid()) {
    writer.writeMessage(StatusMessage(kMsgInvalidUtility, settings.utility,
                                      connection->getDatabaseName(), getTableName(), 2));
    refused_ = true;
    setFinished();
    return;
  }
  const int32_t disposition = getTableDisposition();
  // Only disposition 3 makes this true; for the others an empty list of update columns does not
  // count.
  const bool updateColumnsEmpty = disposition == 3 && m_updateColumns.empty();
  const int32_t serverVersion = connection->getServerVersion();
  TeradataValidation validation(connection, disposition, getTableName(), settings.utility,
                                m_commitMode, serverVersion, updateColumnsEmpty);
  const TeradataValidation::Outcome& outcome = validation.validate(writer);
  if (!outcome.proceed) {
    refused_ = true;
    setFinished();
    return;
  }

  TeradataSessionHolder* session = connection->getSession();
  std::unique_ptr<TeradataLoadHolder> holder;
  const std::string utility = outcome.utility;
  if (utility == "fastload") {
    holder.reset(CLI::createFastLoad(session));
  } else if (utility == "mload") {
    holder.reset(CLI::createMultiLoad(session));
  } else if (utility == "tpump") {
    holder.reset(CLI::createTPump(session));
  } else {
    reportInternalError(kTeradataWriteSqlStatementSource, 338);
  }
  load_.reset();
  // The holder gives up the load object to the wrapper, which load_ owns from here on.
  load_ = std::make_unique<TeradataTTUWriteStatementWithExceptions>(holder->release());

  // FastLoad for disposition 3 is accepted only with commit mode 1; another mode here contradicts
  // the validation's choice and is an internal error.
  if (utility == "fastload" && disposition == 3) {
    if (m_commitMode != 1) reportInternalError(kTeradataWriteSqlStatementSource, 347);
    writer.writeMessage(StatusMessage(kMsgOrderNotGuaranteed, 1));
  }
  sequenceColumn_ = outcome.sequenceColumn;
  if (sequenceColumn_) load_->enableSequenceColumn();
  load_->setEndOfTaskCommit(needsEndOfTaskCommit());
  validateWorkDatabase(writer);
  load_->setUtilityText(settings.utility);
  TeradataTableOrganization organization(connection, getTableName());
  load_->beginTable(organization.getSchemaName(), organization.getTableName(),
                    organization.wasNameQualified());
  determineClientEncoding();
  createBindFieldInformation(columns, writer);
  load_->setColumns(describeLoadColumns());
  load_->setColumnLists(getKeyColumns(), m_updateColumns, m_insertColumns);
  prepareColumns(sequenceColumn_);
  std::vector<StatusMessage> messages;
  load_->startLoad(static_cast<uint32_t>(getClientEncoding()), messages);
  // A start is expected to return at least one message, so an empty list is taken as an internal
  // error and not as silent success.
  if (messages.empty()) reportInternalError(kTeradataWriteSqlStatementSource, 366);
  for (const StatusMessage& message : messages) writer.writeMessage(message);
  load_->prepareSession(false);
  setCommitMode(m_commitMode, m_commitInterval, m_commitOption);
}

// Reports one refused record and counts it. The data and length describe the whole block, number
// is the record's position in it counted from 0, and record points at the refused one.
void TeradataWriteSqlStatement::rejectRecord(const unsigned char* data, uint32_t length,
                                             uint32_t number, const unsigned char* record,
                                             uint32_t recordLength, bool tooLong,
                                             MessageWriterInterface& target) {
  TeradataRefusalWriter warnings(target);
  MessageWriterInterface& writer = isAbortIfError() ? target : warnings;
  bool reportable = false;
  for (uint32_t status : statuses_) reportable = reportable || isReportableStatus(status);
  // The row builder leaves only status numbers, so the record is converted again with the writer
  // to get the messages for its fields. A row refused for its length skips this.
  if (!tooLong && reportable) convertRow(statuses_.data(), writer, record, recordLength, nullptr);
  RejectedRecordReporter reporter(data, length, this, &writer);
  StatusMessage message(kMsgRecordNotInserted, getTableName(), 2);
  if (tooLong) {
    message.addAssociatedMessage(new StatusMessage(
        kMsgRecordTooLong, getConnection()->getDatabaseName(), getTableName(), 2));
  }
  reporter.reportRecordInError(number, message);
  // Counted apart from addRejected, because afterWriting rebuilds the rejected total from this
  // count and the utility's error rows.
  ++conversionRejected_;
  addRejected(1, recordLength);
}

// Packs records until the block or the row capacity runs out; consumed tells how far it got, and
// refused records count as consumed. Rows of one shape go through a fast pass, others are built
// one by one. The rows stay in rowBuffer_, where executeRows picks them up.
void TeradataWriteSqlStatement::fillBindBuffer(const unsigned char* data, uint32_t length,
                                               uint32_t& consumed, const unsigned char*& rows,
                                               uint32_t& bytes, uint32_t& rowsBuilt,
                                               MessageWriterInterface& writer) {
  if (rowBuffer_ == nullptr) reportInternalError(kTeradataWriteSqlStatementSource, 446);
  consumed = 0;
  rowsBuilt = 0;
  uint32_t used = 0;
  uint32_t number = 0;
  const auto capacity = static_cast<uint32_t>(getBindingBufferRecordCount());
  RecordDescriptor* descriptor = getRecordDescriptor();
  // Records of a fixed length need not be asked for theirs.
  const uint32_t fixedLength = descriptor->getMinimumLength() == descriptor->getMaximumLength()
                                   ? descriptor->getMinimumLength()
                                   : 0;
  // When even the longest row fits the length field, the check per row can be skipped. The field
  // does not count its own 2 bytes, so a maximum of 65537 still fits.
  const bool rowsFit = maximumRowLength_ - 2 <= kLongestRow;
  if (fixedLength > 0 && rowsFit && rowBuilder_.hasSameShapeRows()) {
    // Nothing in these rows can fail: they are built in one pass.
    const uint32_t count = std::min(length / fixedLength, capacity);
    // Only whole records are taken: 1000 bytes of 300-byte records give 3 rows and consumed = 900.
    // The loop below then stops at once, because the remaining 100 bytes are less than a record or
    // the capacity is reached.
    used = static_cast<uint32_t>(rowBuilder_.buildSameShapeRows(data, fixedLength, count,
                                                                rowBuffer_.get(),
                                                                sequenceNumber_));
    consumed = count * fixedLength;
    rowsBuilt = count;
  }
  while (consumed < length && rowsBuilt < capacity) {
    const unsigned char* record = data + consumed;
    uint32_t recordLength = fixedLength;
    if (recordLength == 0 && !descriptor->getRecordLength(record, &recordLength)) break;
    // A length of 0 would keep the loop from advancing, and a record cut off at the end of the
    // block is left unconsumed.
    if (recordLength == 0 || recordLength > length - consumed) break;
    bool failed = false;
    const uint32_t rowBytes =
        rowBuilder_.build(record, rowBuffer_.get() + used, sequenceNumber_, statuses_.data(),
                          failed);
    const bool tooLong = !rowsFit && rowBytes - 2 > kLongestRow;
    // A refused row leaves used where it was, so the next row overwrites it. The sequence number
    // moves only with a kept row and therefore has no gaps, while number counts refused records as
    // well.
    if (failed || tooLong) {
      rejectRecord(data, length, number, record, recordLength, tooLong, writer);
    } else {
      used += rowBytes;
      ++rowsBuilt;
      if (sequenceColumn_) sequenceNumber_ += 1.0;
    }
    consumed += recordLength;
    ++number;
  }
  rows = rowBuffer_.get();
  bytes = used;
  // executeRows sends this many bytes; it is not passed through the arguments.
  bytesUsed_ = used;
}

// The pointer handed out is the statement's own row buffer, so its contents hold only until the
// next fill or a new allocation.
void TeradataWriteSqlStatement::bindRecords(const unsigned char* data, uint32_t length,
                                            uint32_t& consumed, void*& boundData,
                                            uint32_t& rowsBound,
                                            MessageWriterInterface& writer) {
  const unsigned char* rows = nullptr;
  uint32_t bytes = 0;
  fillBindBuffer(data, length, consumed, rows, bytes, rowsBound, writer);
  boundData = const_cast<unsigned char*>(rows);
}

// Sends the rows of the latest fillBindBuffer call as one piece, without looking at the bound data
// passed in. It must therefore follow bindRecords before another fill, with first = 0 and end as
// the number of rows bound.
uint64_t TeradataWriteSqlStatement::executeRows(void*, uint32_t first, uint32_t end,
                                                const unsigned char*, uint32_t,
                                                MessageWriterInterface&) {
  if (load_ == nullptr) reportInternalError(kTeradataWriteSqlStatementSource, 489);
  // The load commits by itself, so the rows of a buffer are never split into chunks.
  if (first != 0) reportInternalError(kTeradataWriteSqlStatementSource, 491);
  load_->sendRows(rowBuffer_.get(), bytesUsed_);
  // The rows count as loaded once they are sent; those the utility puts aside are taken off in
  // afterWriting.
  addLoaded(end - first);
  return end - first;
}

// Ends the load, settles the counts and only then throws, so the totals stand even when an error
// leaves this method. After a refusal there is no load to end.
void TeradataWriteSqlStatement::afterWriting(MessageWriterInterface& writer) {
  if (load_ == nullptr) return;
  bool succeeded = true;
  bool nothingApplied = false;
  uint64_t errorRows = 0;
  StatusMessage* error = nullptr;
  StatusMessage* information = nullptr;
  load_->endLoad(isFinished(), succeeded, nothingApplied, errorRows, error, information);
  // Ownership of both messages is taken at once, so they are freed on each way out, including the
  // throw.
  std::unique_ptr<StatusMessage> errorOwner(error);
  std::unique_ptr<StatusMessage> informationOwner(information);
  // The general utility error becomes the associated message of 2490, which names the database and
  // table. Other errors are passed on themselves, with the information attached; information
  // without an error is just written.
  if (errorOwner != nullptr && errorOwner->getMessageId() == kMsgUtilityError) {
    auto replaced = std::make_unique<StatusMessage>(
        kMsgSomeNotInserted, getConnection()->getDatabaseName(), getTableName(), 2);
    replaced->addAssociatedMessage(errorOwner.release());
    errorOwner = std::move(replaced);
  } else if (errorOwner != nullptr) {
    if (informationOwner != nullptr) errorOwner->addAssociatedMessage(informationOwner.release());
  } else if (informationOwner != nullptr) {
    writer.writeMessage(*informationOwner);
  }
  if (!succeeded) {
    m_written = false;
  } else if (nothingApplied) {
    m_loadedRows = 0;
    m_rejectedRows = 0;
  } else {
    // With 1000 rows sent, 7 error rows and 3 records refused in conversion, this gives 993 loaded
    // and 10 rejected. The comparison keeps the unsigned difference from wrapping when there are
    // more error rows than loaded ones.
    m_loadedRows = m_loadedRows > errorRows ? m_loadedRows - errorRows : 0;
    m_rejectedRows = conversionRejected_ + errorRows;
  }
  if (errorOwner != nullptr) throw ExceptionWithStatus(*errorOwner);
}
