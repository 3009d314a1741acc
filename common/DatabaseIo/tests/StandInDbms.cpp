// The stand-in DBMS of the database layer's tests.
#include "common/DatabaseIo/tests/StandInDbms.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/ColumnTypeDescription.h"
#include "common/DatabaseIo/BindBufferManager.h"
#include "common/DatabaseIo/DatabaseDriverInformation.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/System/SystemThreadPool.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace standin {

namespace TALVANE_UNITY_ID {

// Simulates a DBMS in memory behind the database layer's driver, connection and statement
// interfaces. A driver makes a connection with a profile, and the profile decides the sizes of the
// length and indicator slots. The connection makes statements that look up scripted results by
// their SQL text. A read must be executed before it is fetched, because execution finds the result
// and resets the row cursor that each fetch moves on. Writes cut bound records into values and
// append them to table lists. Connections copied from one another share scripts, results and the
// executed texts, so mutexes guard the lists that parallel statements change.
const char kSource[] = "DatabaseIo/tests/StandInDbms";

// Seconds on the steady clock, whose zero point is arbitrary. Only differences between two calls
// mean anything, and setting the system time does not disturb them.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The three flags say which attributes a type takes. The value type selects the branch in
// ColumnFormatOf::createValueFormat, where 0 and 6 have no format.
struct TypeSpec {
  const char* name;
  int32_t code;
  bool length;
  bool precision;
  bool scale;
  int32_t valueType;
};

// Names are matched whole, parentheses included, so VARCHAR2() and VARCHAR2 need an entry each
// although they share code 1. Connection::getColumnTypeDescription lists the entries in this
// order.
const TypeSpec kTypes[] = {
    {"CHAR()", 96, true, false, false, 1},     {"VARCHAR()", 12, true, false, false, 1},
    {"VARCHAR2()", 1, true, false, false, 1},  {"VARCHAR2", 1, true, false, false, 1},
    {"NUMBER()", 2, false, true, true, 2},     {"INTEGER", 4, false, false, false, 2},
    {"DATE", 12, true, false, false, 3},       {"BITS()", 14, true, false, false, 4},
    {"RAW()", 23, true, false, false, 5},      {"BLOB", 113, false, false, false, 6},
    {"TIMESTAMP () WITH TIME ZONE", 181, false, true, false, 3},
    {"UNSUPPORTED", 999, true, false, false, 0},
};

// Searches by exact name. An unlisted name is an internal error instead of a default type, so a
// new type name must be added to kTypes before a test uses it.
const TypeSpec& typeOf(const std::string& name) {
  for (const TypeSpec& spec : kTypes) {
    if (name == spec.name) return spec;
  }
  reportInternalError(kSource, __LINE__);
}

// The creator ends with this function, while the format it made is passed to the caller, who has
// to delete it.
ValueFormat* fixedChar(uint32_t length, int encoding) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedChar(length, static_cast<EncodingEnum>(encoding));
  return creator->getValueFormat();
}

ValueFormat* fixedRaw(uint32_t length) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedRaw(length);
  return creator->getValueFormat();
}

}  // namespace TALVANE_UNITY_ID

using namespace TALVANE_UNITY_ID;

// Times of messages count from the making of the writer, not from the start of the statement that
// writes to it.
RecordingMessageWriter::RecordingMessageWriter() : start_(now()) {}

// The execution timer may write from its own thread while the test thread reads, hence the lock.
// The time is taken under the lock too, so the times in the list never run backwards.
void RecordingMessageWriter::writeMessage(const StatusMessage& message) {
  std::lock_guard<std::mutex> guard(mutex_);
  messages_.push_back(
      {message.getMessageId(), message.getArguments(), message.getSeverity(), now() - start_});
}

// Returns a copy made under the lock, so the caller can walk it while further messages arrive.
std::vector<WrittenMessage> RecordingMessageWriter::messages() {
  std::lock_guard<std::mutex> guard(mutex_);
  return messages_;
}

// Looks every 5 ms at a fresh copy and sleeps without the lock, so that writers can get in. The
// deadline is tested before each look, so a wait of 0 seconds returns false without looking.
bool RecordingMessageWriter::waitFor(int id, double seconds) {
  const double end = now() + seconds;
  while (now() < end) {
    for (const WrittenMessage& message : messages()) {
      if (message.id == id) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// With attributesKnown false the length, precision and scale flags are left as the base class set
// them until revealAttributes is called.
DataType::DataType(const std::string& name, bool attributesKnown)
    : DatabaseDataType(typeOf(name).code, name) {
  valueType_ = typeOf(name).valueType;
  if (attributesKnown) revealAttributes();
}

void DataType::revealAttributes() {
  const TypeSpec& spec = typeOf(getTypeName());
  hasLength_ = spec.length;
  hasPrecision_ = spec.precision;
  hasScale_ = spec.scale;
}

ColumnFormatOf::ColumnFormatOf(const std::string& typeName, int32_t length, int32_t precision,
                               int32_t scale, bool locale)
    : ColumnFormat(new DataType(typeName), length, precision, scale, -1, -1, false, -1),
      locale_(locale) {}

// The base class is constructed with a type whose flags are not yet set and with each attribute at
// -1. The flags follow once the base is complete.
ColumnFormatOf::ColumnFormatOf(const std::string& typeName)
    : ColumnFormat(new DataType(typeName, false), -1, -1, -1, -1, -1, false, -1), locale_(false) {
  // Casting const away is allowed here because the type object was created non-const in the
  // initializer above.
  static_cast<DataType*>(const_cast<DatabaseDataType*>(getDataType()))->revealAttributes();
}

int32_t ColumnFormatOf::getValueType() const {
  return static_cast<const DataType*>(getDataType())->getValueType();
}

// Counts its calls and makes a new format each time. A negative length, meaning none was given,
// becomes 0. VARCHAR() with length 4 has value type 1 and gives a fixed character format of 4
// bytes, in encoding 9 or, with locale set, 7.
ValueFormat* ColumnFormatOf::createValueFormat() {
  ++createCalls_;
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  const uint32_t length = getLength() < 0 ? 0 : static_cast<uint32_t>(getLength());
  switch (getValueType()) {
    case 1:
    case 3:
      creator->designateFixedChar(length, static_cast<EncodingEnum>(locale_ ? 7 : 9));
      break;
    case 2:
      creator->designateBinaryFloat(8);
      break;
    case 4:
      creator->designateBit(length);
      break;
    case 5:
      creator->designateFixedRaw(length);
      break;
    default:
      // BLOB with value type 6 and UNSUPPORTED with 0 end here, without a format.
      return nullptr;
  }
  return creator->getValueFormat();
}

// A result cell equal to this whole text is fetched as null. The control characters around it keep
// it apart from a cell holding the plain word NULL.
const char kNull[] = "\x01NULL\x01";

// The connection is kept a second time under its own type, so the scripts can be reached without a
// cast. With ownsConnection false the connection must outlive the statement.
ReadStatement::ReadStatement(Connection* connection, bool ownsConnection) : standIn_(connection) {
  setConnection(connection, ownsConnection);
}

ReadStatement::~ReadStatement() = default;

// The prepared text must match a key exactly. The pointer leads into a map node, which stays in
// place when other results are added but not when this one is erased.
const Result* ReadStatement::findResult() const {
  auto found = standIn_->results().find(getPreparedSqlText());
  return found == standIn_->results().end() ? nullptr : &found->second;
}

// An unknown text adds no columns and raises nothing here. doExecute is where it fails.
void ReadStatement::doDescribeColumns(MessageWriterInterface& writer) {
  const Result* result = findResult();
  if (result == nullptr) return;
  for (const Result::Column& column : result->columns) {
    const bool locale = false;
    m_columnDescriptions.addColumn(ColumnInformation(
        column.name, getTableNameForMessages(),
        new ColumnFormatOf(column.type, column.length, -1, -1, locale), column.nullable));
  }
}

void ReadStatement::doExecute(MessageWriterInterface& writer) {
  const std::string& text = getPreparedSqlText();
  // Recorded before the lookup, so a text that then fails with 9997 still shows among the executed
  // ones.
  standIn_->recordExecuted(text);
  result_ = findResult();
  if (result_ == nullptr) throw ExceptionWithStatus(StatusMessage(9997, text, 2));
  nextRow_ = 0;
  // Runs only when the caller gave no layout and the script asks for indicators. Each column
  // becomes a fixed character field of its length, and a nullable one also gets a one-byte raw
  // null indicator.
  if (m_recordLayout.getNumberOfFields() == 0 && standIn_->scripts().indicatorFormats) {
    for (const Result::Column& column : result_->columns) {
      FieldInformation field;
      const ColumnValueId id(column.name);
      field.setValueId(id);
      field.setColumnName(column.name);
      std::unique_ptr<ValueFormat> format(fixedChar(column.length, 9));
      field.setValueFormat(*format);
      if (column.nullable) {
        field.setNullIndicatorId(ColumnValueNullIndicatorId(id));
        std::unique_ptr<ValueFormat> indicator(fixedRaw(1));
        field.setNullIndicatorFormat(*indicator);
      } else {
        field.clearNullIndicator();
      }
      m_recordLayout.addField(field);
    }
  }
  prepare(writer);
  createRecordDescriptor();
  // The rows that fit the binding-buffer size, as the row-wise buffer measures a row.
  RowBuffer probe(standIn_->getProfile() == Profile::Odbc);
  // A single row is allocated just to learn the row length in this profile. The probe is dropped
  // when the method returns.
  probe.allocate(standIn_, &m_bindFieldInformation, 1);
  const uint64_t limit = dbio_binding_buffer_size();
  // Whole rows only: a limit of 1000 bytes with rows of 300 gives 3. A row longer than the limit
  // gives 0, which is raised to 1 so that a fetch can still advance. The script's maximum is
  // applied last and can lower the count again.
  uint64_t rows = limit / probe.getRowLength();
  if (rows < 1) rows = 1;
  if (rows > static_cast<uint64_t>(standIn_->scripts().maximumRows)) {
    rows = standIn_->scripts().maximumRows;
  }
  setBindingBufferRecordCount(static_cast<int32_t>(rows));
  createBindBufferManager();
  auto* first = dynamic_cast<RowBuffer*>(getBindBufferManager()->getFirstBindBuffer());
  // The count is set again from the capacity the first buffer really has, so that the statement
  // and its buffers agree.
  setBindingBufferRecordCount(first->getRowCapacity());
  // Comes last, so an exception in any step above leaves this call unreached.
  setExecuted(true);
}

BindFieldInformation* ReadStatement::newBindFieldInformation() {
  return new BindField(getValueFormatConversionEnvironment());
}

// Sized by m_rowsPerBindingBuffer, so doExecute settles the record count before it creates the
// buffer manager.
BindBuffer* ReadStatement::newBindBuffer() {
  auto* buffer = new RowBuffer(standIn_->getProfile() == Profile::Odbc);
  buffer->allocate(standIn_, &m_bindFieldInformation, m_rowsPerBindingBuffer);
  return buffer;
}

// There is no estimate before execution, when result_ is still null. Afterwards the number is
// exact and covers the whole result, including rows already fetched.
bool ReadStatement::getEstimatedRowCount(int64_t& rows, MessageWriterInterface&) {
  if (result_ == nullptr) return false;
  rows = static_cast<int64_t>(result_->rowCount());
  return true;
}

// Copies up to one buffer of rows from the cursor onwards and returns false once no row is left.
// With 5 rows and a capacity of 2, the calls deliver 2, 2 and 1 rows with true, then 0 with false.
// doExecute must have set result_ first.
bool ReadStatement::fetchIntoBindBuffer(BindBuffer* buffer, MessageWriterInterface& writer) {
  ++fetches_;
  if (result_->fetchDelay > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(result_->fetchDelay));
  }
  // Fetches are counted from 1, so a failingFetch of 2 fails the second fetch and 0 fails none.
  // The cursor has not moved when this throws.
  if (result_->failingFetch == fetches_) {
    throw ExceptionWithStatus(StatusMessage(9996, getPreparedSqlText(), 2));
  }
  auto* rows = dynamic_cast<RowBuffer*>(buffer);
  const int32_t capacity = rows->getRowCapacity();
  const int32_t lengthSize = standIn_->getBindLengthSize();
  const int32_t indicatorSize = standIn_->getBindIndicatorSize();
  // Held in 64 bits so that one memcpy serves slots of 2, 4 and 8 bytes. All bytes of -1 are
  // alike, so any leading part of it is again -1.
  const int64_t nullValue = standIn_->getNullIndicatorValue();
  const int64_t present = 0;
  const size_t columns = result_->columns.size();
  const uint32_t stride = rows->getRowLength();
  // The data lengths are read once and kept for later fetches. Entry 0 of the bind field list is
  // not a column, so column c is found at c + 1.
  if (dataLengths_.size() != columns) {
    dataLengths_.clear();
    for (size_t c = 0; c < columns; ++c) {
      dataLengths_.push_back((*rows->getBindFieldList())[c + 1]->getBindDataLength());
    }
  }
  const bool sharedSlots = rows->sharesLengthsWithIndicators();
  size_t packedWidth = 0;
  // The bytes of one packed row: columns of 4 and 2 bytes give 6.
  for (const Result::Column& column : result_->columns) packedWidth += column.length;
  // Packed rows hold no nulls and values of their slots' lengths: after the first row of a
  // fetch each row's length and indicator slots repeat the first row's, and values whose slots
  // lie side by side come as one block, as a client's array fetch moves them.
  unsigned char* rowStart = rows->getColumnLengths(0);
  unsigned char* firstData = rows->getColumnData(0);
  // Copying whole blocks relies on the order length slots, indicator slots, data within a row,
  // since everything before the data is copied as one piece.
  bool blockRows = result_->packed != nullptr && rowStart <= rows->getColumnIndicators(0) &&
                   rows->getColumnIndicators(0) < firstData;
  // The block copy also needs each bind slot to be exactly as long as its column and to follow the
  // previous one without a gap. With lengths 4 and 2, the second column must start 4 bytes after
  // the first. One mismatch sends the fetch to the value-by-value path.
  for (size_t c = 0; blockRows && c < columns; ++c) {
    const auto column = static_cast<int32_t>(c);
    blockRows = dataLengths_[c] == result_->columns[c].length &&
                (c == 0 || rows->getColumnData(column) ==
                               rows->getColumnData(column - 1) + dataLengths_[c - 1]);
  }
  // Writes row n of the fetch from result row next, value by value.
  const auto writeRow = [&](int32_t n, size_t next) {
    // Packed rows repeat after packedCycle rows: with a cycle of 3, result row 7 is packed row 1.
    const unsigned char* packed =
        result_->packed != nullptr
            ? result_->packed + (next % result_->packedCycle) * packedWidth
            : nullptr;
    // The column pointers refer to row 0 of the buffer, and adding n strides gives the same slot
    // in row n.
    const size_t offset = static_cast<size_t>(n) * stride;
    for (size_t c = 0; c < columns; ++c) {
      const auto column = static_cast<int32_t>(c);
      unsigned char* data = rows->getColumnData(column) + offset;
      unsigned char* length = rows->getColumnLengths(column) + offset;
      unsigned char* indicator = rows->getColumnIndicators(column) + offset;
      const int32_t dataLength = dataLengths_[c];
      const unsigned char* value = nullptr;
      int64_t valueLength = 0;
      bool isNull = false;
      if (packed != nullptr) {
        value = packed;
        valueLength = result_->columns[c].length;
        packed += valueLength;
      } else {
        const std::string& text = result_->rows[next][c];
        isNull = text == kNull;
        value = reinterpret_cast<const unsigned char*>(text.data());
        valueLength = static_cast<int64_t>(text.size());
      }
      // A longer value is cut to its slot, and the length slot then holds the cut length: 6
      // characters in a slot of 4 are stored as 4 with length 4.
      if (valueLength > dataLength) valueLength = dataLength;
      // One slot for both holds the null indicator of a null value, else the length.
      if (!sharedSlots || isNull) {
        // With a shared slot this is skipped for a present value, whose length belongs in the same
        // bytes.
        std::memcpy(indicator, isNull ? &nullValue : &present, indicatorSize);
      }
      if (lengthSize != 0 && !(sharedSlots && isNull)) {
        // Copies the leading bytes of a 64-bit count, which are its low bytes only on a
        // little-endian machine. A size of 0 means the profile has no length slot.
        std::memcpy(length, &valueLength, lengthSize);
      }
      // The data slot of a null is not touched, so it keeps whatever an earlier fill left there.
      if (!isNull) {
        std::memcpy(data, value, valueLength);
        // A DBMS that answers lengths leaves the rest of a slot as it was (here: zeros); one
        // without pads the value with blanks.
        if (valueLength < dataLength) {
          // The two characters ab in a slot of 4 are followed by two zero bytes where lengths are
          // reported, and by two blanks where the reader has only the slot itself.
          std::memset(data + valueLength, lengthSize != 0 ? 0 : ' ', dataLength - valueLength);
        }
      }
    }
  };
  // The row cursor in a local: the rows written may alias any member, which would otherwise be
  // stored and read again for every row.
  size_t next = nextRow_;
  const size_t rowCount = result_->rowCount();
  int32_t n = 0;
  // The cursor never passes rowCount, so the unsigned subtraction cannot wrap. With a capacity of
  // 100 and the cursor at 200 of 250 rows, 50 rows are written, and at 250 none.
  const int32_t rowsNow =
      static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(capacity), rowCount - next));
  if (blockRows && rowsNow > 0) {
    // An array fetch of packed rows: the first row is written value by value; every other row
    // holds the first row's slot bytes, written only into rows no earlier fetch left them in,
    // and its values as one block. The lines of the rows some rows ahead are asked for
    // ownership: the unloading processor read them from the buffer's previous fill, and taking
    // them back one at a time while writing would wait for each.
    writeRow(0, next++);
    // Spans everything from the first length slot to the first data byte, including any gap
    // between the slots.
    const size_t slotBytes = static_cast<size_t>(firstData - rowStart);
    // The packed row of result row next, moved along without a division a row.
    const unsigned char* const packedStart = result_->packed;
    const unsigned char* const packedEnd = packedStart + result_->packedCycle * packedWidth;
    // The first row has already moved the cursor on, so this is the source of buffer row 1. From
    // here a pointer comparison replaces the modulo.
    const unsigned char* packedRow = packedStart + (next % result_->packedCycle) * packedWidth;
    // Belongs to the buffer, not to the statement, because the fetches of one statement may fill
    // different buffers.
    const int32_t slotsKept = rows->packedSlotRows;
    constexpr int32_t kAhead = 16;
    for (n = 1; n < rowsNow; ++n, ++next) {
      const size_t offset = static_cast<size_t>(n) * stride;
      // Keeps the prefetch within the rows this fetch writes. With 20 rows only rows 1 to 3 look
      // ahead, to rows 17 to 19.
      if (n + kAhead < rowsNow) {
        unsigned char* ahead = firstData + offset + static_cast<size_t>(kAhead) * stride;
        // Touches one address in each 64-byte step, taken as the cache line size.
        for (size_t line = 0; line < packedWidth; line += 64) {
          __builtin_prefetch(ahead + line, 1);
        }
        // A row need not start on a line boundary, so the steps can miss its last line. A row of
        // 100 bytes starting 60 bytes into a line covers three lines: the steps reach two, and the
        // last byte reaches the third.
        __builtin_prefetch(ahead + packedWidth - 1, 1);
      }
      // Rows below slotsKept still hold these bytes from an earlier block fetch. If 50 rows are
      // kept and 100 are written, only rows 50 to 99 are copied.
      if (n >= slotsKept) std::memcpy(rowStart + offset, rowStart, slotBytes);
      std::memcpy(firstData + offset, packedRow, packedWidth);
      packedRow += packedWidth;
      if (packedRow == packedEnd) packedRow = packedStart;
    }
    // Takes the maximum because a shorter fetch leaves the slots of the rows behind it intact.
    rows->packedSlotRows = std::max(rows->packedSlotRows, rowsNow);
  } else {
    // Rows written value by value may hold differing lengths and indicators, so no slot bytes can
    // be counted on by a later block fetch.
    rows->packedSlotRows = 0;
    for (; n < rowsNow; ++n, ++next) writeRow(n, next);
  }
  nextRow_ = next;
  rows->setRowCount(n);
  {
    std::lock_guard<std::mutex> guard(standIn_->scripts().eventsMutex);
    // The final fetch is recorded too, as 0. The lock is needed because statements on further
    // connections add to the same list.
    standIn_->scripts().fetchedRows.push_back(n);
  }
  return n > 0;
}

std::string PartitionedStatement::getPartitionName(int32_t partition) {
  return "P" + std::to_string(partition);
}

// The base class runs first, then the script is looked up. Only two or more partition texts make
// the read partitioned. Using find here avoids adding an entry for a text that has none.
void PartitionedStatement::doExecute(MessageWriterInterface& writer) {
  ReadStatement::doExecute(writer);
  auto found = standIn_->scripts().partitions.find(getPreparedSqlText());
  setPartitionedRead(found != standIn_->scripts().partitions.end() && found->second.size() > 1);
}

// The index operator adds an empty list for a text without partitions, so the answer is then 0.
int32_t PartitionedStatement::getPartitionCount(MessageWriterInterface&) {
  return static_cast<int32_t>(standIn_->scripts().partitions[getPreparedSqlText()].size());
}

// A partition's statement: counts itself running from its making to its end.
class PartitionStatement : public ReadStatement {
 public:
  // Takes ownership of its connection, which was made for this one partition.
  PartitionStatement(Connection* connection, int32_t partition)
      : ReadStatement(connection, true), partition_(partition) {
    Connection::Scripts& scripts = standIn_->scripts();
    const int32_t now = ++scripts.running;
    int32_t most = scripts.mostRunning.load();
    // Raises the peak without a lock. A failed exchange reloads most, so the loop ends once this
    // count is stored or another thread has stored one at least as high. With now 3 and most 2, a
    // rival storing 4 first ends the loop with 4 kept.
    while (now > most && !scripts.mostRunning.compare_exchange_weak(most, now)) {
    }
    std::lock_guard<std::mutex> guard(scripts.eventsMutex);
    scripts.events.push_back("start " + std::to_string(partition_));
  }
  // Runs before the base destructor, so standIn_ can still be used although the statement owns
  // that connection.
  ~PartitionStatement() override {
    Connection::Scripts& scripts = standIn_->scripts();
    std::lock_guard<std::mutex> guard(scripts.eventsMutex);
    scripts.events.push_back("end " + std::to_string(partition_));
    --scripts.running;
  }

 protected:
  void doExecute(MessageWriterInterface& writer) override {
    // The wait comes after the constructor has counted this statement as running, which lets
    // partitions overlap long enough to show in mostRunning.
    if (standIn_->scripts().partitionDelay > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(standIn_->scripts().partitionDelay));
    }
    ReadStatement::doExecute(writer);
  }

 private:
  int32_t partition_;
};

// Partitions are numbered from 1 while their texts are stored from 0, so partition 1 takes the
// text at index 0. Each call makes a connection of its own, which requires standIn_ to be
// connected. The caller receives the statement.
ReadSqlStatement* PartitionedStatement::createPartitionStatement(int32_t partition,
                                                                 MessageWriterInterface&) {
  auto* statement =
      new PartitionStatement(static_cast<Connection*>(standIn_->createConnection()), partition);
  statement->setSqlText(standIn_->scripts().partitions[getPreparedSqlText()][partition - 1]);
  return statement;
}

// The connection is not owned and has to outlive the statement.
WriteStatement::WriteStatement(Connection* connection, int32_t disposition)
    : WriteSqlStatement(disposition), standIn_(connection) {
  setConnection(connection, false);
}

BindFieldInformation* WriteStatement::newBindFieldInformation() {
  return new BindField(getValueFormatConversionEnvironment());
}

BindBuffer* WriteStatement::newBindBuffer() {
  auto* buffer = new RowBuffer();
  buffer->allocate(standIn_, &m_bindFieldInformation, m_rowsPerBindingBuffer);
  return buffer;
}

// Builds one parameter mark for each column. Table s.t with columns a and b gives insert into
// "s"."t" ("a", "b") values (?, ?) when the quote is a double quote.
std::string WriteStatement::buildInsertText(const std::string& tableName,
                                            const std::vector<std::string>& columnNames) {
  std::string columns;
  std::string marks;
  for (size_t i = 0; i < columnNames.size(); ++i) {
    columns += (i ? ", " : "") + quoteIdentifier(columnNames[i]);
    marks += i ? ", ?" : "?";
  }
  return "insert into " + quoteQualifiedName(tableName) + " (" + columns + ") values (" + marks +
         ")";
}

// A text made for comparison in tests: table t, update column a and insert columns k and a give
// upsert "t" update "a" insert "k" "a". Both lists keep the caller's order.
std::string WriteStatement::buildUpsertText(const std::vector<std::string>& updateColumns,
                                            const std::vector<std::string>& insertColumns) {
  std::string text = "upsert " + quoteQualifiedName(getTableName()) + " update";
  for (const std::string& column : updateColumns) text += " " + quoteIdentifier(column);
  text += " insert";
  for (const std::string& column : insertColumns) text += " " + quoteIdentifier(column);
  return text;
}

// A table without scripted keys gets an empty key list.
void WriteStatement::findKeyColumns(MessageWriterInterface&) {
  setKeyColumns(standIn_->scripts().keyColumns[getTableName()]);
}

// The recorded text carries the quoted name, but the stored rows are found under the plain table
// name, the same key executeRows uses.
void WriteStatement::truncateTable(MessageWriterInterface&) {
  standIn_->recordExecuted("truncate table " + quoteQualifiedName(getTableName()));
  std::lock_guard<std::mutex> guard(standIn_->scripts().tablesMutex);
  standIn_->scripts().tables[getTableName()].clear();
}

// Returns whether autocommit is now on. Switching it off gives false, and switching it on gives
// true only if the script makes it available. The request is recorded in either case.
bool WriteStatement::setAutoCommit(bool on) {
  standIn_->recordExecuted(on ? "autocommit on" : "autocommit off");
  return on && standIn_->scripts().autoCommitAvailable;
}

void WriteStatement::commit() { standIn_->recordExecuted("commit"); }

// Only the call is recorded. Rows already appended to the tables stay there, so tests check the
// order of recorded calls, not the undoing of rows.
void WriteStatement::rollback() { standIn_->recordExecuted("rollback"); }

void WriteStatement::doExecute(MessageWriterInterface& writer) {
  standIn_->recordExecuted(getPreparedSqlText());
  const ColumnList& columns = getTargetColumns(writer);
  createBindFieldInformation(columns, writer);
  setBindingBufferRecordCount(standIn_->scripts().maximumRows);
  setExecuted(true);
}

// Binds without copying: boundData points at the caller's records, which must stay unchanged until
// executeRows has read them. With 18 bytes of 6-byte records and room for 2 rows, consumed is 12
// and rowsBound 2. The caller has to offer the rest again.
void WriteStatement::bindRecords(const unsigned char* data, uint32_t length, uint32_t& consumed,
                                 void*& boundData, uint32_t& rowsBound,
                                 MessageWriterInterface&) {
  // The bound rows are the records themselves: as many whole ones as a binding buffer holds.
  consumed = 0;
  rowsBound = 0;
  boundData = const_cast<unsigned char*>(data);
  while (consumed < length && rowsBound < static_cast<uint32_t>(m_rowsPerBindingBuffer)) {
    uint32_t recordLength = 0;
    // Stops at an incomplete record, leaving its bytes unconsumed. A length of 0 must stop as
    // well, since it would bind rows without advancing. The subtraction cannot wrap because
    // consumed is below length here.
    if (!getRecordDescriptor()->getRecordLength(data + consumed, &recordLength) ||
        recordLength == 0 || recordLength > length - consumed) {
      break;
    }
    consumed += recordLength;
    ++rowsBound;
  }
}

// Stores rows first up to but not including end of the bound records, and returns their number. A
// chunk from 2 to 5 handles 3 rows.
uint64_t WriteStatement::executeRows(void* boundData, uint32_t first, uint32_t end,
                                     const unsigned char*, uint32_t,
                                     MessageWriterInterface& writer) {
  // Executions are counted from 1. The chosen one fails before it stores a row or notes its chunk
  // size.
  if (++executions_ == standIn_->scripts().failingExecution) {
    throw ExceptionWithStatus(StatusMessage(9995, getTableName(), 2));
  }
  chunks_.push_back(end - first);
  const unsigned char* record = static_cast<const unsigned char*>(boundData);
  uint32_t recordLength = 0;
  // Records can differ in length, so the start of row first is found by stepping over the ones
  // before it.
  for (uint32_t row = 0; row < first; ++row) {
    getRecordDescriptor()->getRecordLength(record, &recordLength);
    record += recordLength;
  }
  const ColumnList& columns = getTargetColumns(writer);
  // Entry 0 of the bind list is not a field. The layout and the column list are numbered from 1 as
  // well, hence the i + 1 below.
  const size_t fields = m_bindFieldInformation.size() - 1;
  std::vector<uint32_t> results(fields, 0);
  for (uint32_t row = first; row < end; ++row) {
    getRecordDescriptor()->getRecordLength(record, &recordLength);
    std::unique_ptr<ProcessedRecordInformation> processed(
        getRecordDescriptor()->newProcessedRecordInformation());
    // The descriptor may return no processed information. Extraction is then handed a null
    // pointer.
    if (processed) processed->processRecord(record, recordLength);
    std::vector<std::string> values;
    bool adjusted = false;
    for (size_t i = 0; i < fields; ++i) {
      const FieldInformation& field = getRecordLayout().getField(static_cast<int32_t>(i + 1));
      ValueDescriptor* value = getRecordDescriptor()->getFieldValue(*field.getValueId());
      WorkBuffer work(nullptr, 0, UINT32_MAX);
      ValueSlice slice{nullptr, 0};
      ValueExtractionInformation extraction{};
      value->extractValueGrowing(record, recordLength, processed.get(), work, slice, extraction);
      std::string text(reinterpret_cast<const char*>(slice.data), slice.length);
      // The result list is reused for each row, so a mark from the previous row must be cleared.
      results[i] = 0;
      auto limit = standIn_->scripts().valueLimits.find(
          columns.getColumnInformation(static_cast<int32_t>(i + 1)).getName());
      size_t kept = text.size();
      while (kept > 0 && text[kept - 1] == ' ') --kept;
      // Trailing blanks do not count against the limit, and a value within it is stored with its
      // blanks. With a limit of 3, ab followed by three blanks stays whole, while abcd becomes abc
      // and is marked 257.
      if (limit != standIn_->scripts().valueLimits.end() && kept > limit->second) {
        text.resize(limit->second);
        results[i] = 257;
        adjusted = true;
      }
      values.push_back(text);
    }
    // Called once for a row with at least one cut value, passing the results of all its fields.
    // The row is stored afterwards with the cut values.
    if (adjusted) convertRow(results.data(), writer, record, recordLength, nullptr);
    {
      // The write stages of one graph write their tables at the same time.
      std::lock_guard<std::mutex> guard(standIn_->scripts().tablesMutex);
      // A statement without a table name keeps its rows under its SQL text instead.
      standIn_->scripts().tables[getTableName().empty() ? getSqlText() : getTableName()]
          .push_back(values);
    }
    record += recordLength;
  }
  addLoaded(end - first);
  return end - first;
}

SchemaListStatement::SchemaListStatement(Connection* connection,
                                         const std::vector<std::string>& candidates)
    : SchemaListSqlStatement(connection) {
  // Set after the base constructor has run, so the scripted texts replace any it may have chosen.
  m_candidateSqlTexts = candidates;
}

TableListStatement::TableListStatement(Connection* connection, const std::string& schema,
                                       int32_t tableType,
                                       const std::vector<std::string>& candidates)
    : TableListForSchemaAndTableTypeSqlStatement(connection, schema, tableType) {
  m_candidateSqlTexts = candidates;
}

CreateTableStatement::CreateTableStatement(Connection* connection) {
  setConnection(connection, false);
}

// Records the text and does nothing else. The table list gets its entry when a row is first
// written.
void CreateTableStatement::doExecute(MessageWriterInterface& writer) {
  static_cast<Connection*>(getConnection())->recordExecuted(getSqlText());
}

BlockingStatement::BlockingStatement(Connection* connection, const std::string& tableName,
                                     std::function<void()> call)
    : tableName_(tableName), call_(std::move(call)) {
  setConnection(connection, false);
}

// Counts each attempt, failing ones included. With one failure requested, the first run throws and
// the second does the work, leaving a count of 2.
void BlockingStatement::doExecute(MessageWriterInterface& writer) {
  ++runs_;
  if (failures_ > 0) {
    --failures_;
    throw ExceptionWithStatus(StatusMessage(9999, tableName_, 2));
  }
  // The timer has to be running before the call, because reportBlockedOperation is triggered while
  // the call is still busy.
  startExecutionTimer(writer);
  call_();
  stopExecutionTimer();
}

// May be called from the timer's thread while the statement's thread is inside its call, so the
// writer has to cope with both.
void BlockingStatement::reportBlockedOperation(MessageWriterInterface& writer) {
  writer.writeMessage(StatusMessage(3122, tableName_, 1));
}

// Starts with fresh scripts, results and executed texts. They are held through shared pointers, so
// copies made by createConnection work on the same ones.
Connection::Connection(Profile profile)
    : profile_(profile),
      scripts_(std::make_shared<Scripts>()),
      results_(std::make_shared<std::map<std::string, Result>>()),
      executed_(std::make_shared<std::vector<std::string>>()) {}

// One flag decides both questions: a further connection is made for the statement and owned by it,
// while otherwise this connection is used and must outlive the statement.
ReadSqlStatement* Connection::createStatementToRead(bool directRead, bool onFurtherConnection) {
  Connection* connection =
      onFurtherConnection ? static_cast<Connection*>(createConnection()) : this;
  ReadSqlStatement* statement = nullptr;
  if (scripts_->partitionedReads) {
    statement = new PartitionedStatement(connection, onFurtherConnection);
  } else {
    statement = new ReadStatement(connection, onFurtherConnection);
  }
  statement->setExecutionEnvironment(getExecutionEnvironment());
  return statement;
}

WriteSqlStatement* Connection::createStatementToWrite(int32_t, int32_t disposition) {
  auto* statement = new WriteStatement(this, disposition);
  statement->setExecutionEnvironment(getExecutionEnvironment());
  return statement;
}

std::string Connection::getCurrentSchema() {
  if (currentSchemaFails_) throw ExceptionWithStatus(StatusMessage(9994, 2));
  return getUserName();
}

CreateTableSqlStatement* Connection::createStatementToCreateTable() {
  return new CreateTableStatement(this);
}

ColumnFormat* Connection::createColumnFormat(const std::string& dataTypeText) {
  return new ColumnFormatOf(dataTypeText);
}

// Hands the caller an array made with new[], to be released with delete[]. The list is built first
// because the array needs its size.
void Connection::getColumnTypeDescription(ColumnTypeDescription*& descriptions, int32_t& count) {
  std::vector<ColumnTypeDescription> list;
  getColumnTypeDescription(list);
  count = static_cast<int32_t>(list.size());
  descriptions = new ColumnTypeDescription[list.size()];
  for (size_t i = 0; i < list.size(); ++i) descriptions[i] = list[i];
}

// The type flags are passed inverted. CHAR(), which takes a length only, gives false with 2000 for
// its length, then true with kNoValue for precision and for scale.
void Connection::getColumnTypeDescription(std::vector<ColumnTypeDescription>& descriptions) {
  for (const TypeSpec& spec : kTypes) {
    descriptions.emplace_back(spec.name, !spec.length, spec.length ? 2000 : 0, !spec.precision,
                              ColumnTypeDescription::kNoValue, !spec.scale,
                              ColumnTypeDescription::kNoValue, spec.code);
  }
}

// Whatever the format is, the column becomes a nullable VARCHAR() as long as the format's byte
// length. A binary format of 8 bytes gives length 8.
void Connection::getColumnInformation(const std::string& columnName, const ValueFormat& format,
                                      int32_t option, ColumnInformation& column) {
  column = ColumnInformation(columnName, "",
                             new ColumnFormatOf("VARCHAR()", static_cast<int32_t>(
                                                                 format.getByteLength()),
                                                -1, -1),
                             true);
}

DbmsId Connection::getDbmsId() {
  switch (profile_) {
    case Profile::Oracle:
      return kDbmsOracle;
    case Profile::Sybase:
      return kDbmsSybase;
    case Profile::Sap:
      return kDbmsSap;
    case Profile::Teradata:
      return kDbmsTeradata;
    case Profile::Odbc:
      return kDbmsOtherOdbc;
  }
  return kDbmsOtherOdbc;
}

// The list runs on a further connection, so this one must already be connected.
SchemaListSqlStatement* Connection::createSchemaListSqlStatement() {
  return new SchemaListStatement(static_cast<Connection*>(createConnection()),
                                 scripts_->schemaTexts);
}

TableListForSchemaAndTableTypeSqlStatement*
Connection::createTableListForSchemaAndTableTypeSqlStatement(const std::string& schema,
                                                               int32_t tableType) {
  return new TableListStatement(static_cast<Connection*>(createConnection()), schema, tableType,
                                scripts_->tableTexts);
}

// Where a profile offers kinds, the default is the first in its list. The Sap profile offers none
// and answers 0.
void Connection::getSupportedAuthenticationKinds(std::vector<int32_t>& kinds,
                                                 int32_t& defaultKind) {
  switch (profile_) {
    case Profile::Oracle:
      kinds = {2, 3, 1};
      defaultKind = 2;
      return;
    case Profile::Odbc:
      kinds = {1};
      defaultKind = 1;
      return;
    case Profile::Sap:
      kinds = {};
      defaultKind = 0;
      return;
    case Profile::Teradata:
    case Profile::Sybase:
      kinds = {2, 1};
      defaultKind = 2;
      return;
  }
}

// A size of 0 means that no length slot exists, and fetches then pad short values with blanks.
// These sizes and those of the indicators decide how fetchIntoBindBuffer writes a row, so change
// them together with the buffer layout.
int32_t Connection::getBindLengthSize() {
  switch (profile_) {
    case Profile::Oracle:
      return 0;
    case Profile::Odbc:
      return 8;
    default:
      return 4;
  }
}

int32_t Connection::getBindIndicatorSize() {
  switch (profile_) {
    case Profile::Oracle:
    case Profile::Sybase:
      return 2;
    case Profile::Odbc:
      return 8;
    default:
      return 4;
  }
}

int32_t Connection::getNullIndicatorValue() {
  return profile_ == Profile::Sap || profile_ == Profile::Teradata ? 0 : -1;
}

// Makes a second logon from a copy of this connection, with the same profile and shared scripts.
// It is an internal error to ask for one before this connection is connected.
DatabaseConnection* Connection::createConnection() {
  if (!isConnected()) reportInternalError(kSource, __LINE__);
  auto* further = new Connection(*this);
  // The copy took over the connected state. It is cleared for the logon and set again only after
  // doConnect has returned.
  further->setConnected(false);
  SilentMessageWriter silent;
  // A local copy, because doConnect takes the kind by reference and could change it.
  int32_t kind = further->getAuthenticationKind();
  further->doConnect(kind, silent);
  further->setConnected(true);
  return further;
}

// This simulation has no function or object lists, so a test that asks for one stops with an
// internal error, here and in the two methods below.
FindFunctionsSqlStatement* Connection::createFindFunctionsSqlStatement() {
  reportInternalError(kSource, __LINE__);
}

ObjectTreeSqlStatement* Connection::createObjectTreeSqlStatement() {
  reportInternalError(kSource, __LINE__);
}

FunctionListForObjectSqlStatement* Connection::createFunctionListForObjectSqlStatement(
    ObjectDescription*) {
  reportInternalError(kSource, __LINE__);
}

// A requested logon failure is used up before the throw, so the next attempt succeeds. Only
// successful logons are counted.
void Connection::doConnect(int32_t& kind, MessageWriterInterface& writer) {
  if (failLogon_) {
    failLogon_ = false;
    throw ExceptionWithStatus(StatusMessage(9998, getDatabaseName(), 2));
  }
  ++connects_;
}

void Connection::setConnectionAttributes(MessageWriterInterface& writer, int32_t kind) {
  // The base class goes first, so that the scripted character set below has the last word.
  DatabaseConnection::setConnectionAttributes(writer, kind);
  setCharacterSet(reportedCharacterSet_, reportedCharacterSetId_, 7);
}

std::string Connection::getDbmsName() {
  switch (profile_) {
    case Profile::Oracle:
      return "ORACLE";
    case Profile::Sybase:
      return "SYBASE";
    case Profile::Teradata:
      return "TERADATA";
    case Profile::Odbc:
      return "STANDIN-ODBC";
    case Profile::Sap:
      reportInternalError(kSource, __LINE__);
  }
  return std::string();
}

// Binds a column in its own format and ignores the field's. The clone is passed to the caller, so
// the column format can go away independently.
void BindField::mapColumnFormat(const ValueFormat& fieldFormat, ColumnFormat& columnFormat,
                                ValueFormat*& bindFormat, int32_t& typeCode, int32_t& length) {
  const ValueFormat* format = nullptr;
  try {
    format = columnFormat.getValueFormat();
  } catch (const RuntimeExceptionWithStatus&) {
    // A column format that cannot supply a value format leaves the three outputs as the caller set
    // them.
    return;
  }
  bindFormat = static_cast<ValueFormat*>(format->clone());
  typeCode = columnFormat.getDataType()->getTypeCode();
  length = static_cast<int32_t>(format->getByteLength());
}

// Used when the field itself decides: its format is cloned unchanged and bound under type code 96,
// the code of CHAR() in kTypes.
void BindField::mapFieldFormat(const ValueFormat& fieldFormat, ValueFormat*& bindFormat,
                               int32_t& typeCode, int32_t& length) {
  bindFormat = static_cast<ValueFormat*>(fieldFormat.clone());
  typeCode = 96;
  length = static_cast<int32_t>(fieldFormat.getByteLength());
}

Driver::~Driver() {
  if (deleteEntry_ != nullptr && wrapperObject_ != nullptr) deleteEntry_(wrapperObject_);
}

// Fetches the wrapper object at once and keeps the matching delete function, with which the
// destructor gives the object back.
void Driver::setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                               ServiceWrapperDeleteEntryPoint deleteEntry) {
  wrapperObject_ = getEntry();
  deleteEntry_ = deleteEntry;
}

DatabaseConnection* Driver::createConnection() {
  switch (kind_) {
    case 0:
      return new Connection(Profile::Oracle);
    case 1:
      return new Connection(Profile::Sybase);
    case 6:
      return new Connection(Profile::Teradata);
    case 7:
      return new Connection(Profile::Sap);
    default:
      return new Connection(Profile::Odbc);
  }
}

DatabaseDriverInformation* Driver::createDatabaseDriverInformation() {
  return newDatabaseDriverInformationOfKind(kind_);
}

void Driver::fillDataSourceNames(std::vector<std::string>& names) { names.push_back("standin"); }

OdbcDriver::~OdbcDriver() {
  if (deleteEntry_ != nullptr && wrapperObject_ != nullptr) deleteEntry_(wrapperObject_);
}

void OdbcDriver::setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                                   ServiceWrapperDeleteEntryPoint deleteEntry) {
  wrapperObject_ = getEntry();
  deleteEntry_ = deleteEntry;
}

// The return value tells whether the data source exists, and found whether it has the key. An
// unknown source leaves found and value untouched, and a known source without the key returns true
// with found false.
bool OdbcDriver::findDataSourceKey(const std::string& dataSource, const std::string& key,
                                   bool& found, std::string& value) {
  auto source = dataSources_->find(dataSource);
  if (source == dataSources_->end()) return false;
  auto entry = source->second.find(key);
  found = entry != source->second.end();
  if (found) value = entry->second;
  return true;
}

void OdbcDriver::fillDataSourceNames(std::vector<std::string>& names) {
  for (const auto& source : *dataSources_) names.push_back(source.first);
}

// Kinds 2 to 5 read the manager's own data sources through a pointer, so the manager must outlive
// those drivers.
DatabaseDriver* DriverManager::createDriver(int32_t kind, HalvornEngineExecutionEnvironment*) {
  if (kind >= 2 && kind <= 5) return new OdbcDriver(kind, &dataSources_);
  return new Driver(kind);
}

StageBuffers::StageBuffers(int32_t count, uint32_t size) {
  std::vector<DataBuffer*> buffers;
  for (int32_t i = 0; i < count; ++i) {
    buffers.push_back(new StageBuffer(static_cast<int32_t>(size), 0, StageBuffer::WRITE_BUFFER));
  }
  manager_ = std::make_unique<StageBufferManager>(buffers);
}

// A consumer still waiting for a buffer is released before the join, which would otherwise wait
// for it. The join itself is needed because destroying a joinable std::thread ends the program.
StageBuffers::~StageBuffers() {
  if (consumer_.joinable()) {
    manager_->releaseWaiters();
    consumer_.join();
  }
}

// Takes filled buffers on its own thread until the last one, a null buffer or the cancel count. A
// cancelAfter of 2 takes two buffers and then releases the waiters, 0 cancels at once and a
// negative value never matches. The results are written without a lock, so read them only after
// join.
void StageBuffers::startConsumer(int32_t cancelAfter) {
  consumer_ = std::thread([this, cancelAfter] {
    for (int32_t taken = 0;; ++taken) {
      if (taken == cancelAfter) {
        manager_->releaseWaiters();
        return;
      }
      DataBuffer* buffer = manager_->getFilledBuffer();
      if (buffer == nullptr) return;
      // The bytes are copied out before the buffer is reset and returned, since the producer may
      // refill it right away.
      filled.emplace_back(buffer->getBuffer(), buffer->getBuffer() + buffer->getFilledSize());
      // Read before reset, which may clear the mark, and before the buffer goes back to the
      // producer.
      const bool last = buffer->isLastBuffer();
      if (last) ++lastMarks;
      lastWasLast = last;
      buffer->reset();
      manager_->putFreeBuffer(buffer);
      if (last) return;
    }
  });
}

// Waits for the consumer to end by itself and releases nobody, so the producer must have delivered
// its last buffer or the wait been cancelled.
void StageBuffers::join() {
  if (consumer_.joinable()) consumer_.join();
}

// Each buffer is cut on its own, and a remainder shorter than a record is dropped: 14 bytes with a
// record length of 6 give two records. The record length must be above 0, or the inner loop does
// not advance.
std::vector<std::string> fixedRecords(const std::vector<std::vector<unsigned char>>& buffers,
                                      size_t recordLength) {
  std::vector<std::string> records;
  for (const auto& buffer : buffers) {
    for (size_t at = 0; at + recordLength <= buffer.size(); at += recordLength) {
      records.emplace_back(reinterpret_cast<const char*>(buffer.data()) + at, recordLength);
    }
  }
  return records;
}

RunEnvironment::RunEnvironment() {
  environment_.setIntegratedActivityScheduler(IntegratedActivityScheduler::create(
      SystemThreadPool::create(4), SystemThreadPool::create(4)));
  // The environment keeps the address of a member of this same object, so it must not be used
  // after the object has ended.
  environment_.setExecutionController(&controller);
}

}  // namespace standin
