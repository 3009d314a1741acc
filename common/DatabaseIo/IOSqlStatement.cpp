// The input/output statement base: text sources, the final-semicolon rule, bind field
// information, plain and bind buffers, and records of stage buffers shown in messages.
#include "common/DatabaseIo/IOSqlStatement.h"

#include <cstring>
#include <memory>

#include "common/DatabaseIo/BindBufferManager.h"
#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/DatabaseIo/InternalRecordInformation.h"
#include "common/DatabaseIo/TableID.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/RecordIterator.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/NotBuilt.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/Generic/Utilities/StringUtilityFunctions.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {

// Supplies what input and output statements have in common: the SQL text and table name, the
// binding of record fields to columns, the memory for rows and the views of records for messages.
// Fields and columns are paired by position, counted from 1, and the pairs are kept in
// m_bindFieldInformation, which alignBindFields later walks. Rows go either through plain buffers
// from allocateBuffers or through a bind buffer manager, and getNextBuffer hides which one is in
// use. The record functions at the end need the record descriptor to be set.
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/IOSqlStatement";
constexpr int kMsgParameterCountMismatch = 2072;  // SQLPAFNM
constexpr int kLargeObjectValueType = 6;
constexpr int32_t kBindBufferCount = 3;

}  // namespace

// The copy is made before the old bytes are deleted, so the source may lie inside the store
// itself. A length of 0 empties the store and leaves a null pointer.
void CarryOverStore::store(const unsigned char* bytes, uint32_t n) {
  unsigned char* copy = n != 0 ? new unsigned char[n] : nullptr;
  if (n != 0) std::memcpy(copy, bytes, n);
  delete[] m_bytes;
  m_bytes = copy;
  m_length = n;
}

// The destination must have room for the whole stored length; an empty store writes nothing.
void CarryOverStore::copyTo(unsigned char* destination) const {
  if (m_length != 0) std::memcpy(destination, m_bytes, m_length);
}

IOSqlStatement::IOSqlStatement() = default;

IOSqlStatement::~IOSqlStatement() {
  // The first entry is the null placeholder for column 0, and deleting null does nothing.
  for (BindFieldInformation* field : m_bindFieldInformation) delete field;
  m_bindFieldInformation.clear();
  // Only the owned list is deleted: m_freeBuffers and m_currentBuffer point to the same memory.
  for (auto buffer = m_ownedBuffers.rbegin(); buffer != m_ownedBuffers.rend(); ++buffer) {
    delete[] *buffer;
  }
  delete m_bindBufferManager;
  for (BindFieldInformation* field : m_parameterBindFieldInformation) delete field;
  delete m_parameterValues;
}

void IOSqlStatement::setTableName(const std::string& tableName) { m_tableName = tableName; }

void IOSqlStatement::setTableNameAndColumns(const std::string& tableName,
                                            const std::vector<std::string>& columnNames) {
  m_tableName = tableName;
  m_columnNames = columnNames;
}

void IOSqlStatement::setTableNameAndColumnLists(const std::string&,
                                                const std::vector<std::string>&,
                                                const std::vector<std::string>&,
                                                const std::vector<std::string>&,
                                                MessageWriterInterface&) {
  // This base refuses the call; a statement that works with column lists has to override it.
  reportInternalError(kSource, 171);
}

void IOSqlStatement::setSqlText(const std::string& sqlText) {
  m_sqlText = sqlText;
  // m_sqlText keeps the text as given, while m_preparedSqlText may lose its final semicolon below.
  // The connection has to be set before this call, since without one the semicolon stays.
  m_preparedSqlText = sqlText;
  DatabaseConnection* connection = getConnection();
  if (connection == nullptr || !connection->isTrailingSemicolonForbidden()) return;
  // Only a semicolon that ends the text (blanks and tabs aside) goes; one inside the text,
  // as in a quoted literal, stays. The blanks before it stay too.
  const std::string trimmed = StringHelper::trimBlanks(sqlText);
  size_t length = 0;
  const long last = find_last_of_any_mb(trimmed.c_str(), ";", &length);
  // In "SELECT 1;" the semicolon is at 8 with length 1, and 8 + 1 equals the size 9, so "SELECT 1"
  // remains. In "SELECT ';' x" it is also at 8, but the size is 12, so the text is kept. Only one
  // semicolon goes: "a;;" becomes "a;".
  if (last >= 0 && static_cast<size_t>(last) + length == trimmed.size()) {
    m_preparedSqlText = trimmed.substr(0, static_cast<size_t>(last));
  }
}

void IOSqlStatement::finish(int32_t) {
  // After the cancel, getNextBuffer gives null for a statement with a manager, so its caller must
  // be ready for that.
  if (m_bindBufferManager != nullptr) m_bindBufferManager->cancel();
  setFinished();
}

void IOSqlStatement::createBindFieldInformation(const ColumnList& columns,
                                                MessageWriterInterface& writer) {
  beforeBindFieldInformation();
  for (BindFieldInformation* field : m_bindFieldInformation) delete field;
  m_bindFieldInformation.clear();
  m_largeObjectColumns.clear();
  const int32_t count = columns.getColumnCount();
  // The counts must agree because field n is bound to column n: three columns and two fields throw
  // before any bind field is made.
  if (m_recordLayout.getNumberOfFields() != count) {
    throw ExceptionWithStatus(StatusMessage(kMsgParameterCountMismatch, std::to_string(count),
                                            std::to_string(m_recordLayout.getNumberOfFields()),
                                            2));
  }
  // The null entry at index 0 makes the index equal to the column number, so loops over this
  // vector start at 1.
  m_bindFieldInformation.push_back(nullptr);
  for (int32_t n = 1; n <= count; ++n) {
    const FieldInformation& field = m_recordLayout.getField(n);
    const ColumnInformation& column = columns.getColumnInformation(n);
    BindFieldInformation* bindField = newBindFieldInformation();
    bindField->setColumnNumber(n);
    bindField->setTableText(m_displayName);
    // The vector takes the bind field before it is initialised, so an exception from the next
    // steps does not lose it; the destructor or the next call deletes it.
    m_bindFieldInformation.push_back(bindField);
    initialiseBindFieldInformation(field, column, *bindField);
    if (const StatusMessage* message = bindField->getMessage()) {
      // A message of severity 2 ends the binding at this column; one of another severity is
      // written and the loop goes on.
      if (message->getSeverity() == 2) throw ExceptionWithStatus(*message);
      writer.writeMessage(*message);
    }
    // The field's value format decides here, not the column's type, and a field without a format
    // is not listed.
    if (field.getValueFormat() != nullptr &&
        getValueType(*field.getValueFormat()) == kLargeObjectValueType) {
      m_largeObjectColumns.push_back(n);
    }
  }
  afterBindFieldInformation();
}

unsigned char* IOSqlStatement::getNextBuffer() {
  // Without a manager each call gives the same buffer until m_currentBuffer is changed, and null
  // before allocateBuffers has run.
  if (m_bindBufferManager == nullptr) return m_currentBuffer;
  // A cancelled manager gives no buffer: there is no area to fill, and the caller stops when
  // it sees the statement finished.
  BindBuffer* buffer = m_bindBufferManager->takeEmptyBuffer();
  return buffer != nullptr ? buffer->getBufferStart() : nullptr;
}

void IOSqlStatement::splitTableName(std::string& schema, bool& schemaCaseSensitive,
                                    std::string& table, bool& tableCaseSensitive,
                                    MessageWriterInterface&) {
  splitQualifiedName(m_tableName, schema, table);
  DatabaseConnection* connection = getConnection();
  // A table name without a schema is taken to belong to the connection's user. The connection must
  // be set, as it is used without a check.
  if (schema.empty()) schema = connection->getUserName();
  schemaCaseSensitive = connection->isSchemaNameCaseSensitive();
  tableCaseSensitive = connection->isTableNameCaseSensitive();
}

void IOSqlStatement::setBindingBufferRecordCount(int32_t rows) {
  if (rows <= 0) reportInternalError(kSource, 664);
  // An announced small result keeps the buffers to that many rows also when the DBMS stores
  // the rows it computed after the announcement.
  if (m_expectedRecordCount > 0 && m_expectedRecordCount < rows) rows = m_expectedRecordCount;
  m_rowsPerBindingBuffer = rows;
}

void IOSqlStatement::limitBindingBufferRecordCount(int32_t rows) {
  // The count is stored even if no buffer size is known yet, so that a later
  // setBindingBufferRecordCount respects it. If 100 rows are already set, a limit of 20 lowers
  // them at once, while a limit of 200 changes nothing.
  m_expectedRecordCount = rows;
  if (m_rowsPerBindingBuffer > 0 && rows > 0 && rows < m_rowsPerBindingBuffer) {
    setBindingBufferRecordCount(rows);
  }
}

void IOSqlStatement::allocateBuffers(uint32_t size) {
  // Buffers are allocated once for a statement; a second call, or one after a current buffer was
  // set, is an internal error.
  if (!m_ownedBuffers.empty() || !m_freeBuffers.empty() || m_currentBuffer != nullptr) {
    reportInternalError(kSource, 714);
  }
  for (int32_t i = 0; i < m_bufferCount; ++i) {
    // A size of 0 still allocates one byte, while m_bufferSize keeps the 0.
    auto* buffer = new unsigned char[size == 0 ? 1 : size];
    m_ownedBuffers.push_back(buffer);
    m_freeBuffers.push_back(buffer);
  }
  m_bufferSize = size;
  // The current buffer also stays at the front of the free list. It is null only when
  // m_bufferCount gave no buffers at all.
  m_currentBuffer = m_freeBuffers.empty() ? nullptr : m_freeBuffers.front();
  if (m_currentBuffer == nullptr) reportInternalError(kSource, 726);
}

void IOSqlStatement::createBindBufferManager() {
  // The manager works with three buffers, whatever count was set before.
  m_bufferCount = kBindBufferCount;
  std::vector<BindBuffer*> buffers;
  for (int32_t i = 0; i < m_bufferCount; ++i) buffers.push_back(newBindBuffer());
  auto* manager = new BindBufferManager(buffers);
  // The old manager is deleted only after the new one exists, so a failure while building leaves
  // the old one in use.
  delete m_bindBufferManager;
  m_bindBufferManager = manager;
}

void IOSqlStatement::alignBindFields() {
  // createBindFieldInformation must have run: it leaves at least the placeholder entry, even for a
  // list without columns.
  if (m_bindFieldInformation.empty()) reportInternalError(kSource, 760);
  if (!needsEightByteAlignment()) return;
  for (size_t i = 1; i < m_bindFieldInformation.size(); ++i) {
    m_bindFieldInformation[i]->setPadding();
  }
}

void IOSqlStatement::close() {
  if (!isExecuted()) return;
  // The flag is cleared before the handle is closed, so a repeated close does nothing, also when
  // closeHandle has thrown.
  setExecuted(false);
  closeHandle();
}

TableID* IOSqlStatement::createTableID(MessageWriterInterface& writer) {
  std::string schema;
  std::string table;
  bool schemaCaseSensitive = false;
  bool tableCaseSensitive = false;
  splitTableName(schema, schemaCaseSensitive, table, tableCaseSensitive, writer);
  DatabaseConnection* connection = getConnection();
  // The caller owns the new TableID. Its schema is the user's name when the table name has none,
  // as splitTableName fills it in.
  return new TableID(table, tableCaseSensitive, schema, schemaCaseSensitive,
                     connection->getDatabaseName(), false, connection->getDbmsId());
}

// The first message becomes the exception and the others are attached to it in their order: of
// three, the second and third hang from the first. An empty list returns normally, so callers need
// no check of their own.
void IOSqlStatement::throwCollectedMessages(const std::vector<StatusMessage>& messages) {
  if (messages.empty()) return;
  StatusMessage first(messages.front());
  for (size_t i = 1; i < messages.size(); ++i) {
    first.addAssociatedMessage(new StatusMessage(messages[i]));
  }
  throw ExceptionWithStatus(first);
}

// Records are counted from 0 and the scan starts at the buffer's beginning each time, so number 2
// takes two steps. If the buffer has fewer records, record stays null and recordLength 0, which
// the caller must test.
void IOSqlStatement::locateRecord(const unsigned char* buffer, uint32_t length, uint32_t number,
                                  const unsigned char*& record, uint32_t& recordLength) {
  record = nullptr;
  recordLength = 0;
  if (m_recordDescriptor == nullptr) reportInternalError(kSource, 1140);
  std::unique_ptr<RecordIterator> scanner(m_recordDescriptor->newRecordIterator());
  if (scanner == nullptr) reportInternalError(kSource, 1142);
  scanner->start(buffer, length);
  for (uint32_t index = 0; scanner->getCurrentRecord() != nullptr; ++index) {
    if (index == number) {
      record = scanner->getCurrentRecord();
      recordLength = scanner->getCurrentLength();
      return;
    }
    scanner->next();
  }
}

void IOSqlStatement::extractRecordForMessage(const unsigned char* record, uint32_t length,
                                             WorkBuffer& scratch, const unsigned char*& view,
                                             uint32_t& viewLength,
                                             std::vector<uint32_t>* starts) {
  if (m_recordDescriptor == nullptr) reportInternalError(kSource, 1180);
  std::unique_ptr<ProcessedRecordInformation> processed(
      m_recordDescriptor->newProcessedRecordInformation());
  if (processed != nullptr && record != nullptr) processed->processRecord(record, length);
  const ValueSlice source{const_cast<unsigned char*>(record), length};
  // The view starts as the record itself. After the extraction it may point into scratch, so both
  // scratch and the record must live as long as the view is used.
  ValueSlice value = source;
  if (record != nullptr) {
    m_recordDescriptor->extractRecordValue(source, value, scratch, processed.get(), nullptr);
  }
  view = value.data;
  viewLength = value.length;
  if (starts == nullptr) return;
  // The record value is the fields' values one after another: each field starts where the
  // values before it end.
  starts->clear();
  // Positions count from 1 and each field gets an entry. Values of 4 and 3 bytes with a field
  // without a value between them give 1, 5, 5: a field that yields nothing shares its start with
  // the next one.
  uint32_t position = 1;
  for (int32_t n = 1; n <= m_recordLayout.getNumberOfFields(); ++n) {
    starts->push_back(position);
    const FieldInformation& field = m_recordLayout.getField(n);
    ValueDescriptor* fieldValue =
        field.hasValueId() ? m_recordDescriptor->getFieldValue(*field.getValueId()) : nullptr;
    // The start is already stored, so skipping the field only leaves the position where it is. For
    // a null record each field therefore starts at 1.
    if (fieldValue == nullptr || record == nullptr) continue;
    WorkBuffer work(nullptr, 0, UINT32_MAX);
    ValueSlice extracted{nullptr, 0};
    ValueExtractionInformation extraction{};
    if (fieldValue->extractValueGrowing(record, length, processed.get(), work, extracted,
                                        extraction) == ValueDescriptor::kFound) {
      position += extracted.length;
    }
  }
}
