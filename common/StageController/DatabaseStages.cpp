// Read and write stages over database statements.
#include "common/StageController/DatabaseStages.h"

#include <algorithm>
#include <cstdint>

#include "common/DatabaseIo/PartitionedReadSqlStatement.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/WriteSqlStatement.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/BufferManager.h"
#include "common/StageController/DataBuffer.h"
#include "common/StageController/StageController.h"

namespace {

// Connects database statements to the buffer managers of a stage graph. The read stage lets its
// statement fill the output buffers; the write stage takes filled buffers one by one, writes their
// records and puts the buffers back as free. Both take their size requirements from the statement,
// and a stage's buffer manager must be set before execute runs. When the commit is deferred, the
// write stage tells the controller that its input is written and waits for the release before it
// ends the writing.
const char kSource[] = "StageController/DatabaseStages.cpp";

// Statements report unsigned sizes while stages use signed ones: 3000000000 becomes 2147483647
// here instead of turning negative.
int32_t clamp32(uint32_t value) {
  return static_cast<int32_t>(std::min<uint32_t>(value, INT32_MAX));
}

}  // namespace

void ReadStage::setOutputBufferManager(BufferManager* bufferManager, int32_t) {
  if (bufferManager == nullptr) {
    throwRuntimeExceptionWithStatus("bufferManagerPtr != 0", kSource,
                                    "\"setOutputBufferManager::A1\"");
  }
  m_outputBufferManagerPtr = bufferManager;
}

void WriteStage::setInputBufferManager(BufferManager* bufferManager, int32_t) {
  if (bufferManager == nullptr) {
    throwRuntimeExceptionWithStatus("bufferManagerPtr != 0", kSource,
                                    "\"setInputBufferManager::A1\"");
  }
  m_inputBufferManagerPtr = bufferManager;
}

BufferManager* WriteStage::getInputBufferManager() const {
  if (m_inputBufferManagerPtr == nullptr) {
    throwRuntimeExceptionWithStatus("m_inputBufferManagerPtr != 0", kSource,
                                    "\"getInputBufferManager::A1\"");
  }
  return m_inputBufferManagerPtr;
}

// ---------------------------------------------------------------------------------------------
// Reading.

DatabaseReadStage::DatabaseReadStage(ReadSqlStatement* statement, StageController* controller)
    : Stage(controller), statement_(statement) {
  if (statement == nullptr) reportInternalError(kSource, 62);
}

void DatabaseReadStage::getBufferRequirements(int32_t& minimumBufferSize,
                                              int32_t& maximumRecordLength) {
  uint32_t bufferBytes = 0;
  uint32_t recordAreaBytes = 0;
  uint32_t recordLength = 0;
  uint32_t first = 0;
  uint32_t second = 0;
  // The call fills five values, of which only the buffer size and the record length are passed on.
  statement_->getBufferSizes(bufferBytes, recordAreaBytes, recordLength, first, second);
  minimumBufferSize = clamp32(bufferBytes);
  maximumRecordLength = clamp32(recordLength);
}

int32_t DatabaseReadStage::getNumberOfBuffers() {
  if (statement_->isPartitionedRead()) {
    const auto* partitioned = dynamic_cast<const PartitionedSqlStatement*>(statement_);
    if (partitioned == nullptr) reportInternalError(kSource, 83);
    // A concurrency level of 4 asks for 8 buffers.
    return 2 * partitioned->getConcurrencyLevel();
  }
  return 3;
}

bool DatabaseReadStage::execute() {
  statement_->read(getOutputBufferManager(), *getController()->getMessageWriter());
  statement_->close();
  // True whenever both calls return; an exception with a status thrown by them becomes an abort
  // event in Stage::run.
  return true;
}

void DatabaseReadStage::abort() { statement_->finish(0); }

// ---------------------------------------------------------------------------------------------
// Writing.

DatabaseWriteStage::DatabaseWriteStage(WriteSqlStatement* statement, StageController* controller)
    : Stage(controller), statement_(statement) {
  if (statement == nullptr) reportInternalError(kSource, 101);
}

void DatabaseWriteStage::getBufferRequirements(int32_t& minimumBufferSize,
                                               int32_t& maximumRecordLength) {
  uint32_t bufferBytes = 0;
  uint32_t recordAreaBytes = 0;
  uint32_t recordLength = 0;
  uint32_t first = 0;
  uint32_t second = 0;
  statement_->getBufferSizes(bufferBytes, recordAreaBytes, recordLength, first, second);
  minimumBufferSize = clamp32(bufferBytes);
  maximumRecordLength = clamp32(recordLength);
}

bool DatabaseWriteStage::execute() {
  StageController* controller = getController();
  MessageWriterInterface& writer = *controller->getMessageWriter();
  BufferManager* manager = getInputBufferManager();
  // The buffer written last and not yet given back. With the current one, the stage holds at most
  // two at a time, which leaves one of the three it asks for to the producer.
  DataBuffer* previous = nullptr;
  for (;;) {
    DataBuffer* buffer = manager->getFilledBuffer();
    if (buffer == nullptr) break;  // released by an abort
    // The target is prepared when the first buffer arrives, even an empty one; a stage released
    // before any buffer came never prepares it.
    if (firstBuffer_) {
      statement_->prepareTarget(writer);
      firstBuffer_ = false;
    }
    // The mark is read before the buffer is given up: reset clears it on an empty buffer, and the
    // test at the end of the loop still needs it.
    const bool last = buffer->isLastBuffer();
    if (buffer->getFilledSize() > 0) {
      statement_->writeRecords(buffer->getBuffer(), static_cast<uint32_t>(buffer->getFilledSize()),
                               writer);
      // The buffer just written goes back only after the next one is written: rows handed to
      // work still running (a direct-path load) may report its records until then.
      if (previous != nullptr) {
        previous->reset();
        manager->putFreeBuffer(previous);
      }
      previous = buffer;
    } else {
      buffer->reset();
      manager->putFreeBuffer(buffer);
    }
    // An empty final buffer ends the loop as well, because its mark was saved above.
    if (last || statement_->isFinished()) break;
  }
  statement_->onEndOfInput();
  // The event has to be posted before the wait, since it is what tells the controller that this
  // stage has written its input. A finished statement skips both and goes straight to the end of
  // writing.
  if (!statement_->isFinished() && hasDeferredCommit()) {
    controller->postEvent(StageController::EVENT_CONSUMING_STAGE_FINISHED);
    controller->waitForCommitRelease();
  }
  statement_->endWriting(writer);
  statement_->close();
  getStatistics()->setRecordsRejected(static_cast<int64_t>(statement_->getRejectedRowCount()));
  // The third record count carries rejected bytes here, not a number of records.
  getStatistics()->setThirdRecordCount(static_cast<int64_t>(statement_->getRejectedByteCount()));
  // False makes Stage::run post an abort in place of the finished event.
  return !statement_->isFinished();
}

void DatabaseWriteStage::abort() { statement_->finish(0); }

// The exchange sets the flag and returns its old value in one step, so even with calls from
// several threads a single one writes the message.
void DatabaseWriteStage::reportResults() {
  // Once the graph has ended, normally or by an abort: what reached the target.
  if (countsReported_.exchange(true)) return;
  statement_->reportWriteCounts(*getController()->getMessageWriter());
}

bool DatabaseWriteStage::hasDeferredCommit() { return statement_->commitsOnlyAtEnd(); }
