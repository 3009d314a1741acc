// Direct-path loads of Oracle tables; see Oci8DirectPathWriteSqlStatement.h.
#include "common/DatabaseIo/Oracle/Oci8DirectPathWriteSqlStatement.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/DatabaseDataType.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/OciServiceWrapper.h"
#include "common/DatabaseIo/Oracle/OracleBindFieldInformation.h"
#include "common/DatabaseIo/Oracle/OracleDirectPath.h"
#include "common/DatabaseIo/Oracle/OracleTableOrganization.h"
#include "common/DatabaseIo/RejectedRecordReporter.h"
#include "common/Generic/System/ActivitySequencer.h"
#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/HalvornEngine/HalvornEngineExecutionController.h"
#include "common/HalvornEngine/HalvornEngineExecutionEnvironment.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Loads rows into an Oracle table through OCI's direct path, or through the conventional base
// class once directPath_ is 0. prepareForWriting checks server, table and client, gathers the
// reasons against the direct path and describes the table to OCI. beforeWriting settles the choice
// and reports those reasons. prepareRows then fills one of two binding buffers while executeRows
// hands the other to the column array, whose output reaches the table through pooled streams.
// waitForLoad joins that background work and corrects the row counts, and afterWriting saves and
// finishes the load or aborts it.
const char kOci8DirectPathWriteSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/Oci8DirectPathWriteSqlStatement";
constexpr int kMsgOracleError = 1224;           // ORACLE_ERROR
constexpr int kMsgIndexesUnusable = 2084;       // INVINDEX
constexpr int kMsgUniqueIndexes = 2085;         // INDXNOFL
constexpr int kMsgClientTooOld = 2088;          // MINDPLDR
constexpr int kMsgNotOptimal = 2089;            // DOPRFNOP
constexpr int kMsgServerLeavesIndexes = 2117;   // DPSRINDX
constexpr int kMsgConstraints = 2118;           // CONSTRTS
constexpr int kMsgServerTooOld = 2119;          // MINDPLSR
constexpr int kMsgTriggers = 2120;              // TRIGGERS
constexpr int kMsgCommitInRecords = 2842;       // CMTORARE
// The handle kind and the attribute numbers belong to OCI's interface, so they must match what the
// client library expects and cannot be chosen freely.
constexpr uint32_t kHandleDirPathContext = 14;
constexpr uint32_t kAttrBufferSize = 77;
constexpr uint32_t kAttrNoLogging = 79;
constexpr uint32_t kAttrSchemaName = 9;
constexpr uint32_t kAttrColumnCount = 102;
constexpr uint32_t kAttrColumnList = 103;
constexpr uint32_t kAttrListType = 123;
constexpr uint32_t kAttrDateFormat = 75;
constexpr uint32_t kBufferSize = 65536;
constexpr uint32_t kDataSaveFinish = 1;
// Works with any nonzero exit status, because probeClient accepts only 0 from the child.
constexpr int kProbeFailed = 111;
constexpr int kProbeSeconds = 60;

// Returns 0 when the column has no format or its data type has no code, which lets callers treat
// such a column like one without a special case.
int32_t typeCodeOf(const ColumnInformation& column) {
  const ColumnFormat* format = column.getColumnFormat();
  if (format == nullptr || !format->getDataType()->hasTypeCode()) return 0;
  return format->getDataType()->getTypeCode();
}

// Uses _exit because it may be called from a signal handler, and because exit would run the exit
// handlers and flush the buffered output that the child copied from its parent.
void endProbe(int) { _exit(kProbeFailed); }
}  // namespace

Oci8DirectPathWriteSqlStatement::Oci8DirectPathWriteSqlStatement(DatabaseConnection* connection,
                                                                 int32_t tableDisposition,
                                                                 int32_t directPath)
    : Oci8WriteSqlStatement(connection, tableDisposition), directPath_(directPath) {
  // Zero means the conventional path, so an object may not start with it; only the later checks
  // set it to 0.
  if (directPath == 0) reportInternalError(kOci8DirectPathWriteSqlStatementSource, 60);
}

// Background work must end first, since the column array and the streams use the direct path
// context; they go next, and the handle last. If prepared_ is still true, neither afterWriting nor
// releaseDirectPath has closed the load, so it is aborted here before the handle is freed.
Oci8DirectPathWriteSqlStatement::~Oci8DirectPathWriteSqlStatement() {
  waitForLoad();
  columnArray_.reset();
  streams_.clear();
  if (directPathContext_ != nullptr) {
    if (prepared_) getContext()->dirPathAbort(directPathContext_, m_errorHandle);
    getContext()->getEnvironment()->handleFree(directPathContext_, kHandleDirPathContext);
  }
}

// Needs reasons_, which prepareForWriting makes before the first check. Reasons only gather here;
// fallBack writes them as one message.
void Oci8DirectPathWriteSqlStatement::addReason(int32_t id, const std::string& argument) {
  auto* reason = argument.empty() ? new StatusMessage(id, 0) : new StatusMessage(id, argument, 0);
  reason->setDisposition(1);
  reasons_->addAssociatedMessage(reason);
}

// One column with a listed type code sends the whole table to the conventional path. Codes 188 and
// 232 must be stopped here, because describeTable treats them as an internal error.
bool Oci8DirectPathWriteSqlStatement::checkDirectPathColumns(const ColumnList& columns) const {
  for (int32_t i = 1; i <= columns.getColumnCount(); ++i) {
    switch (typeCodeOf(columns.getColumnInformation(i))) {
      case 112:
      case 113:
      case 114:
      case 188:
      case 232:
        return false;
      default:
        break;
    }
  }
  return true;
}

void Oci8DirectPathWriteSqlStatement::prepareForWriting(MessageWriterInterface& writer) {
  // The conventional set-up always runs: a fall-back needs it, and the direct path takes its
  // rows from the same bind buffer.
  Oci8WriteSqlStatement::prepareForWriting(writer);
  // This fall-back is reported without a message, because reasons_ is made only further down.
  if (getTableName().empty() || !checkDirectPathColumns(getTargetColumns(writer))) {
    directPath_ = 0;
    return;
  }
  const BindFieldList& fields = m_bindFieldInformation;
  bindTypes_.clear();
  bindLengths_.clear();
  // Bind fields count from 1 but the two vectors from 0, so bindTypes_[0] and bindLengths_[0]
  // describe field 1.
  for (size_t i = 1; i < fields.size(); ++i) {
    bindTypes_.push_back(fields[i]->getBindTypeCode());
    bindLengths_.push_back(static_cast<uint32_t>(fields[i]->getBindDataLength()));
  }
  // The second buffer has the size of the first, so either can take a full set of rows.
  // freeBuffers_ and executeRows use the addresses of both, so neither may be resized while the
  // load runs.
  secondRows_.assign(bindBufferRows().size(), 0);
  freeBuffers_.clear();
  freeBuffers_.push_back(BindingBuffer{bindBufferRows().data(), m_ptrColumnIndicators});
  freeBuffers_.push_back(BindingBuffer{secondRows_.data(), m_ptrSecondIndicators});
  reasons_ = std::make_unique<StatusMessage>(kMsgNotOptimal, getConnection()->getDatabaseName(),
                                             getTableName(), 0);
  reasons_->setDisposition(1);
  OCIEnvironment* environment = getContext()->getEnvironment();
  if (environment->handleAlloc(environment->getHandle(), &directPathContext_,
                               kHandleDirPathContext) != oci::kSuccess) {
    environment->throwOciError(environment->getHandle(), oci::kHandleEnvironment);
  }
  {
    // describeTable reads owner_ and table_, and the probe's child process gets its copy of them
    // at the fork, so both must be set before checkClient runs.
    OracleTableOrganization organization(getConnection(), getTableName());
    owner_ = organization.getSchemaName();
    table_ = organization.getTableName();
  }
  // checkClient runs even when this check has failed, so one message can list the reasons of both.
  bool usable = checkServerAndTable(writer);
  clientUsable_ = checkClient();
  if (clientUsable_) {
    uint32_t size = kBufferSize;
    getContext()->attrSet(directPathContext_, kHandleDirPathContext, &size, 4, kAttrBufferSize,
                          m_errorHandle);
    // With disposition 2 the prepare call waits for beforeWriting, where it follows the base
    // class's own step; with other dispositions it is made here, and a refusal is known early.
    if (usable && getTableDisposition() != 2) usable = prepareDirectPath();
  }
  // The context stays allocated after a refusal; fallBack frees it when beforeWriting runs.
  if (!clientUsable_ || !usable) directPath_ = 0;
  if (directPath_ != 0) sequencer_.reset(ActivitySequencer::create());
}

bool Oci8DirectPathWriteSqlStatement::checkServerAndTable(MessageWriterInterface& writer) {
  bool usable = true;
  const std::string version = getContext()->getServerVersion();
  OracleTableOrganization organization(getConnection(), getTableName());
  // Servers of release 9 before 9.2.0.5 can leave a table's indexes unusable.
  if (version.compare(0, 1, "9") == 0 &&
      !(version.compare(0, 4, "9.2.") == 0 && version.compare(4, std::string::npos, "0.5") >= 0) &&
      organization.hasIndex(0, writer)) {
    addReason(kMsgServerLeavesIndexes, version);
    usable = false;
  }
  // Only mode 1 is ruled out by such an index; other nonzero modes skip the query.
  if (directPath_ == 1 && organization.hasIndex(1, writer)) {
    addReason(kMsgUniqueIndexes);
    usable = false;
  }
  // Commit mode 2 cannot be kept here: commit does nothing on the direct path, and the data is
  // saved once, in afterWriting.
  if (m_commitMode == 2) {
    addReason(kMsgCommitInRecords);
    usable = false;
  }
  return usable;
}

bool Oci8DirectPathWriteSqlStatement::checkClient() {
  bool usable = probeClient();
  if (!usable) addReason(kMsgClientTooOld);
  const std::string version = getContext()->getServerVersion();
  if (version.compare(0, 1, "8") == 0 && version.compare(0, 7, "8.1.7.4") != 0) {
    addReason(kMsgServerTooOld);
    usable = false;
  }
  return usable;
}

// A client that cannot describe the table may crash in doing so: a child process tries first,
// on a logon of its own (the parent's sessions are not touched from a copy of a process with
// other threads), and the parent waits for it at most a minute. Only then does the parent
// describe the table into its own context.
bool Oci8DirectPathWriteSqlStatement::probeClient() {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The child inherits the parent's signal handlers; these replace them, so a crash ends the
    // child at once with status 111.
    signal(SIGSEGV, endProbe);
    signal(SIGBUS, endProbe);
    int status = 0;
    try {
      // The connection is destroyed at the end of the try block, so the child's own session is
      // logged off before the process ends.
      std::unique_ptr<DatabaseConnection> own(getOracleConnection()->createConnection());
      auto* oracle = static_cast<Oci8DatabaseConnection*>(own.get());
      OciServiceContext* context = oracle->getOciServiceContext();
      OCIEnvironment* environment = context->getEnvironment();
      void* probe = nullptr;
      void* error = nullptr;
      if (environment->handleAlloc(environment->getHandle(), &probe, kHandleDirPathContext) !=
              oci::kSuccess ||
          environment->handleAlloc(environment->getHandle(), &error, oci::kHandleError) !=
              oci::kSuccess) {
        _exit(kProbeFailed);
      }
      describeTable(context, probe, error);
    } catch (...) {
      // No exception may leave the child: unwinding further would let a second copy of the process
      // carry on with the caller's work.
      status = kProbeFailed;
    }
    _exit(status);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kProbeSeconds);
  for (;;) {
    // Polls every 5 ms with WNOHANG because a blocking waitpid has no time limit. The steady clock
    // keeps the deadline right when the system time is changed.
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) break;
    // The child's status can no longer be learned, so the client counts as unusable.
    if (ended < 0) return false;
    if (std::chrono::steady_clock::now() > deadline) {
      // The second waitpid collects the killed child, which would otherwise remain as a zombie
      // process.
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Both an exit with 111 and an end by a signal count as a failed probe.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  try {
    // The child's description went to its own handle and is lost with it, so the parent repeats
    // the calls on the context it will load with. An ExceptionWithStatus passes on to the caller;
    // other exceptions only rule out the direct path.
    describeTable(getContext(), directPathContext_, m_errorHandle);
  } catch (const ExceptionWithStatus&) {
    throw;
  } catch (...) {
    return false;
  }
  return true;
}

// Takes the context and both handles as arguments because it runs twice, in the probe's child on a
// separate connection and then in the parent. Everything else comes from members: owner_, table_,
// m_targetColumns and m_bindFieldInformation must be filled before.
void Oci8DirectPathWriteSqlStatement::describeTable(OciServiceContext* context,
                                                    void* directPathContext, void* error) {
  context->attrSet(directPathContext, kHandleDirPathContext, table_, oci::kAttrName, error);
  context->attrSet(directPathContext, kHandleDirPathContext, owner_, kAttrSchemaName, error);
  uint8_t noLogging = 1;
  context->attrSet(directPathContext, kHandleDirPathContext, &noLogging, 1, kAttrNoLogging, error);
  const ColumnList& columns = m_targetColumns;
  auto count = static_cast<uint16_t>(columns.getColumnCount());
  // The column count has to be set before the column list is fetched, since the list is sized by
  // it.
  context->attrSet(directPathContext, kHandleDirPathContext, &count, 2, kAttrColumnCount, error);
  void* list = nullptr;
  context->attrGet(directPathContext, kHandleDirPathContext, &list, kAttrColumnList, error);
  uint8_t listType = 0;
  context->attrGet(list, oci::kDescriptorParameter, &listType, kAttrListType, error);
  for (int32_t i = 1; i <= columns.getColumnCount(); ++i) {
    const ColumnInformation& column = columns.getColumnInformation(i);
    void* parameter = nullptr;
    context->paramGet(list, oci::kDescriptorParameter, &parameter, static_cast<uint32_t>(i),
                      error);
    // Quoting keeps the exact spelling of a name with lower-case or special characters.
    context->attrSet(parameter, oci::kDescriptorParameter, quoteIdentifier(column.getName()),
                     oci::kAttrName, error);
    const ColumnFormat* format = column.getColumnFormat();
    if (format != nullptr) {
      auto type = static_cast<uint16_t>(typeCodeOf(column));
      // A size of 0 is passed for a format without a length.
      uint32_t size = format->hasLength() ? static_cast<uint32_t>(format->getLength()) : 0;
      if (type == 188 || type == 232)
        reportInternalError(kOci8DirectPathWriteSqlStatementSource, 250);
      if (type == 96) type = 1;
      // Type 187 is loaded as text of type 1 in the given mask: 14 digits for date and time, the
      // point and up to 9 fraction digits make the size of 24.
      if (type == 187) {
        type = 1;
        size = 24;
        context->attrSet(parameter, oci::kDescriptorParameter, "YYYYMMDDHH24MISS.FF",
                         kAttrDateFormat, error);
      }
      context->attrSet(parameter, oci::kDescriptorParameter, &type, 2, oci::kAttrDataType, error);
      context->attrSet(parameter, oci::kDescriptorParameter, &size, 4, oci::kAttrDataSize, error);
      // A precision or scale of 0 is not passed on, so the attribute keeps its default. Scale is
      // cast to a signed type because it may be negative.
      if (type == 2) {
        auto precision = static_cast<uint8_t>(format->getPrecision());
        auto scale = static_cast<int8_t>(format->getScale());
        if (precision != 0) {
          context->attrSet(parameter, oci::kDescriptorParameter, &precision, 1,
                           oci::kAttrPrecision, error);
        }
        if (scale != 0) {
          context->attrSet(parameter, oci::kDescriptorParameter, &scale, 1, oci::kAttrScale,
                           error);
        }
      }
      // Bind fields and columns share the same numbering from 1; the bound check covers a column
      // that has no bind field.
      if (static_cast<size_t>(i) < m_bindFieldInformation.size()) {
        const auto* field = static_cast<const OracleBindFieldInformation*>(m_bindFieldInformation[i]);
        if (field->needsCharacterSetAttributes()) {
          auto id = static_cast<uint16_t>(field->getCharacterSetId());
          context->attrSet(parameter, oci::kDescriptorParameter, &id, 2, oci::kAttrCharsetId,
                           error);
        }
      }
    }
    // paramGet hands out a descriptor for each column, so it is freed within the same pass of the
    // loop.
    context->descriptorFree(parameter, oci::kDescriptorParameter, error);
  }
}

// Returns false after a refusal, with the reasons added and the context already freed; the caller
// must then set directPath_ to 0.
bool Oci8DirectPathWriteSqlStatement::prepareDirectPath() {
  prepared_ = true;
  OciServiceContext* context = getContext();
  if (context->dirPathPrepare(directPathContext_, m_errorHandle) == oci::kSuccess) return true;
  std::vector<std::string> texts;
  std::vector<int32_t> codes;
  context->getEnvironment()->errorGetAll(m_errorHandle, oci::kHandleError, texts, codes);
  // One refusal can carry several errors, and codes[i] belongs to texts[i]. Code 26004 adds no
  // reason, so if it comes alone and no other reason was gathered, fallBack writes nothing.
  for (size_t i = 0; i < codes.size(); ++i) {
    switch (codes[i]) {
      case 26004:
        break;
      case 26086:
        addReason(kMsgTriggers);
        break;
      case 26087:
        addReason(kMsgConstraints);
        break;
      default:
        addReason(kMsgOracleError, texts[i]);
        break;
    }
  }
  // Cleared before the release, so that releaseDirectPath frees the handle without aborting a load
  // that was never prepared.
  prepared_ = false;
  releaseDirectPath();
  return false;
}

// May be called again: the null pointer left behind makes a second call return at once. The abort
// is made only for a usable client and a prepared load.
void Oci8DirectPathWriteSqlStatement::releaseDirectPath() {
  if (directPathContext_ == nullptr) return;
  if (clientUsable_ && prepared_) getContext()->dirPathAbort(directPathContext_, m_errorHandle);
  getContext()->getEnvironment()->handleFree(directPathContext_, kHandleDirPathContext);
  directPathContext_ = nullptr;
  prepared_ = false;
}

void Oci8DirectPathWriteSqlStatement::fallBack(MessageWriterInterface& writer) {
  if (reasons_ != nullptr && !reasons_->getAssociatedMessages().empty()) {
    // Reasons together with an active direct path would mean a check failed without switching it
    // off.
    if (directPath_ != 0) reportInternalError(kOci8DirectPathWriteSqlStatementSource, 318);
    writer.writeMessage(*reasons_);
  }
  releaseDirectPath();
}

void Oci8DirectPathWriteSqlStatement::beforeWriting(MessageWriterInterface& writer) {
  // The base class goes first because a load with disposition 2 is prepared only after this step.
  // A refusal at that point still gets its reasons into the message of fallBack.
  Oci8WriteSqlStatement::beforeWriting(writer);
  if (directPath_ != 0 && getTableDisposition() == 2 && clientUsable_ && !prepareDirectPath()) {
    directPath_ = 0;
  }
  if (directPath_ == 0) fallBack(writer);
}

void Oci8DirectPathWriteSqlStatement::prepareRows(const unsigned char* data, uint32_t length,
                                                  uint32_t& consumed, void*& boundData,
                                                  uint32_t& rowsBound,
                                                  MessageWriterInterface& writer) {
  // No buffer is taken from freeBuffers_ on this branch, so there is none to give back.
  if (bindingBuffersReusable()) {
    m_bindTarget = nullptr;
    m_indicatorTarget = nullptr;
    Oci8WriteSqlStatement::prepareRows(data, length, consumed, boundData, rowsBound, writer);
    return;
  }
  // The base class writes the rows to the two targets set here. Taking a buffer from the pool lets
  // it fill while a scheduled load is still reading the other one.
  const BindingBuffer buffer = takeFreeBindingBuffer();
  m_bindTarget = buffer.rows;
  m_indicatorTarget = buffer.indicators;
  Oci8WriteSqlStatement::prepareRows(data, length, consumed, boundData, rowsBound, writer);
  // A buffer that took no row is the next one taken again.
  if (rowsBound == 0) freeBuffers_.push_front(buffer);
}

Oci8DirectPathWriteSqlStatement::BindingBuffer
Oci8DirectPathWriteSqlStatement::takeFreeBindingBuffer() {
  // Two buffers, and a buffer goes back as soon as it is handed over: one is always free.
  if (freeBuffers_.empty()) reportInternalError(kOci8DirectPathWriteSqlStatementSource, 330);
  const BindingBuffer buffer = freeBuffers_.front();
  freeBuffers_.pop_front();
  return buffer;
}

// Asks the statement's environment first and the connection's second. Null means that there is no
// scheduler, and executeRows and scheduleStreamLoad then do the work on the calling thread.
IntegratedActivityScheduler* Oci8DirectPathWriteSqlStatement::scheduler() const {
  HalvornEngineExecutionEnvironment* environment = getExecutionEnvironment();
  if (environment == nullptr) environment = getConnection()->getExecutionEnvironment();
  if (environment == nullptr || !environment->hasIntegratedActivityScheduler()) return nullptr;
  return environment->getIntegratedActivityScheduler();
}

// Looks up the environment in the same order as scheduler; without one, the column array and the
// streams get a null handler.
AbortRequestHandler* Oci8DirectPathWriteSqlStatement::abortHandler() const {
  HalvornEngineExecutionEnvironment* environment = getExecutionEnvironment();
  if (environment == nullptr) environment = getConnection()->getExecutionEnvironment();
  return environment != nullptr ? environment->getExecutionController() : nullptr;
}

uint64_t Oci8DirectPathWriteSqlStatement::executeRows(void* boundData, uint32_t first,
                                                      uint32_t end, const unsigned char* data,
                                                      uint32_t length,
                                                      MessageWriterInterface& writer) {
  if (directPath_ == 0) {
    return Oci8WriteSqlStatement::executeRows(boundData, first, end, data, length, writer);
  }
  // A buffer is handed over whole, so a start in the middle of it is an internal error.
  if (first != 0) reportInternalError(kOci8DirectPathWriteSqlStatementSource, 338);
  // The work on the previous buffer ends before this one is handed over: the column array
  // takes one input at a time, and that buffer is the next one filled.
  waitForLoad();
  BindingBuffer buffer{nullptr, nullptr};
  // Only the row pointer comes in, so it is compared with both buffers to find the indicators that
  // belong to it.
  for (const BindingBuffer& candidate : {BindingBuffer{bindBufferRows().data(), m_ptrColumnIndicators},
                                         BindingBuffer{secondRows_.data(), m_ptrSecondIndicators}}) {
    if (candidate.rows == boundData) buffer = candidate;
  }
  if (buffer.rows == nullptr) reportInternalError(kOci8DirectPathWriteSqlStatementSource, 345);
  OracleDirectPathInput input;
  input.rows = buffer.rows;
  input.indicators = buffer.indicators;
  input.rowCount = end;
  input.rowLength = static_cast<uint64_t>(getBindRowLength());
  // These are pointers to members, not copies, so the vectors must stay unchanged while a load is
  // running.
  input.offsets = &valueOffsets_;
  input.lengths = &bindLengths_;
  input.types = &bindTypes_;
  input.records = data;
  input.recordBytes = length;
  input.writer = &writer;
  // Counts every row as loaded before the result is known; waitForLoad later subtracts the
  // rejected ones. With 100 rows and 3 rejected the count goes to 100 and then to 97.
  addLoaded(end);
  // Made with the first buffer and kept for the later ones.
  if (columnArray_ == nullptr) {
    columnArray_ = std::make_unique<OracleDirectPathColumnArray>(
        getContext(), directPathContext_, this, isAbortIfError(), abortHandler());
  }
  columnArray_->setInput(input);
  IntegratedActivityScheduler* run = scheduler();
  if (run != nullptr) {
    // The run is kept so that waitForLoad can wait for it and release it.
    columnArrayRun_ = run->schedule(columnArray_.get(), 0);
  } else {
    columnArray_->loadInput();
  }
  // Goes back although a scheduled load may still read it. The other buffer is filled next, and
  // the waitForLoad of the next executeRows ends this load before the buffer comes round again.
  returnBindingBuffer(buffer);
  return end;
}

// The order matters: the column array's run can still schedule stream loads, so it is awaited
// first and the sequencer after it. Only then are the rejected counts complete. A run exists only
// if a scheduler made it, so the scheduler is not tested for null.
void Oci8DirectPathWriteSqlStatement::waitForLoad() {
  if (columnArrayRun_ != nullptr) {
    IntegratedActivityScheduler* run = scheduler();
    run->waitFor(columnArrayRun_);
    run->release(columnArrayRun_);
    columnArrayRun_ = nullptr;
  }
  if (sequencer_ != nullptr) sequencer_->waitForAll();
  uint64_t rows = 0;
  uint64_t bytes = 0;
  if (columnArray_ != nullptr) columnArray_->takeRejected(rows, bytes);
  for (const auto& stream : streams_) stream->takeRejected(rows, bytes);
  // The counts are unsigned, and the minimum stops them from wrapping: 5 rejected with 3 loaded
  // gives 0.
  m_loadedRows -= std::min(rows, m_loadedRows);
  addRejected(rows, bytes);
}

// On the direct path nothing is committed in between; afterWriting saves the data.
void Oci8DirectPathWriteSqlStatement::commit() {
  if (directPath_ == 0) Oci8WriteSqlStatement::commit();
}

// A direct path load is undone by an abort, in afterWriting or in the destructor, not by a
// rollback.
void Oci8DirectPathWriteSqlStatement::rollback() {
  if (directPath_ == 0) Oci8WriteSqlStatement::rollback();
}

void Oci8DirectPathWriteSqlStatement::afterWriting(MessageWriterInterface& writer) {
  if (directPath_ == 0 || directPathContext_ == nullptr) return;
  OciServiceContext* context = getContext();
  // Rows were counted when they were handed over, so after the abort both the loaded and the
  // rejected counts go back to 0.
  if (isFinished()) {
    // A load that ended early keeps nothing.
    m_loadedRows = 0;
    m_rejectedRows = 0;
    m_rejectedBytes = 0;
    context->dirPathAbort(directPathContext_, m_errorHandle);
    // Keeps the destructor from aborting a second time; it still frees the handle.
    prepared_ = false;
    return;
  }
  // The save comes before the finish, which ends the load on this context.
  context->dirPathDataSave(directPathContext_, m_errorHandle, kDataSaveFinish);
  context->dirPathFinish(directPathContext_, m_errorHandle);
  prepared_ = false;
  std::vector<std::string> unusable;
  // Indexes can be checked only after the load is finished. The names stand inside quoted SQL
  // text, hence the calls to literal.
  getConnection()->queryTextColumn(
      "select TABLE_NAME from ALL_INDEXES where TABLE_NAME='" +
          OracleTableOrganization::literal(table_) + "' AND TABLE_OWNER='" +
          OracleTableOrganization::literal(owner_) + "' and STATUS='UNUSABLE'",
      unusable, true);
  // Only whether a row came back matters, so several unusable indexes still give a single warning.
  if (!unusable.empty()) {
    writer.writeMessage(StatusMessage(kMsgIndexesUnusable, getConnection()->getDatabaseName(),
                                      getTableName(), 2));
  }
}

// Reuses a returned stream before making a new one, so three streams in use at once lead to three
// in total. The lock is needed because streams may be taken and returned on different threads.
// streams_ owns them through pointers, so their addresses stay valid as it grows.
OracleDirectPathStream* Oci8DirectPathWriteSqlStatement::takeStream() {
  std::lock_guard<std::mutex> lock(streamsMutex_);
  if (!freeStreams_.empty()) {
    OracleDirectPathStream* stream = freeStreams_.front();
    freeStreams_.pop_front();
    return stream;
  }
  streams_.push_back(std::make_unique<OracleDirectPathStream>(
      getContext(), directPathContext_, this, isAbortIfError(), abortHandler()));
  return streams_.back().get();
}

// Only puts the stream back in the free list; streams_ keeps owning it until the destructor.
void Oci8DirectPathWriteSqlStatement::returnStream(OracleDirectPathStream* stream) {
  std::lock_guard<std::mutex> lock(streamsMutex_);
  freeStreams_.push_back(stream);
}

void Oci8DirectPathWriteSqlStatement::scheduleStreamLoad(OracleDirectPathStream* stream) {
  // Streams reach the table one at a time, in the order they were filled.
  IntegratedActivityScheduler* run = scheduler();
  // Without a scheduler the load is complete on return, so the order of the calls is the order of
  // loading.
  if (run == nullptr) {
    stream->loadStream();
    return;
  }
  // The single run is released at once because nobody waits for it by itself; waitForLoad waits
  // for the whole sequence through sequencer_.
  run->release(run->scheduleInSequence(stream, 0, sequencer_.get()));
}
