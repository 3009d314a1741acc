// The stages that hold one buffer manager, and the database stages over them: a read stage
// fills its output buffers from a database read statement, a write stage writes its input
// buffers through a database write statement, commits by the target's commit mode (waiting for
// every deferred-commit target of the graph when its mode is 1) and reports its counts.
#pragma once

#include <atomic>

#include <cstdint>

#include "common/StageController/Stage.h"

class DataBuffer;
class ReadSqlStatement;
class WriteSqlStatement;

class ReadStage : public DataProducingStage {
 public:
  // A read stage has one output: the port is not used. A null manager throws 1326.
  void setOutputBufferManager(BufferManager* bufferManager, int32_t port) override;

 protected:
  BufferManager* getOutputBufferManager() const { return m_outputBufferManagerPtr; }

 private:
  BufferManager* m_outputBufferManagerPtr = nullptr;  // not owned
};

class WriteStage : public DataConsumingStage {
 public:
  // A write stage has one input: the port is not used. A null manager throws 1326.
  void setInputBufferManager(BufferManager* bufferManager, int32_t port) override;
  // The input buffer manager; unset throws 1326.
  BufferManager* getInputBufferManager() const;

 private:
  BufferManager* m_inputBufferManagerPtr = nullptr;  // not owned
};

class DatabaseReadStage : public ReadStage {
 public:
  // The statement is executed already and stays the caller's.
  DatabaseReadStage(ReadSqlStatement* statement, StageController* controller);

  // The statement's record length, and that times the rows of one binding buffer.
  void getBufferRequirements(int32_t& minimumBufferSize, int32_t& maximumRecordLength) override;
  // Two per concurrent partition of a partitioned read, else 3.
  int32_t getNumberOfBuffers() override;
  // Reads every record into the output buffers, the last one marked; closes the statement.
  bool execute() override;
  // Cancels the statement.
  void abort() override;

 private:
  ReadSqlStatement* statement_;  // not owned
};

class DatabaseWriteStage : public WriteStage {
 public:
  // The statement is executed already and stays the caller's; null is an internal error.
  DatabaseWriteStage(WriteSqlStatement* statement, StageController* controller);

  // The statement's record length; that times the rows of one binding buffer for records of one
  // fixed length, else DataBuffer::APPROXIMATE_BUFFER_SIZE.
  void getBufferRequirements(int32_t& minimumBufferSize, int32_t& maximumRecordLength) override;
  int32_t getNumberOfBuffers() override { return 3; }
  // Writes every filled buffer (a buffer is given back only after the next one is written),
  // waits for the other deferred-commit targets, commits, closes; false when the statement
  // was cancelled or ended by itself.
  bool execute() override;
  void abort() override;
  // The committed-count message.
  void reportResults() override;
  // Commit mode 1: commit once every such target has written its last buffer.
  bool hasDeferredCommit() override;

 private:
  WriteSqlStatement* statement_;  // not owned
  bool firstBuffer_ = true;
  std::atomic<bool> countsReported_{false};  // the count message is written once
};
