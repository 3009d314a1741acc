// Read statements: select texts, description, record descriptor, and the reading of fetched
// rows into records (pipelined over three bind buffers, or serially), with the messages about
// values and records that had to be cut or converted.
#include "common/DatabaseIo/ReadSqlStatement.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "common/DatabaseIo/BindBufferManager.h"
#include "common/DatabaseIo/BindBufferValueAccessor.h"
#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/DatabaseIo/DBIoBuffer.h"
#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/DatabaseIo/InternalRecordInformation.h"
#include "common/FieldHandling/FixedValueWriting.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/Generic/System/ActivityID.h"
#include "common/Generic/System/ActivitySequencer.h"
#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/TimeTraceReporter.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/HalvornEngine/HalvornEngineExecutionController.h"
#include "common/HalvornEngine/HalvornEngineExecutionEnvironment.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/BindBufferUnloading.h"
#include "common/StageController/DataBuffer.h"
#include "common/StageController/HalvornActivity.h"
#include "common/StageController/HalvornUserRecordId.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {

const char kReadSqlStatementSource[] = "HalvornEngine/implementation/DatabaseIo/ReadSqlStatement";
constexpr int kMsgNoInputColumns = 1958;          // SSUI
constexpr int kMsgReadParameterCountMismatch = 2072;  // SQLPAFNM
constexpr int kMsgTruncatedThroughSql = 2036;     // values truncated, SQL statement
constexpr int kMsgValueTruncated = 2037;          // value from column truncated
constexpr int kMsgRecordCutThroughSql = 2043;     // record cut to 65535, SQL statement
constexpr int kMsgTruncatedFromTable = 2044;      // values truncated, table
constexpr int kMsgRecordCutFromTable = 2047;      // RETT
constexpr int kMsgNegativeMadeUnsigned = 2066;    // negative value made unsigned
constexpr int kMsgRecordTooLong = 2269;           // IRECLONG
constexpr int kMsgInvalidCharacters = 2558;       // invalid byte sequence
constexpr int kMsgInvalidData = 2696;             // invalid data
constexpr int kMsgTruncatedFromSource = 2833;     // RECTRNEG
constexpr uint8_t kEventUnloading = 84;
constexpr uint8_t kEventWaiting = 87;
constexpr int kReadLargeObjectValueType = 6;
const char kLongestRecord[] = "65535";

// The bytes as X'...' with two upper-case hexadecimal digits a byte.
std::string hexValue(const unsigned char* bytes, uint32_t length) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "X'";
  for (uint32_t i = 0; i < length; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  text += "'";
  return text;
}

// Brackets one time-trace event of the connection's run, when it has a reporter.
class TraceEvent {
 public:
  explicit TraceEvent(TimeTraceReporter* reporter) : reporter_(reporter) {}
  void start(uint8_t event) {
    if (reporter_ != nullptr) reporter_->startEvent(event, index_);
  }
  void end(int32_t value) {
    if (reporter_ != nullptr && index_ >= 0) reporter_->endEvent(index_, value);
    index_ = -1;
  }

 private:
  TimeTraceReporter* reporter_;
  int32_t index_ = -1;
};

// Whether the slots of columns first to first + count - 1 follow each other by size bytes.
template <typename SlotOf>
bool slotsFollow(SlotOf slotOf, int32_t first, int32_t count, int32_t size) {
  for (int32_t c = 1; c < count; ++c) {
    if (slotOf(first + c) != slotOf(first + c - 1) + size) return false;
  }
  return true;
}

TimeTraceReporter* reporterOf(DatabaseConnection* connection) {
  if (connection == nullptr || connection->getExecutionEnvironment() == nullptr) return nullptr;
  return connection->getExecutionEnvironment()->getTimeTraceReporter();
}

}  // namespace

// One step of a parallel unloading, in row order: a piece of a bind buffer's rows with its
// places in a stage buffer (written by the thread that fetched them, then finished in order), a
// stage buffer to hand on, or a bind buffer to give back. The thread whose turn it is owns the
// steps; it deletes the ones finished (no thread touches a step after it is done).
struct ReadSqlStatement::OrderedStep {
  enum Kind { kPiece, kHandOn, kReturnBindBuffer };
  Kind kind = kPiece;
  BindBuffer* buffer = nullptr;         // a piece's and a return's
  MessageWriterInterface* writer = nullptr;
  // A piece: its rows of the bind buffer, the slots of each plan step in its first row, the room
  // for the columns converted together, and the places of its records.
  int32_t firstRow = 0;
  int32_t rows = 0;
  std::vector<StepSlots> slots;
  std::vector<DirectConversion::Placed> together;
  unsigned char* records = nullptr;
  // Written by the thread that took the piece before it is done: the leading rows it wrote,
  // its failure.
  int32_t written = 0;
  std::exception_ptr failure;
  std::atomic<bool> started{false};
  // A hand-on: the stage buffer with its counts set.
  std::unique_ptr<DBInBuffer> stage;
  bool done = false;                  // under the unloading's mutex
  std::atomic<bool> finished{false};  // set last, once finishStep has run
};

// The state the reading thread and its helpers share.
struct ReadSqlStatement::ParallelUnloading {
  bool refused = false;  // reading thread: a buffer was not one for pieces; no turns again
  std::deque<std::unique_ptr<OrderedStep>> steps;  // in turn: in order, until deleted
  std::mutex mutex;
  std::deque<OrderedStep*> waiting;  // under mutex: the steps not finished, in order
  bool finishing = false;            // under mutex: a thread finishes steps
  std::condition_variable allFinished;
  // The turns: one thread at a time takes the next bind buffer (the one the turns begin with,
  // then a fetch) and gives its rows their places, then writes them itself, so that the rows of
  // a bind buffer are read back on the processor that fetched them. Everything the places are
  // given by (the current stage buffer, the steps, the carried-over row) is the turn's.
  std::mutex turn;
  bool turnsOver = false;              // under turn
  BindBuffer* firstBuffer = nullptr;   // under turn: fetched before the turns began
  BindBuffer* refusedBuffer = nullptr;  // under turn: not one for pieces; the turns ended there
  std::exception_ptr fetchFailure;     // under turn: the first failure of a turn
  MessageWriterInterface* writer = nullptr;  // the read's
  // Reading thread: the helpers' activities and handles, until they have ended.
  std::vector<std::pair<std::unique_ptr<HalvornActivity>, ActivityID*>> helperActivities;

  // A thread that wants the turn has written its rows and has nothing else to do, and one that
  // sleeps wakes only some tens of microseconds after it is woken, the time a fetch of
  // thousands of rows takes. So it watches the turn for a while before it sleeps, and the
  // thread in turn wakes a sleeper once its fetch is done, so that the sleeper watches the
  // turn again by the time it is given up.
  void lockTurn();
  void unlockTurn();
  void turnSoonFree();
  std::atomic<bool> turnTaken{false};  // whether a thread holds turn
  std::mutex sleeping;
  std::condition_variable woken;
  int32_t sleepers = 0;  // under sleeping
  uint64_t wakings = 0;  // under sleeping
  // Reading thread: the unloadings handed to the sequencer (owned by their bind buffers) and
  // their handles, oldest first, until they are seen finished.
  std::deque<std::pair<HalvornActivity*, ActivityID*>> sequenced;
  std::atomic<bool> failed{false};   // a step failed: no record passes any more
  // Reading thread: m_valuePositions and m_togetherColumns as the plan left them (the steps
  // finished in order write into both).
  std::vector<int32_t> valuePositions;
  std::vector<DirectConversion::Placed> together;
};

namespace {

// How long a thread that wants the turn watches it before it sleeps.
constexpr std::chrono::microseconds kTurnWatch{100};
// How long a sleeper sleeps at most before it watches the turn again, when no thread in turn
// woke it (every one wakes the sleepers after its fetch and when it gives the turn up): long
// enough that threads waiting beside a slow fetch do not keep watching.
constexpr std::chrono::milliseconds kTurnSleep{20};

void pauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#else
  std::this_thread::yield();
#endif
}

}  // namespace

void ReadSqlStatement::ParallelUnloading::lockTurn() {
  for (;;) {
    const auto until = std::chrono::steady_clock::now() + kTurnWatch;
    do {
      if (!turnTaken.load(std::memory_order_relaxed) && turn.try_lock()) {
        turnTaken.store(true, std::memory_order_relaxed);
        return;
      }
      for (int i = 0; i < 32; ++i) pauseBriefly();
    } while (std::chrono::steady_clock::now() < until);
    std::unique_lock<std::mutex> lock(sleeping);
    // Given up since it was watched (the thread that gave it up saw no sleeper): watched again.
    if (!turnTaken.load(std::memory_order_relaxed)) continue;
    const uint64_t seen = wakings;
    ++sleepers;
    woken.wait_for(lock, kTurnSleep, [&] { return wakings != seen; });
    --sleepers;
  }
}

void ReadSqlStatement::ParallelUnloading::turnSoonFree() {
  {
    std::lock_guard<std::mutex> lock(sleeping);
    if (sleepers == 0) return;
    ++wakings;
  }
  woken.notify_all();
}

void ReadSqlStatement::ParallelUnloading::unlockTurn() {
  turnTaken.store(false, std::memory_order_relaxed);
  turn.unlock();
  turnSoonFree();
}

// The pieces one thread placed in its turn and writes itself, in order: the ones before written
// are not touched again (once finished they may be deleted by the next turn).
struct ReadSqlStatement::PiecesInHand {
  std::vector<OrderedStep*> pieces;
  size_t written = 0;
  // The bind buffer of the thread's last turn: taken again when it is free, so that a fetch
  // writes lines its processor read last.
  BindBuffer* lastBuffer = nullptr;
};

namespace {

// A helper of a parallel unloading: takes turns beside the reading thread until they are over.
class TurnTaker : public HalvornActivity {
 public:
  explicit TurnTaker(ReadSqlStatement* statement)
      : HalvornActivity(nullptr), statement_(statement) {}

 protected:
  void execute() override { statement_->takeTurns(); }
  MessageWriterInterface* getActivityMessageWriter() override { return nullptr; }

 private:
  ReadSqlStatement* statement_;  // not owned
};

// Helpers beside the reading thread: while one thread fetches, the other two write the rows
// they fetched before; with the consumer, four processors busy.
constexpr int32_t kHelpers = 2;

AbortRequestHandler* abortHandlerOf(ReadSqlStatement* statement) {
  HalvornEngineExecutionEnvironment* environment = statement->getExecutionEnvironment();
  return environment != nullptr ? environment->getExecutionController() : nullptr;
}

}  // namespace

ReadSqlStatement::ReadSqlStatement()
    : m_unloadingSequencer(ActivitySequencer::create()),
      m_parallel(std::make_unique<ParallelUnloading>()) {}

ReadSqlStatement::~ReadSqlStatement() {
  finishParallelUnloading();
  m_unloadingSequencer->waitForAll();
  delete m_recordDescriptor;
  m_recordDescriptor = nullptr;
  delete m_unloadingSequencer;
  if (m_nullReplacements != nullptr) {
    for (size_t i = 0; i + 1 < m_bindFieldInformation.size(); ++i) {
      delete[] m_nullReplacements[i].blanks;
    }
    delete[] m_nullReplacements;
  }
  delete m_inBuffer;
}

void ReadSqlStatement::setTableName(const std::string& tableName) {
  IOSqlStatement::setTableName(tableName);
  IOSqlStatement::setSqlText(createSelectAllSqlStatement(tableName));
}

void ReadSqlStatement::setTableNameAndColumns(const std::string& tableName,
                                              const std::vector<std::string>& columnNames) {
  IOSqlStatement::setTableNameAndColumns(tableName, columnNames);
  IOSqlStatement::setSqlText(createSelectSqlStatement(tableName, columnNames));
}

std::string ReadSqlStatement::createSelectAllSqlStatement(const std::string& tableName) {
  return "select " + getSelectModifier() + " * from " + quoteQualifiedName(tableName);
}

std::string ReadSqlStatement::createSelectSqlStatement(
    const std::string& tableName, const std::vector<std::string>& columnNames) {
  if (columnNames.empty()) {
    throwRuntimeExceptionWithStatus("columnNames.size() > 0", kReadSqlStatementSource,
                                    "SqlStatement::createSelectSqlStatement");
  }
  std::string text = "select " + getSelectModifier();
  for (size_t i = 0; i < columnNames.size(); ++i) {
    if (i > 0) text += ", ";
    text += quoteIdentifier(columnNames[i]);
  }
  return text + " from " + quoteQualifiedName(tableName);
}

void ReadSqlStatement::refusedOperation() { reportInternalError(kReadSqlStatementSource, 263); }

void ReadSqlStatement::createFunctionModuleParameterInfoTree() {
  reportInternalError(kReadSqlStatementSource, 587);
}

FunctionModuleParameterInfoTree* ReadSqlStatement::getFunctionModuleParameterInfoTree(
    MessageWriterInterface&) {
  if (m_parameterTree == nullptr) createFunctionModuleParameterInfoTree();
  if (m_parameterTree == nullptr) reportInternalError(kReadSqlStatementSource, 592);
  return m_parameterTree;
}

const ColumnList& ReadSqlStatement::getColumnDescriptions() const {
  if (m_columnDescriptions.isEmpty()) {
    throwRuntimeExceptionWithStatus("m_columnDescriptions.size() > 0", kReadSqlStatementSource,
                                    "ReadSqlStatement::getColumnDescriptions");
  }
  return m_columnDescriptions;
}

const ColumnList& ReadSqlStatement::describeColumns(MessageWriterInterface& writer) {
  if (!m_columnDescriptions.isEmpty()) return getColumnDescriptions();
  doDescribeColumns(writer);
  if (m_columnDescriptions.isEmpty()) {
    throw ExceptionWithStatus(StatusMessage(kMsgNoInputColumns, 2));
  }
  return m_columnDescriptions;
}

void ReadSqlStatement::prepare(MessageWriterInterface& writer) {
  if (m_prepared) return;
  describeColumns(writer);
  arrangeLargeObjectColumns(writer);
  // A layout of its own that does not match the result is the user's mistake (2072); the
  // completion would stop on it as on a broken invariant first.
  const int32_t fields = m_recordLayout.getNumberOfFields();
  if (fields != 0 && fields != m_columnDescriptions.getColumnCount()) {
    throw ExceptionWithStatus(StatusMessage(kMsgReadParameterCountMismatch,
                                            std::to_string(m_columnDescriptions.getColumnCount()),
                                            std::to_string(fields), 2));
  }
  m_recordLayout.completeWithColumnList(m_columnDescriptions);
  createBindFieldInformation(m_columnDescriptions, writer);
  if (m_checkParameters) {
    checkFunctionParameters(m_parameterTree);
    bindFunctionParameters(m_parameterTree, writer);
  }
  m_prepared = true;
}

bool ReadSqlStatement::initialiseBindFieldInformation(const FieldInformation& field,
                                                      const ColumnInformation& column,
                                                      BindFieldInformation& bindField) {
  bindField.setUpForRead(field, column, m_fallBackToColumnFormat);
  return bindField.getBindFormat() != nullptr;
}

void ReadSqlStatement::beforeBindFieldInformation() {
  if (m_nullReplacements == nullptr) return;
  if (m_bindFieldInformation.empty()) reportInternalError(kReadSqlStatementSource, 361);
  for (size_t i = 0; i + 1 < m_bindFieldInformation.size(); ++i) {
    delete[] m_nullReplacements[i].blanks;
  }
  delete[] m_nullReplacements;
  m_nullReplacements = nullptr;
}

void ReadSqlStatement::afterBindFieldInformation() {
  if (m_bindFieldInformation.empty()) reportInternalError(kReadSqlStatementSource, 310);
  const size_t columns = m_bindFieldInformation.size() - 1;
  m_nullReplacements = new NullReplacement[columns == 0 ? 1 : columns];
  for (size_t n = 1; n <= columns; ++n) {
    const BindFieldInformation* bindField = m_bindFieldInformation[n];
    NullReplacement& replacement = m_nullReplacements[n - 1];
    // One rule for the null indicators everywhere: a field has one when it has a null-indicator
    // format, which is what sizes its place in the record and in the value slots.
    replacement.hasNullIndicator = m_recordLayout.getField(static_cast<int32_t>(n))
                                       .hasNullIndicatorFormat();
    const ValueFormat* bindFormat = bindField->getBindFormat();
    int32_t length = 0;
    if (bindFormat != nullptr && bindFormat->isFixedLength()) {
      length = static_cast<int32_t>(bindFormat->getByteLength());
    }
    replacement.length = length;
    replacement.blanks = new unsigned char[length == 0 ? 1 : length];
    std::memset(replacement.blanks, 0x20, length == 0 ? 1 : length);
    // A large object's value is not in the buffer either; its converter copies it out of the
    // current row into the field's own large object.
    const bool largeObject = bindFormat != nullptr && bindFormat->getLobInfo() != nullptr;
    replacement.converter =
        bindField->isBoundDirectly() || largeObject ? bindField->getConverter() : nullptr;
  }
  sizeUnloadArrays();
}

void ReadSqlStatement::sizeUnloadArrays() {
  const int32_t fields = m_recordLayout.getNumberOfFields();
  int32_t values = fields;
  for (int32_t n = 1; n <= fields; ++n) {
    if (m_recordLayout.getField(n).hasNullIndicatorFormat()) ++values;
  }
  m_values.assign(values, NewFieldValue{nullptr, 0, true});
  m_converters.assign(values, nullptr);
  m_statuses.assign(values, 0);
  m_indicators.assign(fields, 0);
  m_valuePositions.assign(fields, 0);
  m_largeObjectFields.assign(fields, 0);
  m_fieldStatuses.assign(fields, 0);
  m_fixedUnloadPrepared = false;
  m_fixedRecordLength = 0;
  for (int32_t n = 1; n <= fields; ++n) {
    const ValueFormat* format = m_recordLayout.getField(n).getValueFormat();
    m_largeObjectFields[n - 1] =
        format != nullptr && getValueType(*format) == kReadLargeObjectValueType ? 1 : 0;
  }
}

void ReadSqlStatement::createRecordDescriptor() {
  if (m_recordDescriptor != nullptr) return;
  auto* descriptor = dynamic_cast<SetOfValuesRecordDescriptor*>(newSetOfValuesRecordDescriptor());
  if (descriptor == nullptr) reportInternalError(kReadSqlStatementSource, 650);
  m_recordDescriptor = descriptor;
  for (int32_t n = 1; n <= m_recordLayout.getNumberOfFields(); ++n) {
    const FieldInformation& field = m_recordLayout.getField(n);
    if (field.hasNullIndicatorFormat()) {
      if (!field.hasNullIndicatorId()) reportInternalError(kReadSqlStatementSource, 657);
      descriptor->addValue(*field.getNullIndicatorId(), field.getNullIndicatorFormat());
    }
    if (!field.hasValueId()) reportInternalError(kReadSqlStatementSource, 665);
    descriptor->addValue(*field.getValueId(), field.getValueFormat());
    descriptor->addRecordValueComponent(*field.getValueId());
  }
  descriptor->setRecordValueId(HalvornUserRecordId());
}

uint32_t ReadSqlStatement::getBufferSizes(uint32_t& bufferBytes, uint32_t& recordAreaBytes,
                                          uint32_t& recordLength, uint32_t&, uint32_t&) {
  if (m_recordDescriptor == nullptr) reportInternalError(kReadSqlStatementSource, 700);
  const uint64_t length = m_recordDescriptor->getMinimumLength();
  const uint64_t rows = m_rowsPerBindingBuffer > 0 ? m_rowsPerBindingBuffer : 1;
  const uint64_t bytes = length * rows;
  bufferBytes = bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
  recordAreaBytes = static_cast<uint32_t>(length * 10 > UINT32_MAX ? UINT32_MAX : length * 10);
  recordLength = static_cast<uint32_t>(length);
  return recordAreaBytes;
}

bool ReadSqlStatement::usesPipelinedRead() {
  if (readsDirectly()) return false;
  if (m_columnDescriptions.isEmpty()) return true;
  return !m_columnDescriptions.hasLOBColumn();
}

// ---------------------------------------------------------------------------------------------
// Reading.

bool ReadSqlStatement::takeStageBuffer() {
  return adoptStageBuffer(m_stageBufferManager != nullptr ? m_stageBufferManager->takeEmptyBuffer()
                                                          : nullptr);
}

bool ReadSqlStatement::takeStageBufferBesidePieces(PiecesInHand& hand) {
  // The stage buffer just closed waits for the pieces this thread placed in it and has not
  // written yet: waiting for a free stage buffer before writing them would wait for ever. So
  // while no stage buffer is free this thread writes its pieces, and waits only once every
  // piece placed is with a thread that writes it (the others write theirs outside their turns).
  DataBuffer* buffer = nullptr;
  if (m_stageBufferManager != nullptr) {
    while (!m_stageBufferManager->tryGetFreeBuffer(buffer)) {
      if (writePieceInHand(hand)) continue;
      // The stage buffers closed in this turn go on before this thread waits for one of them.
      finishDueSteps();
      if (m_stageBufferManager->tryGetFreeBuffer(buffer)) break;
      buffer = m_stageBufferManager->takeEmptyBuffer();
      break;
    }
  }
  return adoptStageBuffer(buffer);
}

bool ReadSqlStatement::adoptStageBuffer(DataBuffer* buffer) {
  delete m_inBuffer;
  if (buffer != nullptr) {
    m_inBuffer = new DBInBuffer(buffer);
    m_inBuffer->setRecordCount(0);
    return true;
  }
  m_inBuffer = new DBInBuffer(nullptr, 0);
  setFinished();
  return false;
}

void ReadSqlStatement::handOnStageBuffer() {
  if (m_inBuffer == nullptr || m_inBuffer->getDataBuffer() == nullptr) return;
  m_stageBufferManager->putFilledBuffer(m_inBuffer->getDataBuffer());
}

void ReadSqlStatement::read(StageBufferManager* stageBuffers, MessageWriterInterface& writer) {
  m_stageBufferManager = stageBuffers;
  if (!usesPipelinedRead()) {
    readSerially(writer);
  } else {
    readPipelined(writer);
  }
}

void ReadSqlStatement::readPipelined(MessageWriterInterface& writer) {
  if (!takeStageBuffer()) return;
  BindBufferManager* bindBuffers = m_bindBufferManager;
  if (bindBuffers == nullptr) reportInternalError(kReadSqlStatementSource, 790);
  TraceEvent waiting(reporterOf(getConnection()));
  try {
    for (;;) {
      const int32_t dispatched = dispatchUnloadings(writer);
      const int32_t fetched = fetchOneBindBuffer(writer);
      if (dispatched + fetched != 0) continue;
      if (m_allRowsHandedOver.load() || isFinished()) break;
      if (awaitOldestUnloading()) continue;
      waiting.start(kEventWaiting);
      if (bindBuffers->resetHandOversWhenIdle()) bindBuffers->waitForHandOver();
      waiting.end(0);
    }
  } catch (...) {
    // A failed fetch passes on, but not before the unloadings that use this statement ended.
    finishParallelUnloading();
    awaitUnloadings();
    throw;
  }
  finishParallelUnloading();
  awaitUnloadings();
  // After a failed piece no record passes: the records of the stage buffer may be incomplete.
  if (m_parallel->failed.load()) {
    m_inBuffer->setByteCount(0);
    m_inBuffer->setRecordCount(0);
  }
  if (m_markLastBuffer) m_inBuffer->markLast();
  handOnStageBuffer();
}

int32_t ReadSqlStatement::fetchOneBindBuffer(MessageWriterInterface& writer) {
  if (isFinished() || m_noMoreRows.load()) return 0;
  // The producer never blocks here: with no empty bind buffer it dispatches or waits instead.
  if (!m_bindBufferManager->hasEmptyBuffer()) return 0;
  BindBuffer* buffer = m_bindBufferManager->takeEmptyBuffer();
  if (buffer == nullptr) {
    setFinished();
    return 0;
  }
  buffer->getReader()->prepareForFetch(buffer);
  const bool rows = fetchIntoBindBuffer(buffer, writer);
  m_noMoreRows.store(!rows);
  if (rows) {
    m_bindBufferManager->putFilledBuffer(buffer);
    return 1;
  }
  m_bindBufferManager->returnEmptyBuffer(buffer);
  return 0;
}

int32_t ReadSqlStatement::dispatchUnloadings(MessageWriterInterface& writer) {
  int32_t count = 0;
  for (;;) {
    if (!m_bindBufferManager->hasFilledBuffer()) {
      if (m_noMoreRows.load()) m_allRowsHandedOver.store(true);
      return count;
    }
    BindBuffer* buffer = m_bindBufferManager->takeFilledBuffer();
    if (buffer == nullptr) {
      setFinished();
      return count;
    }
    if (!m_stageBufferManager->isRunning()) {
      setFinished();
      return count;
    }
    ParallelUnloading& parallel = *m_parallel;
    if (!parallel.refused && m_planSettled.load(std::memory_order_acquire)) {
      // The unloadings before used m_inBuffer and the plan: the turns take both over, with
      // copies of what the rows finished in order still write.
      awaitUnloadings();
      parallel.valuePositions = m_valuePositions;
      parallel.together = m_togetherColumns;
      buffer = readInTurns(buffer, writer);
      if (buffer == nullptr) {
        ++count;
        continue;
      }
      // Not a buffer for pieces: the unloadings go one at a time again, from where the turns
      // ended.
    }
    auto* unloading = new BindBufferUnloading(buffer, this, &writer);
    buffer->setUnloadingActivity(unloading);
    ++count;
    IntegratedActivityScheduler* scheduler =
        getExecutionEnvironment() != nullptr
            ? getExecutionEnvironment()->getIntegratedActivityScheduler()
            : nullptr;
    if (scheduler == nullptr) reportInternalError(kReadSqlStatementSource, 840);
    std::deque<std::pair<HalvornActivity*, ActivityID*>>& sequenced = m_parallel->sequenced;
    while (!sequenced.empty() && scheduler->isFinished(sequenced.front().second)) {
      scheduler->release(sequenced.front().second);
      sequenced.pop_front();
    }
    sequenced.emplace_back(unloading, scheduler->scheduleInSequence(unloading, 0,
                                                                   m_unloadingSequencer));
  }
}

bool ReadSqlStatement::awaitOldestUnloading() {
  std::deque<std::pair<HalvornActivity*, ActivityID*>>& sequenced = m_parallel->sequenced;
  if (sequenced.empty()) return false;
  IntegratedActivityScheduler* scheduler =
      getExecutionEnvironment()->getIntegratedActivityScheduler();
  const auto [unloading, id] = sequenced.front();
  sequenced.pop_front();
  scheduler->waitFor(id);
  // Dropped by an aborted scheduler (and every later one with it): unloaded here, in its turn,
  // so that its bind buffer comes back and its rows are not lost.
  if (!scheduler->isFinished(id)) unloading->run();
  scheduler->release(id);
  return true;
}

void ReadSqlStatement::awaitUnloadings() {
  while (awaitOldestUnloading()) {
  }
  m_unloadingSequencer->waitForAll();
}

bool ReadSqlStatement::planIsSettled(const BindBufferValueReader& reader) const {
  if (!m_fixedUnloadPrepared || m_fixedRecordLength == 0 || !m_rowsWrittenDirectly ||
      !reader.hasRowWiseSlots()) {
    return false;
  }
  // A run learns the slot bytes of its filled values from the first row that fills it; until
  // then rows change the plan.
  return std::all_of(m_unloadSteps.begin(), m_unloadSteps.end(), [](const UnloadStep& step) {
    return step.kind != UnloadStep::kCopyRun || step.filledSlotsKnown;
  });
}

bool ReadSqlStatement::dispatchPieces(BindBuffer* buffer, MessageWriterInterface& writer,
                                      PiecesInHand& hand) {
  auto* fixed = dynamic_cast<FixedLengthColumnBindBuffer*>(buffer);
  BindBufferValueReader* reader = buffer->getReader();
  if (fixed == nullptr || !reader->hasRowWiseSlots()) return false;
  reader->startBuffer(buffer, m_carryOver);
  if (!runsAreContiguous(*reader, m_parallel->valuePositions)) return false;
  const int32_t rows = fixed->getRowCount();
  const uint32_t recordLength = m_fixedRecordLength;
  // The rows' slots in the first row, for the pieces to start from.
  std::vector<StepSlots> first(m_unloadSteps.size());
  for (size_t s = 0; s < m_unloadSteps.size(); ++s) {
    const int32_t column = m_unloadSteps[s].column;
    first[s] = StepSlots{reader->getDataAt(column), reader->getLengthSlotAt(column),
                         reader->getIndicatorSlotAt(column)};
  }
  const size_t stride = reader->getRowStride();
  bool room = true;
  if (rows > 0 && m_inBuffer->isHalfUsed()) {
    closeStageBuffer(writer);
    room = takeStageBufferBesidePieces(hand);
  }
  int32_t row = 0;
  // Without a stage buffer (the consumer stopped) the rows are not converted.
  room = room && m_inBuffer->getDataBuffer() != nullptr;
  while (room && row < rows) {
    unsigned char* position = nullptr;
    uint32_t freeLength = 0;
    m_inBuffer->getRegion(position, freeLength);
    const uint32_t fit = freeLength / recordLength;
    if (fit == 0) {
      if (m_inBuffer->getRecordCount() == 0) {
        // As the value-by-value way says of a record longer than an empty stage buffer.
        writer.writeMessage(StatusMessage(kMsgRecordTooLong, 2));
        setFinished();
        break;
      }
      closeStageBuffer(writer);
      room = takeStageBufferBesidePieces(hand);
      continue;
    }
    const auto count = static_cast<int32_t>(std::min<uint32_t>(fit, rows - row));
    auto step = std::make_unique<OrderedStep>();
    step->kind = OrderedStep::kPiece;
    step->buffer = buffer;
    step->writer = &writer;
    step->firstRow = row;
    step->rows = count;
    step->slots = first;
    const size_t offset = static_cast<size_t>(row) * stride;
    for (StepSlots& slots : step->slots) {
      slots = StepSlots{slots.data + offset, slots.lengths + offset, slots.indicators + offset};
    }
    step->together = m_parallel->together;
    step->records = position;
    const uint32_t bytes = static_cast<uint32_t>(count) * recordLength;
    m_inBuffer->setRegion(position + bytes, freeLength - bytes);
    m_inBuffer->setByteCount(m_inBuffer->getByteCount() + static_cast<int32_t>(bytes));
    m_inBuffer->setRecordCount(m_inBuffer->getRecordCount() + count);
    hand.pieces.push_back(step.get());
    appendStep(std::move(step), false);
    row += count;
  }
  auto giveBack = std::make_unique<OrderedStep>();
  giveBack->kind = OrderedStep::kReturnBindBuffer;
  giveBack->buffer = buffer;
  giveBack->writer = &writer;
  appendStep(std::move(giveBack), true);
  return true;
}

void ReadSqlStatement::closeStageBuffer(MessageWriterInterface& writer) {
  auto step = std::make_unique<OrderedStep>();
  step->kind = OrderedStep::kHandOn;
  step->writer = &writer;
  step->stage.reset(m_inBuffer);
  m_inBuffer = nullptr;
  appendStep(std::move(step), true);
}

void ReadSqlStatement::appendStep(std::unique_ptr<OrderedStep> step, bool done) {
  ParallelUnloading& parallel = *m_parallel;
  // The steps finished and whose activities ended are deleted: the steps kept are the ones of
  // the bind buffers and stage buffers in use.
  while (!parallel.steps.empty()) {
    OrderedStep& front = *parallel.steps.front();
    if (!front.finished.load(std::memory_order_acquire)) break;
    parallel.steps.pop_front();
  }
  OrderedStep* appended = step.get();
  parallel.steps.push_back(std::move(step));
  // A step done at once is finished after the turn (finishDueSteps): a hand-on wakes the
  // consumer, and the turn is not kept for that.
  std::lock_guard<std::mutex> lock(parallel.mutex);
  appended->done = done;
  parallel.waiting.push_back(appended);
}

BindBuffer* ReadSqlStatement::readInTurns(BindBuffer* first, MessageWriterInterface& writer) {
  ParallelUnloading& parallel = *m_parallel;
  IntegratedActivityScheduler* scheduler =
      getExecutionEnvironment() != nullptr
          ? getExecutionEnvironment()->getIntegratedActivityScheduler()
          : nullptr;
  if (scheduler == nullptr) reportInternalError(kReadSqlStatementSource, 840);
  {
    std::lock_guard<std::mutex> turn(parallel.turn);
    parallel.turnsOver = false;
    parallel.firstBuffer = first;
    parallel.refusedBuffer = nullptr;
    parallel.fetchFailure = nullptr;
    parallel.writer = &writer;
  }
  // The helpers are handed over before this thread takes a turn: a scheduler that runs an
  // activity on the calling thread has the helper take every turn, and none is left to this
  // thread. A helper dropped by an aborted scheduler takes none; this thread takes them all.
  for (int32_t i = 0; i < kHelpers; ++i) {
    parallel.helperActivities.emplace_back(std::make_unique<TurnTaker>(this), nullptr);
    parallel.helperActivities.back().second =
        scheduler->schedule(parallel.helperActivities.back().first.get(), 0);
  }
  takeTurns();
  for (const auto& helper : parallel.helperActivities) {
    scheduler->waitFor(helper.second);
    scheduler->release(helper.second);
  }
  parallel.helperActivities.clear();
  finishParallelUnloading();
  std::exception_ptr failure;
  BindBuffer* refused = nullptr;
  {
    std::lock_guard<std::mutex> turn(parallel.turn);
    failure = parallel.fetchFailure;
    parallel.fetchFailure = nullptr;
    refused = parallel.refusedBuffer;
    parallel.refusedBuffer = nullptr;
    if (refused != nullptr) parallel.refused = true;
  }
  if (failure) std::rethrow_exception(failure);
  return refused;
}

void ReadSqlStatement::takeTurns() {
  ParallelUnloading& parallel = *m_parallel;
  PiecesInHand hand;
  for (;;) {
    parallel.lockTurn();
    if (parallel.turnsOver) {
      parallel.unlockTurn();
      return;
    }
    try {
      if (!takeTurn(*parallel.writer, hand)) parallel.turnsOver = true;
    } catch (...) {
      // A failed fetch ends the turns; the read passes it on once every piece is finished.
      if (!parallel.fetchFailure) parallel.fetchFailure = std::current_exception();
      parallel.turnsOver = true;
    }
    parallel.unlockTurn();
    finishDueSteps();
    while (writePieceInHand(hand)) {
    }
    hand.pieces.clear();
    hand.written = 0;
  }
}

bool ReadSqlStatement::takeTurn(MessageWriterInterface& writer, PiecesInHand& hand) {
  ParallelUnloading& parallel = *m_parallel;
  BindBuffer* buffer = parallel.firstBuffer;
  parallel.firstBuffer = nullptr;
  if (isFinished() || !m_stageBufferManager->isRunning()) {
    setFinished();
    if (buffer != nullptr) m_bindBufferManager->returnEmptyBuffer(buffer);
    return false;
  }
  if (buffer == nullptr && m_bindBufferManager->hasFilledBuffer()) {
    buffer = m_bindBufferManager->takeFilledBuffer();
    if (buffer == nullptr) {
      setFinished();
      return false;
    }
  }
  if (buffer != nullptr) hand.lastBuffer = buffer;
  if (buffer == nullptr) {
    if (m_noMoreRows.load()) return false;
    // Every bind buffer out is with a thread that writes its rows outside its turn, or with a
    // step finished once they are written: waiting here in turn waits for nothing that waits
    // for the turn.
    buffer = m_bindBufferManager->takeEmptyBufferPreferring(hand.lastBuffer);
    if (buffer == nullptr) {
      setFinished();
      return false;
    }
    hand.lastBuffer = buffer;
    buffer->getReader()->prepareForFetch(buffer);
    const bool rows = fetchIntoBindBuffer(buffer, writer);
    parallel.turnSoonFree();
    m_noMoreRows.store(!rows);
    if (!rows) {
      m_bindBufferManager->returnEmptyBuffer(buffer);
      return false;
    }
  }
  if (!dispatchPieces(buffer, writer, hand)) {
    parallel.refusedBuffer = buffer;
    return false;
  }
  return true;
}

bool ReadSqlStatement::writePieceInHand(PiecesInHand& hand) {
  if (hand.written == hand.pieces.size()) return false;
  unloadPieceInParallel(*hand.pieces[hand.written++]);
  return true;
}

void ReadSqlStatement::unloadPieceInParallel(OrderedStep& step) {
  // Written by the thread that placed it, or at the end of the turns by the reading thread
  // (after a failed turn): the first one writes it.
  if (step.started.exchange(true)) return;
  try {
    if (!m_parallel->failed.load()) {
      step.written = writeRowsFrom(*step.buffer->getReader(), step.slots.data(),
                                   step.together.data(), step.rows, step.records);
    }
  } catch (...) {
    step.failure = std::current_exception();
  }
  stepDone(step);
}

void ReadSqlStatement::stepDone(OrderedStep& step) { finishDueSteps(&step); }

void ReadSqlStatement::finishDueSteps(OrderedStep* done) {
  ParallelUnloading& parallel = *m_parallel;
  std::unique_lock<std::mutex> lock(parallel.mutex);
  if (done != nullptr) done->done = true;
  if (parallel.finishing) return;
  parallel.finishing = true;
  while (!parallel.waiting.empty() && parallel.waiting.front()->done) {
    OrderedStep* next = parallel.waiting.front();
    parallel.waiting.pop_front();
    lock.unlock();
    finishStep(*next);
    lock.lock();
    next->finished.store(true, std::memory_order_release);
  }
  parallel.finishing = false;
  if (parallel.waiting.empty()) parallel.allFinished.notify_all();
}

void ReadSqlStatement::finishStep(OrderedStep& step) {
  ParallelUnloading& parallel = *m_parallel;
  try {
    switch (step.kind) {
      case OrderedStep::kPiece:
        if (step.failure) std::rethrow_exception(step.failure);
        if (!parallel.failed.load()) writeRemainingRows(step);
        break;
      case OrderedStep::kHandOn:
        // After a failed piece no record passes: the records may be incomplete.
        if (parallel.failed.load()) {
          step.stage->setByteCount(0);
          step.stage->setRecordCount(0);
        }
        if (step.stage->getDataBuffer() != nullptr) {
          m_stageBufferManager->putFilledBuffer(step.stage->getDataBuffer());
        }
        break;
      case OrderedStep::kReturnBindBuffer:
        m_bindBufferManager->returnEmptyBuffer(step.buffer);
        break;
    }
  } catch (...) {
    // Reported in order, each failure once; the read ends and the run is asked to stop.
    parallel.failed.store(true);
    setFinished();
    try {
      HalvornActivity::reportFailure(std::current_exception(), step.writer, abortHandlerOf(this));
    } catch (...) {
    }
  }
}

void ReadSqlStatement::writeRemainingRows(OrderedStep& step) {
  const uint32_t recordLength = m_fixedRecordLength;
  BindBufferValueReader* reader = step.buffer->getReader();
  int32_t row = step.firstRow + step.written;
  const int32_t end = step.firstRow + step.rows;
  if (row == end) return;
  // Only this thread moves the reader, and only forward: pieces finish in order.
  reader->skipRows(row - reader->getRow());
  unsigned char* position = step.records + static_cast<size_t>(step.written) * recordLength;
  std::fill(m_statuses.begin(), m_statuses.end(), 0);
  while (row < end) {
    const int32_t copied = writeRowsDirectly(*reader, end - row, position);
    if (copied > 0) {
      row += copied;
      position += static_cast<size_t>(copied) * recordLength;
      reader->skipRows(copied);
      continue;
    }
    if (!writeFixedRecord(*reader, position)) {
      stageRowValues(*reader, step.buffer, row);
      reportRecordProblems(UpdatableFieldSet::kConversionProblem, position, recordLength,
                           *step.writer);
    }
    position += recordLength;
    ++row;
    reader->nextRow();
  }
}

void ReadSqlStatement::finishParallelUnloading() {
  ParallelUnloading& parallel = *m_parallel;
  if (!parallel.helperActivities.empty()) {
    // Only while the turns unwind after a failure: every helper ends or is dropped.
    IntegratedActivityScheduler* scheduler =
        getExecutionEnvironment()->getIntegratedActivityScheduler();
    for (const auto& helper : parallel.helperActivities) {
      scheduler->waitFor(helper.second);
      scheduler->release(helper.second);
    }
    parallel.helperActivities.clear();
  }
  if (parallel.steps.empty()) return;
  // Every piece is written by the thread that placed it; one left unwritten is written here,
  // so that every step is finished in order all the same.
  for (const std::unique_ptr<OrderedStep>& step : parallel.steps) {
    if (step->kind == OrderedStep::kPiece) unloadPieceInParallel(*step);
  }
  finishDueSteps();
  {
    std::unique_lock<std::mutex> lock(parallel.mutex);
    parallel.allFinished.wait(lock,
                              [&] { return parallel.waiting.empty() && !parallel.finishing; });
  }
  parallel.steps.clear();
}

void ReadSqlStatement::readSerially(MessageWriterInterface& writer) {
  for (;;) {
    if (!takeStageBuffer()) break;
    bool newRecords = false;
    if (readsDirectly()) {
      unsigned char* position = nullptr;
      uint32_t freeLength = 0;
      m_inBuffer->getRegion(position, freeLength);
      uint32_t bytes = 0;
      uint32_t records = 0;
      readIntoBuffer(position, freeLength, bytes, records, writer);
      m_inBuffer->setByteCount(static_cast<int32_t>(bytes));
      m_inBuffer->setRecordCount(static_cast<int32_t>(records));
      newRecords = records != 0;
    } else {
      const int32_t before = m_inBuffer->getRecordCount();
      fetchAndUnload(writer);
      newRecords = m_inBuffer->getRecordCount() != before;
    }
    if (!newRecords) {
      if (m_markLastBuffer) m_inBuffer->markLast();
      break;
    }
    handOnStageBuffer();
  }
  handOnStageBuffer();
}

void ReadSqlStatement::fetchAndUnload(MessageWriterInterface& writer) {
  if (m_bindBufferManager == nullptr) reportInternalError(kReadSqlStatementSource, 905);
  BindBuffer* buffer = m_bindBufferManager->takeEmptyBuffer();
  if (buffer == nullptr) return;  // cancelled: no fetch into no buffer
  buffer->getReader()->prepareForFetch(buffer);
  const bool rows = fetchIntoBindBuffer(buffer, writer);
  if (rows && !m_inBuffer->isHalfUsed()) {
    unloadBindBuffer(buffer, writer);
  } else {
    m_bindBufferManager->returnEmptyBuffer(buffer);
  }
}

void ReadSqlStatement::readIntoBuffer(unsigned char* area, uint32_t size, uint32_t& bytesUsed,
                                      uint32_t& records, MessageWriterInterface& writer) {
  delete m_inBuffer;
  m_inBuffer = new DBInBuffer(area, size);
  m_inBuffer->setRecordCount(0);
  fetchAndUnload(writer);
  bytesUsed = static_cast<uint32_t>(m_inBuffer->getByteCount());
  records = static_cast<uint32_t>(m_inBuffer->getRecordCount());
}

void ReadSqlStatement::prepareFixedUnload(const SetOfValuesRecordDescriptor* descriptor,
                                          const BindBufferValueReader& reader) {
  m_fixedUnloadPrepared = true;
  m_fixedRecordLength = 0;
  m_rowsWrittenDirectly = false;
  m_rowsWrittenByColumn = false;
  m_unloadSteps.clear();
  if (!getFixedValuePlaces(*descriptor, m_fixedPlaces)) return;
  if (m_fixedPlaces.size() != m_values.size()) return;
  for (unsigned char largeObject : m_largeObjectFields) {
    if (largeObject != 0) return;
  }
  uint32_t length = 0;
  for (const FixedValuePlace& place : m_fixedPlaces) length += place.length;
  // The positions of the values, as stageRowValues would leave them for the messages; a column
  // copied as it is joins the run before it when both its record place and its bind slot
  // follow the run's directly.
  const auto columns = static_cast<int32_t>(m_valuePositions.size());
  int32_t slot = 0;
  for (int32_t j = 0; j < columns; ++j) {
    const NullReplacement& replacement = m_nullReplacements[j];
    if (replacement.hasNullIndicator) ++slot;
    m_valuePositions[j] = slot;
    const FixedValuePlace& place = m_fixedPlaces[slot];
    if (replacement.hasNullIndicator) {
      m_unloadSteps.push_back({UnloadStep::kNullable, j, 1, place.offset, place.length, slot});
    } else if (replacement.converter != nullptr) {
      m_unloadSteps.push_back({UnloadStep::kConvert, j, 1, place.offset, place.length, slot});
      if (!findDirectConversion(replacement.converter, m_unloadSteps.back().direct)) {
        m_unloadSteps.back().direct = DirectConversion{};
      }
    } else {
      UnloadStep* run = m_unloadSteps.empty() ? nullptr : &m_unloadSteps.back();
      if (run != nullptr && run->kind == UnloadStep::kCopyRun && reader.hasRowWiseSlots() &&
          run->offset + run->length == place.offset &&
          reader.getDataAt(run->column) + run->length == reader.getDataAt(j)) {
        ++run->columns;
        run->length += place.length;
      } else {
        m_unloadSteps.push_back({UnloadStep::kCopyRun, j, 1, place.offset, place.length, slot});
      }
    }
    ++slot;
  }
  m_filledSlotBytes.clear();
  for (UnloadStep& step : m_unloadSteps) {
    if (step.kind != UnloadStep::kCopyRun) continue;
    // A buffer whose one slot a column holds the length or the null indicator (ODBC's) has
    // only its length slots to compare: the bytes of filled values' lengths are no null's.
    const bool sharedSlots =
        reader.getLengthSize() > 0 && reader.getIndicatorSize() <= reader.getLengthSize() &&
        reader.getIndicatorSlotAt(step.column) == reader.getLengthSlotAt(step.column);
    step.lengthBytes = static_cast<uint32_t>(step.columns * reader.getLengthSize());
    step.indicatorBytes =
        sharedSlots ? 0 : static_cast<uint32_t>(step.columns * reader.getIndicatorSize());
    step.slotsSideBySide =
        reader.hasRowWiseSlots() &&
        slotsFollow([&](int32_t c) { return reader.getLengthSlotAt(c); }, step.column,
                    step.columns, reader.getLengthSize()) &&
        slotsFollow([&](int32_t c) { return reader.getIndicatorSlotAt(c); }, step.column,
                    step.columns, reader.getIndicatorSize());
    step.slotsInOneBlock =
        step.slotsSideBySide &&
        (sharedSlots || reader.getIndicatorSlotAt(step.column) ==
                            reader.getLengthSlotAt(step.column) + step.lengthBytes);
    step.filledSlots = static_cast<uint32_t>(m_filledSlotBytes.size());
    m_filledSlotBytes.resize(m_filledSlotBytes.size() + step.lengthBytes + step.indicatorBytes);
  }
  m_rowsWrittenDirectly =
      reader.hasRowWiseSlots() && !m_unloadSteps.empty() &&
      std::all_of(m_unloadSteps.begin(), m_unloadSteps.end(), [](const UnloadStep& step) {
        return (step.kind == UnloadStep::kCopyRun && step.slotsSideBySide) ||
               (step.kind == UnloadStep::kConvert && step.direct.function != nullptr);
      });
  m_rowsWrittenByColumn =
      m_rowsWrittenDirectly && reader.getLengthSize() == 0 && reader.getIndicatorSize() == 2 &&
      std::all_of(m_unloadSteps.begin(), m_unloadSteps.end(), [](const UnloadStep& step) {
        return step.kind == UnloadStep::kCopyRun || step.direct.rows != nullptr;
      });
  // The converted columns whose conversions share the first one's Together convert in one pass.
  m_togetherColumns.clear();
  m_convertedTogether.assign(m_unloadSteps.size(), 0);
  if (m_rowsWrittenByColumn) {
    DirectConversion::Together together = nullptr;
    for (size_t s = 0; s < m_unloadSteps.size(); ++s) {
      const UnloadStep& step = m_unloadSteps[s];
      if (step.kind != UnloadStep::kConvert || step.direct.together == nullptr) continue;
      if (together == nullptr) together = step.direct.together;
      if (step.direct.together != together) continue;
      m_togetherColumns.push_back({{}, &step.direct, step.offset, step.length});
      m_convertedTogether[s] = 1;
    }
  }
  m_fixedRecordLength = length;
}

bool ReadSqlStatement::runsAreContiguous(const BindBufferValueReader& reader,
                                         const std::vector<int32_t>& positions) const {
  for (const UnloadStep& step : m_unloadSteps) {
    if (step.kind != UnloadStep::kCopyRun) continue;
    if (step.slotsSideBySide &&
        !(slotsFollow([&](int32_t c) { return reader.getLengthSlotAt(c); }, step.column,
                      step.columns, reader.getLengthSize()) &&
          slotsFollow([&](int32_t c) { return reader.getIndicatorSlotAt(c); }, step.column,
                      step.columns, reader.getIndicatorSize()))) {
      return false;
    }
    if (step.columns == 1) continue;
    if (!reader.hasRowWiseSlots()) return false;
    const unsigned char* data = reader.getDataAt(step.column);
    for (int32_t c = 1; c < step.columns; ++c) {
      data += m_fixedPlaces[positions[step.column + c - 1]].length;
      if (reader.getDataAt(step.column + c) != data) return false;
    }
  }
  return true;
}

bool ReadSqlStatement::fillsRun(const BindBufferValueReader& reader, UnloadStep& step) {
  const unsigned char* known = m_filledSlotBytes.data() + step.filledSlots;
  if (step.filledSlotsKnown &&
      std::memcmp(reader.getLengthSlotAt(step.column), known, step.lengthBytes) == 0 &&
      std::memcmp(reader.getIndicatorSlotAt(step.column), known + step.lengthBytes,
                  step.indicatorBytes) == 0) {
    return true;
  }
  for (int32_t c = step.column; c < step.column + step.columns; ++c) {
    const int64_t slotLength = m_fixedPlaces[m_valuePositions[c]].length;
    if (reader.getLengthAt(c) != slotLength || reader.isNullAt(c)) return false;
  }
  // The lengths and null values are read from these bytes alone: equal bytes, a filled run.
  if (step.slotsSideBySide && !step.filledSlotsKnown) {
    unsigned char* kept = m_filledSlotBytes.data() + step.filledSlots;
    std::memcpy(kept, reader.getLengthSlotAt(step.column), step.lengthBytes);
    std::memcpy(kept + step.lengthBytes, reader.getIndicatorSlotAt(step.column),
                step.indicatorBytes);
    step.filledSlotsKnown = true;
  }
  return true;
}

int32_t ReadSqlStatement::writeRowsDirectly(const BindBufferValueReader& reader, int32_t rows,
                                            unsigned char* record) {
  m_stepSlots.resize(m_unloadSteps.size());
  for (size_t s = 0; s < m_unloadSteps.size(); ++s) {
    const UnloadStep& step = m_unloadSteps[s];
    if (step.kind == UnloadStep::kCopyRun && !step.filledSlotsKnown) return 0;
    m_stepSlots[s] = StepSlots{reader.getDataAt(step.column), reader.getLengthSlotAt(step.column),
                               reader.getIndicatorSlotAt(step.column)};
  }
  return writeRowsFrom(reader, m_stepSlots.data(), m_togetherColumns.data(), rows, record);
}

int32_t ReadSqlStatement::writeRowsFrom(const BindBufferValueReader& reader,
                                        const StepSlots* slots,
                                        DirectConversion::Placed* together, int32_t rows,
                                        unsigned char* record) const {
  // Held in locals: the record bytes written may alias anything, members would be read again
  // for every value.
  const UnloadStep* const steps = m_unloadSteps.data();
  const UnloadStep* const stepsEnd = steps + m_unloadSteps.size();
  const unsigned char* const filledSlots = m_filledSlotBytes.data();
  const uint32_t recordLength = m_fixedRecordLength;
  const size_t stride = reader.getRowStride();
  const int32_t lengthSize = reader.getLengthSize();
  const int32_t indicatorSize = reader.getIndicatorSize();
  const int64_t nullValue = reader.getNullValue();
  bool copyRuns = false;
  for (const UnloadStep* step = steps; step != stepsEnd; ++step) {
    if (step->kind == UnloadStep::kCopyRun) copyRuns = true;
  }
  if (m_rowsWrittenByColumn) {
    return writeRowsByColumn(reader, slots, together, rows, record);
  }
  // The common case, fixed-width columns without null indicators side by side in the bind row
  // and in the record: one run whose slots form one block. Each row is one comparison of its
  // slot bytes and one copy, and the row's bytes are read once.
  if (m_unloadSteps.size() == 1 && steps->kind == UnloadStep::kCopyRun &&
      steps->slotsInOneBlock) {
    const unsigned char* slotsAt = slots[0].lengths;
    const unsigned char* dataAt = slots[0].data;
    const size_t slotBytes = steps->lengthBytes + steps->indicatorBytes;
    const size_t length = steps->length;
    unsigned char* target = record + steps->offset;
    for (int32_t row = 0; row < rows; ++row) {
      if (std::memcmp(slotsAt, filledSlots, slotBytes) != 0) return row;
      std::memcpy(target, dataAt, length);
      slotsAt += stride;
      dataAt += stride;
      target += recordLength;
    }
    return rows;
  }
  // The slot sizes as constants where they are the usual two bytes: each slot is then one load.
  const auto writeRows = [&](auto indicatorBytes, auto lengthBytes) -> int32_t {
    for (int32_t row = 0; row < rows; ++row) {
      const size_t offset = static_cast<size_t>(row) * stride;
      for (const UnloadStep* step = copyRuns ? steps : stepsEnd; step != stepsEnd; ++step) {
        if (step->kind != UnloadStep::kCopyRun) continue;
        const StepSlots& at = slots[step - steps];
        const unsigned char* known = filledSlots + step->filledSlots;
        if (step->slotsInOneBlock) {
          if (std::memcmp(at.lengths + offset, known,
                          step->lengthBytes + step->indicatorBytes) != 0) {
            return row;
          }
        } else if (std::memcmp(at.lengths + offset, known, step->lengthBytes) != 0 ||
                   std::memcmp(at.indicators + offset, known + step->lengthBytes,
                               step->indicatorBytes) != 0) {
          return row;
        }
      }
      // A value that is null or does not convert cleanly leaves the row to the general way,
      // which writes the whole record again.
      for (const UnloadStep* step = steps; step != stepsEnd; ++step) {
        const StepSlots& at = slots[step - steps];
        if (step->kind == UnloadStep::kCopyRun) {
          std::memcpy(record + step->offset, at.data + offset, step->length);
          continue;
        }
        const int32_t indicatorWidth = indicatorBytes;
        const int32_t lengthWidth = lengthBytes;
        if (BindBufferValueReader::readSlot(at.indicators + offset, indicatorWidth) ==
            nullValue) {
          return row;
        }
        const int64_t length =
            lengthWidth == 0 ? reader.getDataSizeAt(step->column)
                             : BindBufferValueReader::readSlot(at.lengths + offset, lengthWidth);
        if (!step->direct.function(step->direct.info, at.data + offset,
                                   static_cast<uint32_t>(length < 0 ? 0 : length),
                                   record + step->offset, step->length)) {
          return row;
        }
      }
      record += recordLength;
    }
    return rows;
  };
  if (indicatorSize == 2 && lengthSize == 2) {
    return writeRows(std::integral_constant<int32_t, 2>{}, std::integral_constant<int32_t, 2>{});
  }
  return writeRows(indicatorSize, lengthSize);
}

int32_t ReadSqlStatement::writeRowsByColumn(const BindBufferValueReader& reader,
                                            const StepSlots* slots,
                                            DirectConversion::Placed* together, int32_t rows,
                                            unsigned char* record) const {
  // A slice small enough for its bind rows and records to stay in the near caches while each
  // column passes over them.
  constexpr int32_t kSliceRows = 256;
  const UnloadStep* const steps = m_unloadSteps.data();
  const UnloadStep* const stepsEnd = steps + m_unloadSteps.size();
  const unsigned char* const filledSlots = m_filledSlotBytes.data();
  const uint32_t recordLength = m_fixedRecordLength;
  const size_t stride = reader.getRowStride();
  const auto togetherCount = static_cast<int32_t>(m_togetherColumns.size());
  const unsigned char* const convertedTogether = m_convertedTogether.data();
  int32_t done = 0;
  while (done < rows) {
    const size_t base = static_cast<size_t>(done) * stride;
    unsigned char* const slice = record + static_cast<size_t>(done) * recordLength;
    int32_t clean = std::min(rows - done, kSliceRows);
    const int32_t sliceRows = clean;
    if (togetherCount > 0) {
      DirectConversion::Placed* placed = together;
      for (const UnloadStep* step = steps; step != stepsEnd; ++step) {
        if (convertedTogether[step - steps] == 0) continue;
        const StepSlots& at = slots[step - steps];
        placed->column = {at.data + base, at.indicators + base, stride,
                          static_cast<uint32_t>(reader.getDataSizeAt(step->column))};
        ++placed;
      }
      clean = together->conversion->together(together, togetherCount, clean, slice,
                                             recordLength);
    }
    for (const UnloadStep* step = steps; step != stepsEnd && clean > 0; ++step) {
      const StepSlots& at = slots[step - steps];
      if (convertedTogether[step - steps] != 0) continue;
      if (step->kind != UnloadStep::kCopyRun) {
        const DirectConversion::Column column{
            at.data + base, at.indicators + base, stride,
            static_cast<uint32_t>(reader.getDataSizeAt(step->column))};
        clean = step->direct.rows(step->direct.info, column, clean, slice + step->offset,
                                  recordLength, step->length);
        continue;
      }
      const unsigned char* known = filledSlots + step->filledSlots;
      for (int32_t row = 0; row < clean; ++row) {
        const size_t offset = base + static_cast<size_t>(row) * stride;
        if (std::memcmp(at.indicators + offset, known + step->lengthBytes,
                        step->indicatorBytes) != 0) {
          clean = row;
          break;
        }
        std::memcpy(slice + static_cast<size_t>(row) * recordLength + step->offset,
                    at.data + offset, step->length);
      }
    }
    done += clean;
    if (clean < sliceRows) break;
  }
  return done;
}

void ReadSqlStatement::copyFixedValue(const BindBufferValueReader& reader, int32_t column,
                                      unsigned char* record) {
  const FixedValuePlace& place = m_fixedPlaces[m_valuePositions[column]];
  if (reader.isNullAt(column)) {
    const NullReplacement& replacement = m_nullReplacements[column];
    const NewFieldValue blanks{replacement.blanks, static_cast<uint32_t>(replacement.length),
                               true};
    writeFixedValue(place, blanks, nullptr, record);
    return;
  }
  const int64_t length = reader.getLengthAt(column);
  const NewFieldValue value{reader.getDataAt(column),
                            static_cast<uint32_t>(length < 0 ? 0 : length), true};
  writeFixedValue(place, value, nullptr, record);
}

bool ReadSqlStatement::writeFixedRecord(const BindBufferValueReader& reader,
                                        unsigned char* record) {
  static const unsigned char kIndicators[2] = {0, 1};
  bool clean = true;
  for (UnloadStep& step : m_unloadSteps) {
    switch (step.kind) {
      case UnloadStep::kCopyRun: {
        // Values that fill their slots are the record's bytes: one copy for the run.
        if (fillsRun(reader, step)) {
          std::memcpy(record + step.offset, reader.getDataAt(step.column), step.length);
        } else {
          for (int32_t c = step.column; c < step.column + step.columns; ++c) {
            copyFixedValue(reader, c, record);
          }
        }
        break;
      }
      case UnloadStep::kNullable:
      case UnloadStep::kConvert: {
        if (step.kind == UnloadStep::kNullable) {
          const bool isNull = reader.isNullAt(step.column);
          const NewFieldValue indicator{&kIndicators[isNull ? 0 : 1], 1, true};
          writeFixedValue(m_fixedPlaces[step.place - 1], indicator, nullptr, record);
        }
        const FixedValuePlace& place = m_fixedPlaces[step.place];
        const NullReplacement& replacement = m_nullReplacements[step.column];
        uint32_t answer = 0;
        if (reader.isNullAt(step.column)) {
          const NewFieldValue blanks{replacement.blanks,
                                     static_cast<uint32_t>(replacement.length), true};
          answer = writeFixedValue(place, blanks, nullptr, record);
        } else {
          const int64_t length = reader.getLengthAt(step.column);
          const NewFieldValue value{reader.getDataAt(step.column),
                                    static_cast<uint32_t>(length < 0 ? 0 : length), true};
          answer = writeFixedValue(place, value, replacement.converter, record);
        }
        m_statuses[step.place] = answer;
        if (answer >= kFirstConversionProblemStatus) clean = false;
        break;
      }
    }
  }
  return clean;
}

void ReadSqlStatement::stageRowValues(const BindBufferValueReader& reader, BindBuffer* buffer,
                                      int32_t row) {
  const auto fields = static_cast<int32_t>(m_valuePositions.size());
  size_t slot = 0;
  for (int32_t j = 0; j < fields; ++j) {
    const NullReplacement& replacement = m_nullReplacements[j];
    bool isNull = reader.isNullAt(j);
    const unsigned char* data = reader.getDataAt(j);
    int64_t length = reader.getLengthAt(j);
    if (m_largeObjectFields[j]) {
      const ValueFormat* format = m_recordLayout.getField(j + 1).getValueFormat();
      int32_t lobLength = static_cast<int32_t>(format->getByteLength());
      void* location = nullptr;
      if (buffer->getLargeObjectLocation(j, row, location, lobLength)) {
        data = static_cast<const unsigned char*>(location);
        length = lobLength;
      } else {
        isNull = true;
      }
    }
    if (replacement.hasNullIndicator) {
      m_indicators[j] = isNull ? 0 : 1;
      m_values[slot] = NewFieldValue{&m_indicators[j], 1, true};
      m_converters[slot] = nullptr;
      ++slot;
    }
    if (isNull) {
      m_values[slot] = NewFieldValue{replacement.blanks,
                                     static_cast<uint32_t>(replacement.length), true};
      m_converters[slot] = nullptr;
    } else {
      m_values[slot] = NewFieldValue{data, static_cast<uint32_t>(length < 0 ? 0 : length), true};
      m_converters[slot] = replacement.converter;
    }
    m_valuePositions[j] = static_cast<int32_t>(slot);
    ++slot;
  }
}

void ReadSqlStatement::unloadBindBuffer(BindBuffer* buffer, MessageWriterInterface& writer) {
  TraceEvent unloading(reporterOf(getConnection()));
  unloading.start(kEventUnloading);
  auto* descriptor = dynamic_cast<SetOfValuesRecordDescriptor*>(m_recordDescriptor);
  if (descriptor == nullptr) reportInternalError(kReadSqlStatementSource, 960);
  const int32_t fields = m_recordLayout.getNumberOfFields();
  if (static_cast<int32_t>(m_indicators.size()) != fields) sizeUnloadArrays();

  BindBufferValueReader* reader = buffer->getReader();
  reader->startBuffer(buffer, m_carryOver);
  bool rowAvailable = reader->isRowComplete();
  if (auto* fixed = dynamic_cast<FixedLengthColumnBindBuffer*>(buffer)) {
    rowAvailable = fixed->getRowCount() > 0;
  }
  bool converting = true;
  if (m_inBuffer->isHalfUsed()) {
    handOnStageBuffer();
    converting = takeStageBuffer();
  }
  unsigned char* position = nullptr;
  uint32_t freeLength = 0;
  m_inBuffer->getRegion(position, freeLength);
  int32_t byteCount = m_inBuffer->getByteCount();
  int32_t recordCount = m_inBuffer->getRecordCount();

  if (!m_fixedUnloadPrepared && reader->hasFixedLengthRows() && rowAvailable) {
    prepareFixedUnload(descriptor, *reader);
  }
  // Only converted values have statuses of their own; the others stay 0.
  std::fill(m_statuses.begin(), m_statuses.end(), 0);
  const bool inPlace = m_fixedRecordLength != 0 && reader->hasFixedLengthRows() &&
                       runsAreContiguous(*reader, m_valuePositions);

  int32_t row = 0;
  while (converting && rowAvailable && !isFinished()) {
    if (inPlace && freeLength >= m_fixedRecordLength) {
      if (m_rowsWrittenDirectly) {
        // The rows whose runs are filled and whose converted values fit, as many as fit, block
        // by block; any other row goes the way below.
        const int32_t rowsLeft = reader->getRowsLeft();
        const int32_t copied = writeRowsDirectly(
            *reader, static_cast<int32_t>(std::min<uint32_t>(freeLength / m_fixedRecordLength,
                                                              static_cast<uint32_t>(rowsLeft))),
            position);
        if (copied > 0) {
          const uint32_t bytes = static_cast<uint32_t>(copied) * m_fixedRecordLength;
          recordCount += copied;
          byteCount += static_cast<int32_t>(bytes);
          position += bytes;
          freeLength -= bytes;
          m_inBuffer->setRegion(position, freeLength);
          row += copied;
          if (copied == rowsLeft) {
            rowAvailable = false;
          } else {
            reader->skipRows(copied);
          }
          continue;
        }
      }
      // The common case: every value written straight into its place.
      uint32_t problems = 0;
      if (!writeFixedRecord(*reader, position)) {
        stageRowValues(*reader, buffer, row);
        problems = UpdatableFieldSet::kConversionProblem;
      }
      ++recordCount;
      byteCount += static_cast<int32_t>(m_fixedRecordLength);
      if (problems != 0) reportRecordProblems(problems, position, m_fixedRecordLength, writer);
      position += m_fixedRecordLength;
      freeLength -= m_fixedRecordLength;
      m_inBuffer->setRegion(position, freeLength);
      ++row;
      rowAvailable = reader->nextRow();
      continue;
    }
    stageRowValues(*reader, buffer, row);

    RecordOutputArea output{position, freeLength, 0};
    uint32_t flags = descriptor->buildRecord(m_values.data(), m_converters.data(),
                                             m_statuses.data(), output);
    uint32_t written = static_cast<uint32_t>(output.position);
    bool dropped = false;
    if (flags & UpdatableFieldSet::kRecordDidNotFit) {
      unloading.end(recordCount);
      TraceEvent waiting(reporterOf(getConnection()));
      waiting.start(kEventWaiting);
      for (;;) {
        // A record that does not fit an empty stage buffer never will: handing buffers on for
        // it would go on for ever.
        // Without stage buffers (a read into the caller's area) there is no next buffer either.
        if ((byteCount == 0 && recordCount == 0) || m_stageBufferManager == nullptr) {
          writer.writeMessage(StatusMessage(kMsgRecordTooLong, 2));
          setFinished();
          dropped = true;
          break;
        }
        m_inBuffer->setByteCount(byteCount);
        m_inBuffer->setRecordCount(recordCount);
        handOnStageBuffer();
        byteCount = 0;
        recordCount = 0;
        if (!takeStageBuffer()) {
          dropped = true;
          break;
        }
        m_inBuffer->getRegion(position, freeLength);
        output = RecordOutputArea{position, freeLength, 0};
        flags = descriptor->buildRecord(m_values.data(), m_converters.data(), m_statuses.data(),
                                        output);
        written = static_cast<uint32_t>(output.position);
        if (!(flags & UpdatableFieldSet::kRecordDidNotFit)) break;
      }
      waiting.end(0);
      unloading.start(kEventUnloading);
      if (dropped) {
        converting = false;
        written = 0;
      }
    }
    if (!dropped) {
      ++recordCount;
      byteCount += static_cast<int32_t>(written);
    }
    const uint32_t problems = flags & ~UpdatableFieldSet::kRecordDidNotFit;
    if (problems != 0 && !dropped) reportRecordProblems(problems, position, written, writer);
    m_inBuffer->setRegion(position + written, freeLength - written);
    position += written;
    freeLength -= written;
    if (!converting) break;
    ++row;
    rowAvailable = reader->nextRow();
  }
  reader->keepIncompleteRow(m_carryOver);
  // Before the buffer goes back: the reading thread may take the plan over once it is settled.
  if (m_stageBufferManager != nullptr && !m_planSettled.load(std::memory_order_relaxed) &&
      planIsSettled(*reader)) {
    m_planSettled.store(true, std::memory_order_release);
  }
  m_bindBufferManager->returnEmptyBuffer(buffer);
  m_inBuffer->setByteCount(byteCount);
  m_inBuffer->setRecordCount(recordCount);
  unloading.end(recordCount);
}

void ReadSqlStatement::reportRecordProblems(uint32_t flags, const unsigned char* record,
                                            uint32_t bytesWritten,
                                            MessageWriterInterface& writer) {
  if (flags & UpdatableFieldSet::kLengthLimitPassed) {
    StatusMessage message =
        !m_tableName.empty()
            ? StatusMessage(kMsgRecordCutFromTable, m_tableName, kLongestRecord, 2)
            : StatusMessage(kMsgRecordCutThroughSql, kLongestRecord, m_sqlText, 2);
    // The message keeps a copy of the record: the stage buffer is reused once handed on.
    message.setRecordInformation(
        new CopiedRecordInformation(record, bytesWritten, m_recordDescriptor));
    writer.writeMessage(message);
  }
  if (flags & UpdatableFieldSet::kConversionProblem) {
    const int32_t fields = m_recordLayout.getNumberOfFields();
    std::vector<NewFieldValue> fieldValues(fields);
    for (int32_t j = 0; j < fields; ++j) {
      m_fieldStatuses[j] = m_statuses[m_valuePositions[j]];
      fieldValues[j] = m_values[m_valuePositions[j]];
    }
    convertRow(m_fieldStatuses.data(), writer, record, bytesWritten, fieldValues.data());
  }
}

StatusMessage* ReadSqlStatement::createValueProblemSummary() {
  DatabaseConnection* connection = getConnection();
  if (!m_tableName.empty()) return new StatusMessage(kMsgTruncatedFromTable, m_tableName, 2);
  if (!m_sqlText.empty()) return new StatusMessage(kMsgTruncatedThroughSql, m_sqlText, 2);
  return new StatusMessage(connection->mapMessageNumber(kMsgTruncatedFromSource), m_displayName,
                           2);
}

void ReadSqlStatement::convertRow(const uint32_t* statuses, MessageWriterInterface& writer,
                                  const unsigned char* record, uint32_t recordLength,
                                  const NewFieldValue* values) {
  DatabaseConnection* connection = getConnection();
  WorkBuffer scratch(nullptr, 0, UINT32_MAX);
  const unsigned char* view = nullptr;
  uint32_t viewLength = 0;
  std::vector<uint32_t> starts;
  extractRecordForMessage(record, recordLength, scratch, view, viewLength, &starts);
  std::unique_ptr<StatusMessage> summary(createValueProblemSummary());
  const size_t columns = m_bindFieldInformation.size() - 1;
  for (size_t j = 0; j < columns; ++j) {
    const uint32_t status = statuses[j];
    if (status == 0) continue;
    const BindFieldInformation* bindField = m_bindFieldInformation[j + 1];
    const std::string value = hexValue(values[j].bytes, values[j].length);
    const std::string& column = bindField->getColumnName();
    const std::string start = std::to_string(j < starts.size() ? starts[j] : 0);
    int number = 0;
    switch (status) {
      case 257:
      case 258:
        number = kMsgValueTruncated;
        break;
      case 259:
        number = kMsgNegativeMadeUnsigned;
        break;
      case 65282: {
        const ValueFormat* bindFormat = bindField->getBindFormat();
        number = bindFormat != nullptr && getValueType(*bindFormat) == 1 ? kMsgInvalidCharacters
                                                                         : kMsgInvalidData;
        break;
      }
      default:
        reportInternalError(kReadSqlStatementSource, 878);
    }
    number = connection->mapMessageNumber(number);
    if (number == connection->mapMessageNumber(kMsgInvalidData)) {
      summary->addAssociatedMessage(new StatusMessage(number, column, value, start, 2));
    } else {
      summary->addAssociatedMessage(new StatusMessage(number, value, column, start, 2));
    }
  }
  summary->setRecordInformation(new CopiedRecordInformation(view, viewLength, nullptr));
  writer.writeMessage(*summary);
}
