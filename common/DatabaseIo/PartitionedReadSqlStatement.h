// Reading a table partition by partition on parallel activities: PartitionedSqlStatement knows
// how many partitions may be read at once (TLV_DBIO_PARTITIONED_READ_CONCURRENCY_LEVEL, 3 by
// default), PartitionedReadSqlStatement starts one PartitionReadActivity per partition while
// permits last, collects the ended ones and ends the data with one empty last stage buffer, and
// each PartitionReadActivity reads its partition with a read statement of its own into the
// shared stage buffers.
//
// Within a partition the records keep its row order; buffers of different partitions come
// interleaved. A failed partition is reported (2255 with its cause), no later partition starts,
// and the run is asked to abort. The running and finished maps have a mutex each, running
// first; the failed flag is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/Generic/System/RunnableInterface.h"

class ActivityID;
class MutexSystemObject;
class PartitionReadActivity;
class SemaphoreSystemObject;

class PartitionedSqlStatement : public virtual SqlStatement {
 public:
  PartitionedSqlStatement();
  ~PartitionedSqlStatement() override = default;
  // The name of partition n (from 1).
  virtual std::string getPartitionName(int32_t partition) = 0;
  int32_t getConcurrencyLevel() const { return m_concurrencyLevel; }

 private:
  int32_t m_concurrencyLevel;
};

// The concurrency level of partitioned reads: TLV_DBIO_PARTITIONED_READ_CONCURRENCY_LEVEL when
// it is a decimal number from 1 to 2147483647, else 3.
int32_t dbio_partitioned_read_concurrency_level();

class PartitionedReadSqlStatement : public PartitionedSqlStatement, public virtual ReadSqlStatement {
 public:
  PartitionedReadSqlStatement();
  ~PartitionedReadSqlStatement() override;

  // Partitioned: every partition on an activity, then one empty last buffer; otherwise the
  // plain read.
  void read(StageBufferManager* stageBuffers, MessageWriterInterface& writer) override;
  void readIntoBuffer(unsigned char* area, uint32_t size, uint32_t& bytesUsed, uint32_t& records,
                      MessageWriterInterface& writer) override {
    ReadSqlStatement::readIntoBuffer(area, size, bytesUsed, records, writer);
  }
  virtual int32_t getPartitionCount(MessageWriterInterface& writer) { return 1; }
  // A new read statement of partition n (from 1), owned by the caller; none in the base.
  virtual ReadSqlStatement* createPartitionStatement(int32_t partition,
                                                     MessageWriterInterface& writer) {
    return nullptr;
  }
  // Called by an activity at the end of its run, on its thread.
  void partitionFinished(PartitionReadActivity* activity);
  bool hasPartitionFailed() const { return m_partitionFailed.load(); }

 protected:
  void startPartition(PartitionReadActivity* activity);
  void reapFinishedPartitions();
  void waitForAllPartitions();
  void moveToFinished(PartitionReadActivity* activity);

 private:
  std::atomic<bool> m_partitionFailed{false};
  SemaphoreSystemObject* m_concurrencySemaphore;  // owned
  MutexSystemObject* m_runningMutex;              // owned
  std::map<PartitionReadActivity*, ActivityID*> m_runningPartitions;
  MutexSystemObject* m_finishedMutex;  // owned
  std::map<PartitionReadActivity*, ActivityID*> m_finishedPartitions;
};

class PartitionReadActivity : public RunnableInterface {
 public:
  PartitionReadActivity(PartitionedReadSqlStatement* parent, int32_t partition,
                        StageBufferManager* stageBuffers, MessageWriterInterface* writer)
      : parent_(parent), partition_(partition), stageBuffers_(stageBuffers), writer_(writer) {}
  ~PartitionReadActivity() override = default;
  // Reads the partition; a failure is reported, never thrown; last tells the parent.
  void run() override;
  bool hasFailed() const { return failed_; }
  int32_t getPartition() const { return partition_; }

 private:
  PartitionedReadSqlStatement* parent_;  // not owned
  int32_t partition_;
  StageBufferManager* stageBuffers_;  // not owned
  MessageWriterInterface* writer_;    // not owned
  bool failed_ = false;
};
