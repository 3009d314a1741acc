// Loads engine records into an Oracle table by the direct path instead of insert statements,
// when the target asks for the fast load. Before the first row it checks that the table, the
// server and the client allow it (an old server with indexes 2117, an Oracle 8 server before
// 8.1.7.4 2119, unique indexes for load method 1 2085, a commit interval in records 2842, a
// client that cannot describe the table 2088, triggers 2120 and constraints 2118 found by the
// prepare); any reason turns the direct path off with one 2089 carrying them, and the statement
// writes by array insert as its base does. Large-object and time-zone columns turn it off
// without a word. On the direct path each bind buffer's rows go through a column array into
// streams that are loaded in order; at the end the load is saved and finished, or discarded
// when the statement finished early, and indexes left unusable are reported (2084).
//
// The work on one bind buffer runs as an activity while the write stage converts the next
// records into the other of the statement's two bind buffers; a hand-over first waits for the
// work on the previous buffer, and endWriting waits for the last.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/DatabaseIo/Oracle/Oci8WriteSqlStatement.h"

class ActivityID;
class ActivitySequencer;
class IntegratedActivityScheduler;
class OracleDirectPathColumnArray;
class OracleDirectPathStream;
class AbortRequestHandler;
class OciServiceContext;
class StatusMessage;

class Oci8DirectPathWriteSqlStatement : public Oci8WriteSqlStatement {
 public:
  // directPath is the target's load method, not 0; 1 also refuses tables with unique indexes.
  Oci8DirectPathWriteSqlStatement(DatabaseConnection* connection, int32_t tableDisposition,
                                  int32_t directPath);
  ~Oci8DirectPathWriteSqlStatement() override;

  // Whether the rows go by the direct path (after the checks of execute and beforeWriting).
  bool isDirectPathInUse() const { return directPath_ != 0; }

  // Empties the table for disposition 2, prepares the direct path after it, and reports why
  // the direct path is not used before falling back.
  void beforeWriting(MessageWriterInterface& writer) override;
  // Converts records into the oldest free one of the two bind buffers.
  void prepareRows(const unsigned char* data, uint32_t length, uint32_t& consumed,
                   void*& boundData, uint32_t& rowsBound, MessageWriterInterface& writer) override;
  // A bind buffer handed to the column array is busy until the load of its rows has ended.
  bool bindingBuffersReusable() const override {
    return directPath_ == 0 && Oci8WriteSqlStatement::bindingBuffersReusable();
  }
  // Hands the rows to the column-array activity once the work on the previous rows has ended;
  // answers the rows handed over (rejected ones are taken off when they are counted).
  uint64_t executeRows(void* boundData, uint32_t first, uint32_t end, const unsigned char* data,
                       uint32_t length, MessageWriterInterface& writer) override;
  void waitForPendingWrites() override { waitForLoad(); }
  // The direct path has no transaction of its own: its rows are kept by the save at the end.
  void commit() override;
  void rollback() override;
  // Saves and finishes the load, or discards it when the statement finished early.
  void afterWriting(MessageWriterInterface& writer) override;

  // The pool of streams the column array fills (oldest free first).
  OracleDirectPathStream* takeStream();
  void returnStream(OracleDirectPathStream* stream);
  // Loads a filled stream; streams are loaded in the order they are handed over.
  void scheduleStreamLoad(OracleDirectPathStream* stream);

 protected:
  // The conventional set-up, then the checks of the table, the server and the client.
  void prepareForWriting(MessageWriterInterface& writer) override;
  // The direct path binds no large object (such a table falls back).
  void releaseLobBindResourcesIfOwned() override {
    if (directPath_ == 0) Oci8WriteSqlStatement::releaseLobBindResourcesIfOwned();
  }

 private:
  // One bind buffer: its rows and their null indicators.
  struct BindingBuffer {
    unsigned char* rows;
    int16_t* indicators;
  };
  BindingBuffer takeFreeBindingBuffer();
  void returnBindingBuffer(const BindingBuffer& buffer) { freeBuffers_.push_back(buffer); }
  // Waits for the column-array activity and every stream load, then counts the rows they
  // rejected.
  void waitForLoad();
  // The run's scheduler; none outside a planned run (the work then runs on the caller's thread).
  IntegratedActivityScheduler* scheduler() const;
  AbortRequestHandler* abortHandler() const;
  bool checkDirectPathColumns(const ColumnList& columns) const;
  bool checkServerAndTable(MessageWriterInterface& writer);
  bool checkClient();
  bool probeClient();
  // Names the table and its columns on a direct-path context.
  void describeTable(OciServiceContext* context, void* directPathContext, void* error);
  bool prepareDirectPath();
  void releaseDirectPath();
  void addReason(int32_t id, const std::string& argument = std::string());
  void fallBack(MessageWriterInterface& writer);

  int32_t directPath_;
  std::string owner_;  // the table's owner and name as the dictionary knows them
  std::string table_;
  void* directPathContext_ = nullptr;
  bool clientUsable_ = false;
  bool prepared_ = false;
  std::unique_ptr<StatusMessage> reasons_;  // 2089 with every reason against the direct path
  std::unique_ptr<OracleDirectPathColumnArray> columnArray_;
  std::vector<std::unique_ptr<OracleDirectPathStream>> streams_;  // every stream made
  std::deque<OracleDirectPathStream*> freeStreams_;
  std::mutex streamsMutex_;  // guards the two above
  // Per bound column: its Oracle bind type, where its value lies in a row and its bytes.
  std::vector<int32_t> bindTypes_;
  std::vector<uint32_t> bindLengths_;
  // The rows of the second bind buffer (its indicators are the second indicator buffer); the
  // first is the conventional statement's own.
  std::vector<unsigned char> secondRows_;
  std::deque<BindingBuffer> freeBuffers_;  // oldest first
  std::unique_ptr<ActivitySequencer> sequencer_;  // stream loads, one after another
  ActivityID* columnArrayRun_ = nullptr;          // the column array's running activity
};
