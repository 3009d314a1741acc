// Partitioned reads: permits per running partition, the running and finished maps, and the
// activity that reads one partition.
#include "common/DatabaseIo/PartitionedReadSqlStatement.h"

#include <memory>

#include "common/DatabaseIo/DBIoBuffer.h"
#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/HalvornEngine/HalvornEngineExecutionController.h"
#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/System/SemaphoreSystemObject.h"
#include "common/Generic/Utilities/Environment.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/Generic/Utilities/SystemCallHelper.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {

const char kPartitionedReadSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/PartitionedReadSqlStatement";
const char kActivitySource[] = "HalvornEngine/implementation/DatabaseIo/PartitionReadActivity";
constexpr int kMsgPartitionReadFailed = 2255;  // PARTRDFL
constexpr int kMsgInternalError = 1326;        // ASSERT
// With this level, partitions 1 to 3 start at once and partition 4 waits until one of them has
// ended.
constexpr int32_t kDefaultConcurrencyLevel = 3;

void lock(MutexSystemObject* mutex) { SystemCallHelper::assertSucceeded(mutex->lock()); }
void unlock(MutexSystemObject* mutex) { SystemCallHelper::assertSucceeded(mutex->unlock()); }

MutexSystemObject* makeMutex() {
  MutexSystemObject* mutex = MutexSystemObject::create(false);
  SystemCallHelper::assertSucceeded(mutex->init());
  return mutex;
}

IntegratedActivityScheduler* schedulerOf(SqlStatement* statement) {
  HalvornEngineExecutionEnvironment* environment = statement->getExecutionEnvironment();
  IntegratedActivityScheduler* scheduler =
      environment != nullptr ? environment->getIntegratedActivityScheduler() : nullptr;
  if (scheduler == nullptr) reportInternalError(kPartitionedReadSqlStatementSource, 140);
  return scheduler;
}

}  // namespace

// The text "5" gives 5, while "0" lies below the lower bound and gives the default of 3. The bound
// matters because a level of 0 would create no permits, and the first startPartition would wait
// forever.
int32_t dbio_partitioned_read_concurrency_level() {
  std::string text;
  if (!getEnvironmentVariable("TLV_DBIO_PARTITIONED_READ_CONCURRENCY_LEVEL", text)) {
    return kDefaultConcurrencyLevel;
  }
  long level = 0;
  // A level beyond 32 bits is refused like any other text that is no level.
  if (!StringHelper::parseLong(text, level, 1, INT32_MAX)) return kDefaultConcurrencyLevel;
  return static_cast<int32_t>(level);
}

PartitionedSqlStatement::PartitionedSqlStatement()
    : m_concurrencyLevel(dbio_partitioned_read_concurrency_level()) {}

PartitionedReadSqlStatement::PartitionedReadSqlStatement()
    : m_concurrencySemaphore(SemaphoreSystemObject::create()),
      m_runningMutex(makeMutex()),
      m_finishedMutex(makeMutex()) {
  // The semaphore starts empty and is then signalled once per level, so its count equals the
  // number of partitions that may run at the same time.
  SystemCallHelper::assertSucceeded(m_concurrencySemaphore->init("", 0));
  for (int32_t i = 0; i < getConcurrencyLevel(); ++i) {
    SystemCallHelper::assertSucceeded(m_concurrencySemaphore->signal());
  }
}

PartitionedReadSqlStatement::~PartitionedReadSqlStatement() {
  // Clearing the maps drops only pointers and deletes no activity; that is the work of
  // reapFinishedPartitions, which read calls a last time after all partitions have ended.
  m_runningPartitions.clear();
  m_finishedPartitions.clear();
  delete m_runningMutex;
  delete m_finishedMutex;
  m_concurrencySemaphore->destroy();
  delete m_concurrencySemaphore;
}

// The calling thread starts the partitions, numbered from 1, and collects ended ones between
// starts, so that they don't pile up until the end. A failed partition or a finished statement
// stops further starts, but those already running are still waited for.
void PartitionedReadSqlStatement::read(StageBufferManager* stageBuffers,
                                       MessageWriterInterface& writer) {
  if (!isPartitionedRead()) {
    ReadSqlStatement::read(stageBuffers, writer);
    return;
  }
  clearPlainBuffers();
  m_stageBufferManager = stageBuffers;
  const int32_t count = getPartitionCount(writer);
  for (int32_t i = 1; i <= count && !isFinished() && !m_partitionFailed.load(); ++i) {
    startPartition(new PartitionReadActivity(this, i, stageBuffers, &writer));
    reapFinishedPartitions();
  }
  waitForAllPartitions();
  reapFinishedPartitions();
  if (m_partitionFailed.load()) {
    HalvornEngineExecutionEnvironment* environment = getExecutionEnvironment();
    if (environment != nullptr && environment->getExecutionController() != nullptr) {
      environment->getExecutionController()->requestAbort();
    }
  }
  // The partition statements are told not to mark a last buffer, so the end of the data is marked
  // here once, by an empty buffer. It must come after the wait, or records of a running partition
  // could follow it.
  if (takeStageBuffer()) {
    m_inBuffer->markLast();
    m_inBuffer->setByteCount(0);
    m_inBuffer->setRecordCount(0);
    handOnStageBuffer();
  }
}

// Takes ownership of the activity: it is either deleted here or entered in the running map, from
// where it reaches reapFinishedPartitions.
void PartitionedReadSqlStatement::startPartition(PartitionReadActivity* activity) {
  SystemCallHelper::assertSucceeded(m_concurrencySemaphore->wait());
  // The wait may have lasted until another partition failed, so the state that read tested before
  // the call is tested again.
  if (m_partitionFailed.load() || isFinished()) {
    delete activity;
    return;
  }
  // The mutex is held across schedule because the activity may end before its id is stored. Its
  // moveToFinished then blocks until the entry exists; otherwise it would find nothing to move.
  lock(m_runningMutex);
  ActivityID* id = schedulerOf(this)->schedule(activity, 0);
  m_runningPartitions[activity] = id;
  unlock(m_runningMutex);
}

// Both mutexes are held so that an activity is never seen missing from both maps. Running is
// locked before finished, and code that needs both must keep this order to avoid a deadlock. An
// activity that was already moved is left alone.
void PartitionedReadSqlStatement::moveToFinished(PartitionReadActivity* activity) {
  lock(m_runningMutex);
  lock(m_finishedMutex);
  auto running = m_runningPartitions.find(activity);
  if (running != m_runningPartitions.end()) {
    m_finishedPartitions[activity] = running->second;
    m_runningPartitions.erase(running);
  }
  unlock(m_finishedMutex);
  unlock(m_runningMutex);
}

// Called on the activity's own thread as the last step of its run. The failure is stored before
// the permit is returned, so a startPartition woken by this signal sees it and starts nothing
// more.
void PartitionedReadSqlStatement::partitionFinished(PartitionReadActivity* activity) {
  moveToFinished(activity);
  if (activity->hasFailed()) m_partitionFailed.store(true);
  SystemCallHelper::assertSucceeded(m_concurrencySemaphore->signal());
}

void PartitionedReadSqlStatement::reapFinishedPartitions() {
  IntegratedActivityScheduler* scheduler = schedulerOf(this);
  lock(m_finishedMutex);
  for (auto& entry : m_finishedPartitions) {
    // An activity enters the finished map while its run is still inside partitionFinished. Waiting
    // for its end before the delete keeps the object alive for hasFailed and the rest of that
    // call.
    scheduler->waitFor(entry.second);
    scheduler->release(entry.second);
    delete entry.first;
  }
  m_finishedPartitions.clear();
  unlock(m_finishedMutex);
}

// Takes any running entry, waits for it without holding the mutex, and repeats until the map is
// empty. The id stays valid even if the activity moves meanwhile, since only
// reapFinishedPartitions releases ids and read calls it on this same thread.
void PartitionedReadSqlStatement::waitForAllPartitions() {
  IntegratedActivityScheduler* scheduler = schedulerOf(this);
  for (;;) {
    lock(m_runningMutex);
    if (m_runningPartitions.empty()) {
      unlock(m_runningMutex);
      return;
    }
    PartitionReadActivity* activity = m_runningPartitions.begin()->first;
    ActivityID* id = m_runningPartitions.begin()->second;
    unlock(m_runningMutex);
    scheduler->waitFor(id);
    // An activity whose run returned without telling its end is moved here, so that the next
    // collection deletes it.
    lock(m_runningMutex);
    const bool stillRunning = m_runningPartitions.count(activity) != 0;
    unlock(m_runningMutex);
    if (stillRunning) moveToFinished(activity);
  }
}

// Exceptions are caught here and turned into messages plus failed_, which partitionFinished passes
// on to the parent. The statement pointer is declared outside the try so that both handlers can
// delete it; it is still null if creating the statement threw.
void PartitionReadActivity::run() {
  ReadSqlStatement* statement = nullptr;
  try {
    statement = parent_->createPartitionStatement(partition_, *writer_);
    if (statement == nullptr) reportInternalError(kActivitySource, 80);
    statement->setRecordLayout(parent_->getRecordLayout());
    statement->setMarkLastBuffer(false);
    statement->setExecutionEnvironment(parent_->getExecutionEnvironment());
    statement->execute(*writer_);
    statement->read(stageBuffers_, *writer_);
    delete statement;
    statement = nullptr;
  } catch (const AbstractExceptionWithStatus& exception) {
    delete statement;
    failed_ = true;
    StatusMessage message(kMsgPartitionReadFailed, parent_->getTableNameForMessages(),
                          parent_->getConnection()->getConnectionName(), 2);
    // The original status travels inside the partition message, so the cause is reported along
    // with the table and connection names.
    message.addAssociatedMessage(new StatusMessage(exception.getStatusMessage()));
    writer_->writeMessage(message);
  } catch (...) {
    delete statement;
    failed_ = true;
    writer_->writeMessage(
        StatusMessage(kMsgInternalError, "Unknown exception", kActivitySource, "105", 2));
  }
  // Reached after success and after either handler, since the permit must be returned in both
  // cases. Nothing may follow that relies on the parent still counting this partition as running.
  parent_->partitionFinished(this);
}
