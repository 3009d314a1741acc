// Export reads of Teradata tables and queries.
#include "common/DatabaseIo/Teradata/TeradataReadSqlStatement.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/DatabaseIo/BindBufferManager.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/Teradata/TeradataBindBuffer.h"
#include "common/DatabaseIo/Teradata/TeradataColumnFormat.h"
#include "common/DatabaseIo/Teradata/TeradataDatabaseConnection.h"
#include "common/DatabaseIo/Teradata/TeradataTableOrganization.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/TimeTraceReporter.h"
#include "common/HalvornEngine/HalvornEngineExecutionEnvironment.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"

using CLI = TeradataCLIEnvironmentWithExceptions;

namespace {
const char kTeradataReadSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/Teradata/TeradataReadSqlStatement";
constexpr int32_t kEventFetch = 105;  // the export's fetch, valued by its rows
constexpr int32_t kRowsPerBindingBuffer = 32767;
constexpr uint32_t kExportEncoding = 9;  // Default ASCII
}  // namespace

TeradataReadSqlStatement::TeradataReadSqlStatement(TeradataDatabaseConnection* connection)
    : SqlStatement(), IOSqlStatement(), TeradataIOSqlStatement(connection) {
  // This is only a starting value: doExecute replaces it with the row capacity of the first bind
  // buffer.
  setBindingBufferRecordCount(kRowsPerBindingBuffer);
}

// The export was created on the connection's session, so it has to be released here, while the
// bases still hold that connection.
TeradataReadSqlStatement::~TeradataReadSqlStatement() { CLI::deleteExport(export_); }

// Two driver objects get the same text: the export, kept in export_ for doExecute and the fetches,
// and a request that serves only to learn the result columns.
void TeradataReadSqlStatement::doDescribeColumns(MessageWriterInterface&) {
  TeradataSessionHolder* session = getTeradataConnection()->getSession();
  // The export takes its text once, when it is made; a later call finds export_ set and leaves it
  // alone.
  if (export_ == nullptr) {
    export_ = CLI::createExport(session);
    CLI::setExportSqlText(export_, getSqlText());
  }
  // The request is freed on return and also when describe throws.
  std::unique_ptr<TeradataRequestHolder> request(CLI::createRequest(session));
  CLI::setSqlText(request.get(), getSqlText());
  std::vector<TeradataColumnDescription> columns;
  CLI::describe(request.get(), columns);
  for (const TeradataColumnDescription& column : columns) {
    auto* format = new TeradataColumnFormat(
        new TeradataDataType(column.typeCode, column.typeName),
        static_cast<int32_t>(column.length), static_cast<int32_t>(column.precision),
        static_cast<int32_t>(column.scale), static_cast<int32_t>(column.characterLength),
        column.characterSetId);
    // Dates and times travel as text: their length is the text's, so that the records get
    // room for it.
    if (format->getValueType() == 3) {
      // A date gets 10 bytes, the other values of type 3 the byte length of their value format.
      // This has to happen before the format goes into the column description below.
      format->setLength(column.typeCode == teradata::kDate
                            ? 10
                            : static_cast<int32_t>(format->getValueFormat()->getByteLength()));
    }
    m_columnDescriptions.addColumn(
        ColumnInformation(column.name, getTableNameForMessages(), format, column.nullable != 0));
  }
}

const ColumnList& TeradataReadSqlStatement::completeColumnDescriptions(
    MessageWriterInterface& writer) {
  // Without a table name there is no primary index to look up, so the columns stay as described.
  if (getTableName().empty()) return m_columnDescriptions;
  TeradataTableOrganization organization(getTeradataConnection(), getTableName());
  std::vector<std::string> keys;
  organization.getPrimaryIndexColumns(keys, writer);
  ColumnList marked;
  for (int32_t n = 1; n <= m_columnDescriptions.getColumnCount(); ++n) {
    // Columns count from 1, and this is a local copy: the key mark reaches the list only through
    // marked. With keys {ID} and columns ID and Name, ID is marked true and Name false; a key
    // column that the query does not select has no effect.
    ColumnInformation column = m_columnDescriptions.getColumnInformation(n);
    bool key = false;
    for (const std::string& name : keys) key = key || name == column.getName();
    column.setKeyColumn(key);
    marked.addColumn(column);
  }
  m_columnDescriptions = marked;
  return m_columnDescriptions;
}

// The steps build on each other: the bind buffers must exist before their row capacity is read,
// and export_, made by doDescribeColumns, must be set before the export calls. The executed flag
// comes last, so an exception on the way leaves the statement not executed.
void TeradataReadSqlStatement::doExecute(MessageWriterInterface& writer) {
  if (getSqlText().empty()) reportInternalError(kTeradataReadSqlStatementSource, 171);
  prepare(writer);
  createRecordDescriptor();
  if (!usesPipelinedRead()) reportInternalError(kTeradataReadSqlStatementSource, 174);
  createBindBufferManager();
  auto* first = dynamic_cast<TeradataBindBuffer*>(getBindBufferManager()->getFirstBindBuffer());
  if (first == nullptr) reportInternalError(kTeradataReadSqlStatementSource, 177);
  // The stage buffers are sized for the rows one fetch can bring.
  setBindingBufferRecordCount(first->getRowCapacity());

  TeradataTableOrganization organization(getTeradataConnection(), getTableName());
  // The delete here and in the two calls below frees the object each call returns, whose content
  // is not used; export_ itself stays alive for the fetches.
  delete CLI::beginExportTable(export_, organization.getSchemaName(),
                               organization.getTableName(), organization.wasNameQualified());
  std::vector<StatusMessage> messages;
  delete CLI::startExport(export_, kExportEncoding, messages);
  // A start is expected to report at least one message, so an empty list counts as an internal
  // error.
  if (messages.empty()) reportInternalError(kTeradataReadSqlStatementSource, 186);
  for (const StatusMessage& message : messages) writer.writeMessage(message);
  delete CLI::prepareExportSession(export_);
  setExecuted(true);
}

// One call makes one fetch from the export into the given buffer, and false means that it brought
// no rows. The buffer must be a TeradataBindBuffer, since only that type can measure the rows
// placed in it.
bool TeradataReadSqlStatement::fetchIntoBindBuffer(BindBuffer* buffer, MessageWriterInterface&) {
  auto* teradata = dynamic_cast<TeradataBindBuffer*>(buffer);
  if (teradata == nullptr) reportInternalError(kTeradataReadSqlStatementSource, 196);
  unsigned char* area = teradata->getBufferStart();
  HalvornEngineExecutionEnvironment* environment = getConnection()->getExecutionEnvironment();
  TimeTraceReporter* reporter =
      environment != nullptr ? environment->getTimeTraceReporter() : nullptr;
  // The event stays -1 unless startEvent sets it, and endEvent runs only for a number of 0 or
  // more, so the fetch works the same with or without a time trace.
  int32_t event = -1;
  if (reporter != nullptr) reporter->startEvent(kEventFetch, event);
  const uint32_t rows = CLI::fetchRows(export_, area, teradata->getFreeSpace());
  if (reporter != nullptr && event >= 0) reporter->endEvent(event, rows);
  teradata->setRowCount(static_cast<int32_t>(rows));
  // fetchRows returns only a row count, so the bytes in use are measured from the rows themselves.
  // Both values are set for an empty fetch too, which keeps an earlier row count from remaining in
  // the buffer.
  teradata->setUsedLength(teradata->measureRows(area, rows));
  return rows != 0;
}

uint32_t TeradataReadSqlStatement::getBufferSizes(uint32_t& bufferBytes,
                                                  uint32_t& recordAreaBytes,
                                                  uint32_t& recordLength, uint32_t& first,
                                                  uint32_t& second) {
  BindBufferManager* manager = getBindBufferManager();
  // The manager is created in doExecute; until then the base class works out the sizes.
  if (manager == nullptr) {
    return ReadSqlStatement::getBufferSizes(bufferBytes, recordAreaBytes, recordLength, first,
                                            second);
  }
  const RecordDescriptor* descriptor = getRecordDescriptor();
  if (descriptor == nullptr) reportInternalError(kTeradataReadSqlStatementSource, 230);
  auto* buffer = dynamic_cast<VariableLengthColumnBindBuffer*>(manager->getFirstBindBuffer());
  if (buffer == nullptr) reportInternalError(kTeradataReadSqlStatementSource, 232);
  const uint64_t length = descriptor->getMinimumLength();
  recordLength = static_cast<uint32_t>(length);
  bufferBytes = buffer->getCapacity();
  // The product is formed in 64 bits and capped: a length of 500 gives 5000, while 500,000,000
  // would give 5,000,000,000 and becomes 4,294,967,295 instead of wrapping round.
  recordAreaBytes = static_cast<uint32_t>(std::min<uint64_t>(length * 10, UINT32_MAX));
  return recordAreaBytes;
}
