// Bulk copy into ASE tables with its checks, single-row retries and fall-back to inserts.
#include "common/DatabaseIo/Sybase/SybaseBulkCopyWriteSqlStatement.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/DatabaseDataType.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/DatabaseIo/RejectedRecordReporter.h"
#include "common/DatabaseIo/Sybase/SybaseBindFieldInformation.h"
#include "common/DatabaseIo/Sybase/SybaseColumnFormat.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseConnection.h"
#include "common/DatabaseIo/Sybase/SybaseReadSqlStatement.h"
#include "common/DatabaseIo/Sybase/SybaseServiceWrapper.h"
#include "common/DatabaseIo/Sybase/SybaseTableOrganization.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {
// Loads rows into an ASE table in batches through the client's bulk copy, and hands over to the
// base class's row inserts when bulk copy is ruled out or refused. The shared switch is
// m_bulkLoad: once it is 0, the overrides pass their work to SybaseWriteSqlStatement. doExecute
// makes that choice and builds the column bindings, prepareTarget sees to it that a bulk copy is
// open, executeRows binds and sends a range of buffered rows, and closeHandle ends the copy. A
// non-null descriptor_ means a bulk copy is open, so it is cleared before a descriptor is finished
// or dropped for good.
const char kSybaseBulkCopyWriteSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/Sybase/SybaseBulkCopyWriteSqlStatement";
constexpr int kMsgRecordNotInserted = 2046;    // RECNOTIN
constexpr int kMsgNotOptimal = 2089;           // DOPRFNOP
constexpr int kMsgConstraints = 2118;          // CONSTRTS
constexpr int kMsgTriggers = 2120;             // TRIGGERS
constexpr int kMsgNoTriggerInformation = 2134;  // NOTRGINF
constexpr int kMsgSybaseError = 2163;          // SYBASE_ERROR
constexpr int kMsgBulkRefused = 2188;          // BLKINIFL
constexpr int kMsgNoConstraintInformation = 2191;  // NOCSTINF
constexpr int kMsgCommitInterval = 2884;       // CMTFAST
constexpr int32_t kRowsPerBatch = 32767;
constexpr int32_t kBulkFormat = 4096;
constexpr int32_t kBulkScale = -2562;
constexpr int32_t kBulkIdentityProperty = 3;

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// plain char can hold for non-ASCII bytes.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

SybaseBulkCopyWriteSqlStatement::SybaseBulkCopyWriteSqlStatement(DatabaseConnection* connection,
                                                                 int32_t directPath,
                                                                 int32_t tableDisposition)
    : SybaseWriteSqlStatement(connection, tableDisposition), tableDisposition_(tableDisposition) {
  // Only the choice and the buffer size are recorded here; the bulk copy itself is first tried in
  // doExecute.
  m_bulkLoad = directPath;
  setBindingBufferRecordCount(kRowsPerBatch);
}

SybaseBulkCopyWriteSqlStatement::~SybaseBulkCopyWriteSqlStatement() {
  // A descriptor still held here was not ended by closeHandle, so it is dropped without being
  // finished. The return code is ignored, since no exception may leave a destructor.
  if (descriptor_ != nullptr) m_wrapper->dropBulkCopy(descriptor_);
  // Entry 0 is null, which delete accepts.
  for (SybaseBindFieldInformation* field : tableFields_) delete field;
}

// From here on the overrides take their insert branch, with one row per buffer. Bindings already
// built for bulk copy are not undone; a caller that switches after setUpBulkCopy must discard them
// itself, as prepareTarget does.
void SybaseBulkCopyWriteSqlStatement::switchToInserts() {
  m_bulkLoad = 0;
  setBindingBufferRecordCount(1);
}

void SybaseBulkCopyWriteSqlStatement::doExecute(MessageWriterInterface& writer) {
  // m_bulkLoad is tested again before each step because the step before may have cleared it. With
  // table disposition 2 the open is only a probe: descriptor_ is null afterwards and prepareTarget
  // opens the real bulk copy later. With other dispositions the descriptor opened here stays in
  // use.
  if (m_bulkLoad != 0) checkFastLoadConditions(writer);
  if (m_bulkLoad != 0 && !openBulkCopy(writer, tableDisposition_ == 2)) switchToInserts();
  if (m_bulkLoad != 0) {
    setUpBulkCopy(writer);
  } else {
    SybaseWriteSqlStatement::doExecute(writer);
  }
}

// Gathers every reason against bulk copy under one message, so that the user sees them together. A
// single reason is enough to write the message and switch to inserts; with none, nothing is
// written and m_bulkLoad keeps its value.
void SybaseBulkCopyWriteSqlStatement::checkFastLoadConditions(MessageWriterInterface& writer) {
  SybaseDatabaseConnection* connection = getSybaseConnection();
  if (connection->getServerKind() == SybaseDatabaseConnection::kIq) {
    reportInternalError(kSybaseBulkCopyWriteSqlStatementSource, 74);
  }
  SybaseASETableOrganization organization(connection, getTableName());
  StatusMessage message(kMsgNotOptimal, connection->getDatabaseName(), getTableName(), 2);
  message.setSeverity(0);
  message.setDisposition(1);
  // Answer 1 adds the message for a condition that holds, and 0 the one for a condition that could
  // not be determined; other answers add nothing. For example, 0 from hasConstraints adds 2191,
  // with a copy of the failure kept by the organization object beneath it if there is one. An
  // unknown answer therefore also leads to inserts.
  auto add = [&](int32_t answer, int yes, int unknown) {
    if (answer == 1) {
      message.addAssociatedMessage(new StatusMessage(yes, 2));
    } else if (answer == 0) {
      auto* reason = new StatusMessage(unknown, 2);
      if (organization.getKeptFailure() != nullptr) {
        reason->addAssociatedMessage(new StatusMessage(*organization.getKeptFailure()));
      }
      message.addAssociatedMessage(reason);
    }
  };
  // Other non-zero direct paths go ahead without asking about constraints or triggers.
  if (m_bulkLoad == 1) {
    add(organization.hasConstraints(writer), kMsgConstraints, kMsgNoConstraintInformation);
    add(organization.hasEnabledInsertTrigger(writer), kMsgTriggers, kMsgNoTriggerInformation);
  }
  // This holds for every direct path: any commit mode other than 0 rules out bulk copy.
  if (m_commitMode != 0) message.addAssociatedMessage(new StatusMessage(kMsgCommitInterval, 2));
  if (!message.getAssociatedMessages().empty()) {
    writer.writeMessage(message);
    switchToInserts();
  }
}

bool SybaseBulkCopyWriteSqlStatement::openBulkCopy(MessageWriterInterface& writer, bool probe) {
  SybaseDiagnostics diagnostics = makeDiagnostics();
  SybaseServiceWrapper& w = *m_wrapper;
  SybaseDatabaseConnection* connection = getSybaseConnection();
  void* descriptor = nullptr;
  bool opened = w.allocateBulkCopy(connection->getConnectionHandle(), sybase::kVersion125,
                                   &descriptor) == sybase::kSucceed;
  if (opened) {
    // The property has to be set between allocation and initialization, because Client-Library
    // takes bulk-copy properties into account when the copy is initialized.
    int32_t on = 1;
    w.bulkCopyProperties(descriptor, sybase::kSet, kBulkIdentityProperty, &on, sybase::kUnused,
                         nullptr);
    const std::string name = quoteQualifiedName(getTableName());
    opened = w.initializeBulkCopy(descriptor, sybase::kBulkIn, name.data(),
                                  static_cast<int32_t>(name.size())) == sybase::kSucceed;
  }
  if (opened) {
    descriptor_ = descriptor;
    // A probe shows only that the client accepts the table. It returns true with descriptor_ null,
    // so a true result alone does not mean that a bulk copy is open. The member is cleared first
    // so that the destructor cannot drop the same descriptor again.
    if (probe) {
      int32_t rows = 0;
      descriptor_ = nullptr;
      diagnostics.checkReturnCode(w.finishBulkCopy(descriptor, sybase::kBulkAll, &rows));
      diagnostics.checkReturnCode(w.dropBulkCopy(descriptor));
    }
    return true;
  }
  diagnostics.collectMessageText();
  StatusMessage message(kMsgNotOptimal, connection->getDatabaseName(), getTableName(), 2);
  message.setSeverity(0);
  message.setDisposition(1);
  message.addAssociatedMessage(new StatusMessage(kMsgBulkRefused, 2));
  writer.writeMessage(message);
  // The descriptor is non-null here when allocation worked but initialization was refused; it
  // never reached descriptor_, so it must be dropped now.
  if (descriptor != nullptr) w.dropBulkCopy(descriptor);
  descriptor_ = nullptr;
  return false;
}

void SybaseBulkCopyWriteSqlStatement::prepareTarget(MessageWriterInterface& writer) {
  if (m_bulkLoad == 0) {
    SybaseWriteSqlStatement::prepareTarget(writer);
    return;
  }
  // Calls the grandparent on purpose, passing over the insert-based version in
  // SybaseWriteSqlStatement.
  WriteSqlStatement::prepareTarget(writer);
  // The descriptor is null here after the probe in doExecute. If the client now refuses, the bind
  // fields and target columns made for bulk copy are thrown away, and the base doExecute sets the
  // statement up again for inserts. The fields are deleted before the vector is cleared because it
  // holds plain pointers.
  if (descriptor_ == nullptr && !openBulkCopy(writer, false)) {
    switchToInserts();
    for (BindFieldInformation* field : m_bindFieldInformation) delete field;
    m_bindFieldInformation.clear();
    m_targetColumns = ColumnList();
    SybaseWriteSqlStatement::doExecute(writer);
  }
}

void SybaseBulkCopyWriteSqlStatement::describeTableColumns(ColumnList& columns,
                                                           MessageWriterInterface& writer) {
  if (getTableName().empty()) reportInternalError(kSybaseBulkCopyWriteSqlStatementSource, 160);
  SybaseReadSqlStatement reading(getConnection(), false);
  reading.setTableName(getTableName());
  const ColumnList& described = reading.describeColumns(writer);
  if (described.isEmpty()) reportInternalError(kSybaseBulkCopyWriteSqlStatementSource, 164);
  const ColumnList& marked = reading.completeColumnDescriptions(writer);
  // Column numbers count from 1. The list used is the completed one; the first description serves
  // only to detect a table without columns.
  for (int32_t n = 1; n <= marked.getColumnCount(); ++n) {
    ColumnInformation column(marked.getColumnInformation(n));
    // Date and time types carry no length of their own; their rows are laid out in the
    // client's date text, whose length the description gives.
    auto* format = dynamic_cast<SybaseColumnFormat*>(column.getColumnFormat());
    // For example, a date column without a length but with display length 26 gets length 26.
    // Columns of other value types are added as they were described.
    if (format != nullptr && format->getValueType() == 3 && !format->hasLength() &&
        format->hasDisplayLength()) {
      format->setLength(format->getDisplayLength());
    }
    columns.addColumn(column);
  }
}

// Works with two column lists: mapped holds the columns the records feed, table holds all columns
// of the target. Bulk copy binds by position in the table, so each table column needs a field of
// its own, fed or not. The column areas are allocated last, once the fields are complete.
void SybaseBulkCopyWriteSqlStatement::setUpBulkCopy(MessageWriterInterface& writer) {
  const ColumnList& mapped = getTargetColumns(writer);
  createBindFieldInformation(mapped, writer);
  ColumnList table;
  describeTableColumns(table, writer);
  RecordLayout layout;
  layout.completeWithColumnList(table);
  // A date and time column is bound in the client's date text, as the record fields that feed
  // it are: its field takes that form instead of plain characters, which no conversion reaches.
  for (int32_t i = 1; i <= table.getColumnCount(); ++i) {
    const ColumnFormat* format = table.getColumnInformation(i).getColumnFormat();
    if (format == nullptr || format->getValueType() != 3) continue;
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    designateSybaseCharDate(*creator, format->getDataType()->getTypeCode());
    std::unique_ptr<ValueFormat> text(creator->getValueFormat());
    layout.getField(i).setValueFormat(*text);
  }
  // The null entry 0 lets a table column number serve directly as index.
  tableFields_.assign(1, nullptr);
  for (int32_t i = 1; i <= table.getColumnCount(); ++i) {
    auto* field = static_cast<SybaseBindFieldInformation*>(newBindFieldInformation());
    // The field is stored before it is set up, so the destructor frees it even if one of the
    // checks below throws.
    tableFields_.push_back(field);
    field->setColumnNumber(i);
    // Every column starts as not fed; the name matching below sets the mark to 1.
    field->setFeedMark(0);
    field->setUpForWrite(layout.getField(i), table.getColumnInformation(i), false);
    if (field->getBindFormat() == nullptr) {
      if (field->getMessage() != nullptr) throw ExceptionWithStatus(*field->getMessage());
      reportInternalError(kSybaseBulkCopyWriteSqlStatementSource, 186);
    }
    // Unlike tableFields_, this vector has no filler entry: column 1 is at index 0, which is why
    // bindParameters reads identity_[i - 1].
    identity_.push_back(table.getColumnInformation(i).getAttributeFlag());
  }
  // Each record field's column, found by name among the table's columns.
  tableColumnOfField_.assign(m_bindFieldInformation.size(), 0);
  // With table columns A, B, C and records feeding c and then a, tableColumnOfField_ becomes 0, 3,
  // 1 and B keeps feed mark 0. Names are compared in upper case, so case differences do not
  // matter.
  for (int32_t c = 1; c <= mapped.getColumnCount(); ++c) {
    const std::string name = upper(mapped.getColumnInformation(c).getName());
    for (int32_t i = 1; i <= table.getColumnCount(); ++i) {
      if (upper(table.getColumnInformation(i).getName()) == name) {
        tableFields_[static_cast<size_t>(i)]->setFeedMark(1);
        tableColumnOfField_[static_cast<size_t>(c)] = i;
        break;
      }
    }
    // Column numbers start at 1, so 0 can only mean that no table column has this name.
    if (tableColumnOfField_[static_cast<size_t>(c)] == 0)
      reportInternalError(kSybaseBulkCopyWriteSqlStatementSource, 201);
  }
  allocateColumnAreas();
  locateFields();
}

// Points every bound table column at buffer row first. The addresses depend on that row, so
// binding is repeated for each range and, during a retry, for each single row.
void SybaseBulkCopyWriteSqlStatement::bindParameters(uint32_t first) {
  if (m_bulkLoad == 0) {
    SybaseWriteSqlStatement::bindParameters(first);
    return;
  }
  // Entry 0 is a filler, so fewer than two entries means there is no column to bind.
  if (m_columnAreas.size() < 2 || tableFields_.size() < 2)
    reportInternalError(kSybaseBulkCopyWriteSqlStatementSource, 214);
  SybaseDiagnostics diagnostics = makeDiagnostics();
  SybaseServiceWrapper& w = *m_wrapper;
  const auto rows = static_cast<size_t>(getBindingBufferRecordCount());
  for (size_t i = 1; i < tableFields_.size(); ++i) {
    SybaseBindFieldInformation* column = tableFields_[i];
    SybaseDataFormat format;
    std::memset(&format, 0, sizeof format);
    format.dataType = column->getBindTypeCode();
    format.format = kBulkFormat;
    format.maximumLength = column->getBindDataLength();
    format.scale = kBulkScale;
    format.precision = kBulkScale;
    format.count = getBindingBufferRecordCount();
    void* data = nullptr;
    int32_t* lengths = nullptr;
    int16_t* indicators = nullptr;
    if (column->getFeedMark() == 1) {
      // Turns tableColumnOfField_ around, from table column to record field. Feed mark 1 is set
      // together with that entry, so a match exists and field does not stay 0.
      size_t field = 0;
      for (size_t j = 1; j < tableColumnOfField_.size(); ++j) {
        if (tableColumnOfField_[j] == static_cast<int32_t>(i)) field = j;
      }
      ColumnArea& area = m_columnAreas[field];
      const auto length = static_cast<size_t>(m_bindFieldInformation[field]->getBindDataLength());
      // The buffer holds data in the record field's form, so its type and length replace those of
      // the table column.
      format.dataType = m_bindFieldInformation[field]->getBindTypeCode();
      format.maximumLength = static_cast<int32_t>(length);
      // Values lie one after another at a fixed width: with length 10 and first 3, the data starts
      // at byte 30, while lengths and indicators start at element 3.
      data = area.data.data() + first * length;
      lengths = area.lengths.data() + first;
      indicators = area.indicators.data() + first;
    } else {
      // A column that is not fed and is flagged in identity_ is left unbound.
      if (identity_[i - 1]) continue;
      // Other columns that are not fed are bound with no data and zero lengths and indicators.
      // These arrays are shared by all such columns and need no offset by first, since all entries
      // are equal. They are members because the client reads them only at the transfer, after this
      // method has returned.
      if (zeroLengths_.empty()) {
        zeroLengths_.assign(rows, 0);
        zeroIndicators_.assign(rows, 0);
      }
      lengths = zeroLengths_.data();
      indicators = zeroIndicators_.data();
    }
    diagnostics.checkReturnCode(w.bindBulkCopyColumn(descriptor_, static_cast<int32_t>(i), &format,
                                                     data, lengths, indicators));
  }
}

uint64_t SybaseBulkCopyWriteSqlStatement::executeRows(void* boundData, uint32_t first,
                                                      uint32_t end, const unsigned char* data,
                                                      uint32_t length,
                                                      MessageWriterInterface& writer) {
  if (m_bulkLoad == 0) {
    return SybaseWriteSqlStatement::executeRows(boundData, first, end, data, length, writer);
  }
  // Binding must come first, because the transfer takes its rows from the addresses bound last.
  bindParameters(first);
  return transferRows(first, end, data, length, writer);
}

uint64_t SybaseBulkCopyWriteSqlStatement::transferRows(uint32_t first, uint32_t last,
                                                       const unsigned char* data, uint32_t length,
                                                       MessageWriterInterface& writer) {
  SybaseDiagnostics diagnostics = makeDiagnostics();
  SybaseServiceWrapper& w = *m_wrapper;
  // last is exclusive, so rows 200 to 299 arrive as 200 and 300 and give 100.
  const auto n = static_cast<int32_t>(last - first);
  int32_t count = n;
  const int32_t transferred = w.transferBulkCopyRows(descriptor_, &count);
  int32_t done = 0;
  // The batch is ended either way: committed after a good transfer, cancelled after a failed one.
  // done receives the number of rows the client reports as copied.
  const int32_t finished = w.finishBulkCopy(
      descriptor_, transferred == sybase::kSucceed ? sybase::kBulkBatch : sybase::kBulkCancel,
      &done);
  RejectedRecordReporter reporter(data, length, this, &writer);
  uint64_t result = static_cast<uint64_t>(done < 0 ? 0 : done);
  bool retried = false;
  // Fewer rows than sent counts as a failure even if both calls succeed. Suppose 100 rows were
  // sent and done is 60: rows 60 to 99 are retried singly, and if 38 of them go in, the result is
  // 98.
  if (transferred != sybase::kSucceed || finished != sybase::kSucceed || done < n) {
    retried = true;
    if (done < 0 || transferred != sybase::kSucceed || finished != sybase::kSucceed) {
      if (done < 0) done = 0;
    }
    diagnostics.clearClientMessages();
    int32_t rest = 0;
    // The failed bulk copy is ended completely and replaced by a new one before the retry. The
    // count in rest is not used, and its messages are cleared so that they do not appear as the
    // cause of a later rejected row.
    w.finishBulkCopy(descriptor_, sybase::kBulkAll, &rest);
    diagnostics.clearClientMessages();
    void* descriptor = descriptor_;
    descriptor_ = nullptr;
    diagnostics.checkReturnCode(w.dropBulkCopy(descriptor));
    if (!openBulkCopy(writer, false)) {
      // The retry needs the bulk copy open again: the writing ends with the client's reason.
      throw ExceptionWithStatus(StatusMessage(
          kMsgSybaseError, "the bulk copy into " + getTableName() + " could not be reopened", 2));
    }
    result = static_cast<uint64_t>(done) +
             retryRowsSingly(static_cast<uint32_t>(done), static_cast<uint32_t>(n - done), first,
                             reporter);
  }
  addLoaded(result);
  // Under commit option 1 the rejections are not added here; instead, a rejection during the retry
  // marks the writing as finished.
  if (m_commitOption != 1) addRejectedFromReporter(reporter);
  if (m_commitOption == 1 && retried && reporter.getRejectedRecordCount() > 0) setFinished();
  return result;
}

// first counts from the start of the batch and bufferFirst is where the batch starts in the
// buffer: with first 60 and bufferFirst 200, the retry begins at buffer row 260. The return value
// counts only the rows written here.
uint64_t SybaseBulkCopyWriteSqlStatement::retryRowsSingly(uint32_t first, uint32_t count,
                                                          uint32_t bufferFirst,
                                                          RejectedRecordReporter& reporter) {
  SybaseDiagnostics diagnostics = makeDiagnostics();
  SybaseServiceWrapper& w = *m_wrapper;
  uint64_t written = 0;
  for (uint32_t r = first; r < first + count; ++r) {
    bindParameters(bufferFirst + r);
    int32_t one = 1;
    int32_t copied = 0;
    // Each row is sent and committed as a batch of its own, so a bad row does not take its
    // neighbours with it. The row counts as written only if both calls succeed and exactly one row
    // is reported.
    if (w.transferBulkCopyRows(descriptor_, &one) == sybase::kSucceed &&
        w.finishBulkCopy(descriptor_, sybase::kBulkBatch, &copied) == sybase::kSucceed &&
        copied == 1) {
      ++written;
      continue;
    }
    const StatusMessage cause(kMsgSybaseError, diagnostics.collectMessageText(), 2);
    reporter.reportRejectedRecord(rowRecords_[bufferFirst + r],
                                  StatusMessage(kMsgRecordNotInserted, messageTableName(), 2),
                                  cause);
    // Under commit option 1 the first rejection ends the retry; the rows after it are neither
    // tried nor reported.
    if (m_commitOption == 1) break;
  }
  return written;
}

void SybaseBulkCopyWriteSqlStatement::closeHandle() {
  if (m_bulkLoad == 0) {
    SybaseWriteSqlStatement::closeHandle();
    return;
  }
  // There may be no open bulk copy at this point, for instance after a probe alone; the command is
  // released in either case.
  if (descriptor_ != nullptr) {
    SybaseDiagnostics diagnostics = makeDiagnostics();
    int32_t rows = 0;
    void* descriptor = descriptor_;
    descriptor_ = nullptr;
    diagnostics.checkReturnCode(m_wrapper->finishBulkCopy(descriptor, sybase::kBulkAll, &rows));
    diagnostics.checkReturnCode(m_wrapper->dropBulkCopy(descriptor));
  }
  releaseCommand();
}
