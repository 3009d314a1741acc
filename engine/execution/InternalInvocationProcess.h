// The engine's own task as a process of a database stage graph: a second invocation inside this
// process runs a task the engine built, taking its records from stage buffers through
// StageControllerDataReader and giving its output to stage buffers through StageTargetWriter.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/HalvornEngine/HalvornEngineInterfaces.h"
#include "engine/api/SourceReader.h"
#include "engine/execution/PointerArray.h"
#include "talvane/varn_settings.h"

struct CallerSourceSpecification;
struct InputEntry;
struct OutputEntry;
struct RunStatistics;
struct TaskDefinition;

// The source reader over one stage input: each read hands over the next filled buffer whole.
class StageControllerDataReader : public SourceReader {
 public:
  explicit StageControllerDataReader(HalvornEngineInputBufferManager* port) : port_(port) {}
  // 1: a buffer, more follow; 4: the last buffer; 0: the port could deliver none (status 77).
  int nextChunk(const void** chunk, int32_t* length) override;
  void close() override { port_->release(); }
  int errorCode() const override { return status_; }
  int validate() override { return status_ == 42 ? 1 : 0; }

 private:
  HalvornEngineInputBufferManager* port_;  // not owned
  int status_ = 42;
};

// A target writer whose buffer is a stage output's current buffer: a full buffer is handed to the
// port with the used length and the last flag, and the port's next buffer is taken.
class StageTargetWriter {
 public:
  explicit StageTargetWriter(HalvornEngineOutputBufferManager* port);
  varn_target_writer* writer() { return &writer_; }

 private:
  static int bufferFull(varn_target_writer* writer, int used, int last);

  varn_target_writer writer_;  // first member: the engine hands its address back
  HalvornEngineOutputBufferManager* port_;  // not owned
};

// A run of the engine in an internal invocation. The task belongs to the planner; the process
// collects the task's program-buffer sources and targets that are still unset, makes the
// invocation (prepare), completes its task (start), runs it (run) and keeps a copy of its
// statistics in the calling invocation.
class InternalInvocationProcess : public virtual HalvornEngineProcess {
 public:
  explicit InternalInvocationProcess(TaskDefinition* task);
  InternalInvocationProcess(const InternalInvocationProcess&) = delete;
  InternalInvocationProcess& operator=(const InternalInvocationProcess&) = delete;
  ~InternalInvocationProcess() override = default;

  void prepare();
  void start();
  bool run() override;
  void stop();
  void abort() override { stop(); }
  // Ends a live internal invocation; 77 when the end reported a terminating failure.
  void end();
  // As end, without raising: false when the end reported a terminating failure.
  bool endInvocation();
  RunStatistics* getStatistics() const { return statistics_; }
  int getHandle() const { return handle_; }
  int32_t getSourceCount() const { return sources_.count(); }
  int32_t getTargetCount() const { return targets_.count(); }

 protected:
  InputEntry* source(int32_t index) const;
  OutputEntry* target(int32_t index) const;

 private:
  TaskDefinition* task_;
  RunStatistics* statistics_ = nullptr;
  std::atomic<int> handle_{0};  // read by stop on the controller's thread
  int owner_ = 0;  // the invocation that prepared the process (the planner's)
  PointerArray sources_{4, 4};
  PointerArray targets_{4, 4};
};

class InternalInvocationDataProducingProcess : public virtual InternalInvocationProcess,
                                               public virtual HalvornEngineDataProducingProcess {
 public:
  explicit InternalInvocationDataProducingProcess(TaskDefinition* task)
      : InternalInvocationProcess(task) {}
  ~InternalInvocationDataProducingProcess() override;
  bool run() override { return InternalInvocationProcess::run(); }
  void abort() override { InternalInvocationProcess::stop(); }
  // Makes a writer over the port and gives it to the i-th collected target.
  varn_target_writer* attachOutputPort(HalvornEngineOutputBufferManager* port, int32_t index);
  void setOutputBufferManager(HalvornEngineOutputBufferManager* manager, int32_t port) override {
    attachOutputPort(manager, port);
  }

 private:
  PointerArray writers_{4, 4};
};

class InternalInvocationDataConsumingProcess : public virtual InternalInvocationProcess,
                                               public virtual HalvornEngineDataConsumingProcess {
 public:
  explicit InternalInvocationDataConsumingProcess(TaskDefinition* task)
      : InternalInvocationProcess(task) {}
  ~InternalInvocationDataConsumingProcess() override;
  bool run() override { return InternalInvocationProcess::run(); }
  void abort() override { InternalInvocationProcess::stop(); }
  // Makes a reader over the port and gives it to the i-th collected source.
  CallerSourceSpecification* attachInputPort(HalvornEngineInputBufferManager* port,
                                             int32_t index);
  void setInputBufferManager(HalvornEngineInputBufferManager* manager, int32_t port) override {
    attachInputPort(manager, port);
  }

 private:
  PointerArray readers_{4, 4};
};

class InternalInvocationDataManipulatingProcess
    : public virtual InternalInvocationDataProducingProcess,
      public virtual InternalInvocationDataConsumingProcess,
      public virtual HalvornEngineDataManipulatingProcess {
 public:
  explicit InternalInvocationDataManipulatingProcess(TaskDefinition* task)
      : InternalInvocationProcess(task),
        InternalInvocationDataProducingProcess(task),
        InternalInvocationDataConsumingProcess(task) {}
  bool run() override { return InternalInvocationProcess::run(); }
  void abort() override { InternalInvocationProcess::stop(); }
  void setOutputBufferManager(HalvornEngineOutputBufferManager* manager, int32_t port) override {
    attachOutputPort(manager, port);
  }
  void setInputBufferManager(HalvornEngineInputBufferManager* manager, int32_t port) override {
    attachInputPort(manager, port);
  }
};

// A reader that runs a task in an internal invocation and reads its output records one by one;
// its users implement it. The internal invocation issues its own messages: a false answer only
// says that the step failed.
class InternalInvocationOutputReader {
 public:
  virtual ~InternalInvocationOutputReader() = default;
  // Creates, sets up and runs the internal invocation; false when one of those calls failed.
  virtual bool startInvocation() = 0;
  // Ends the internal invocation; false when its end failed.
  virtual bool endInvocation() = 0;
  // The next output record: *end is set when there is none; false when it could not be read.
  virtual bool readRecord(bool* end, const char** data, int32_t* length) = 0;
};
