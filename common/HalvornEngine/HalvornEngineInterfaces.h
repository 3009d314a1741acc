// The database layer's stage graph as the engine sees it: the engine-facing controller, the
// process interfaces the engine's in-process invocation implements, the buffer interfaces it
// reads and fills, the database specifications of a planned task, and the run's environment.
// The controller itself, its stages and buffer managers are the database layer's; until they
// are registered (halvornengine_set_controller_factory) no controller can be made.
#pragma once

#include <cstdint>
#include <mutex>

#include "common/MessageFormatting/MessageWriterInterface.h"

class ExceptionNotifier;
class IntegratedActivityScheduler;
class RecordDescriptor;
class StatusMessage;
class TimeStamp;
class TimeTraceReporter;
class TraceLogger;

// Opaque handles of stages that the controller hands out; the caller deletes them.
class HalvornEngineStageId {
 public:
  virtual ~HalvornEngineStageId() = default;
};
class HalvornEngineDataProducingStageId : public HalvornEngineStageId {};
class HalvornEngineDataConsumingStageId : public HalvornEngineStageId {};

// A stage's figures: rows it rejected, and their bytes (-1 when no byte count is kept).
struct StageStatistics {
  int64_t rejectedRecords = 0;
  int64_t rejectedBytes = 0;
};

// The filled buffers of one stage input, as the engine's source reader takes them: getNextBuffer
// first (false when the buffers were released), then the buffer, its filled size and its mark.
class HalvornEngineInputBufferManager {
 public:
  virtual ~HalvornEngineInputBufferManager() = default;
  virtual const char* getBuffer() = 0;
  virtual uint32_t getFilledSize() = 0;
  virtual bool isLastBuffer() = 0;
  virtual bool getNextBuffer() = 0;
  virtual void release() = 0;
};

// The free buffers of one stage output: the engine fills the current buffer and hands it on with
// releaseData (false when no next buffer can be had).
class HalvornEngineOutputBufferManager {
 public:
  virtual ~HalvornEngineOutputBufferManager() = default;
  virtual char* getBuffer() = 0;
  virtual uint32_t getBufferSize() = 0;
  virtual bool releaseData(uint32_t filledSize, bool last) = 0;
};

// A process of the graph: run answers true for success; abort asks a running process to stop.
class HalvornEngineProcess {
 public:
  virtual ~HalvornEngineProcess() = default;
  virtual bool run() = 0;
  virtual void abort() = 0;
};
class HalvornEngineDataConsumingProcess : public virtual HalvornEngineProcess {
 public:
  virtual void setInputBufferManager(HalvornEngineInputBufferManager* manager, int32_t port) = 0;
};
class HalvornEngineDataProducingProcess : public virtual HalvornEngineProcess {
 public:
  virtual void setOutputBufferManager(HalvornEngineOutputBufferManager* manager,
                                      int32_t port) = 0;
};
class HalvornEngineDataManipulatingProcess : public virtual HalvornEngineDataConsumingProcess,
                                             public virtual HalvornEngineDataProducingProcess {};

// The length of a database record as the engine receives it: the fields' lengths plus one byte
// per nullable field (at most 65535), and whether every field has a fixed length.
struct TDatabaseRecordLayoutSpec {
  int32_t recordLength = 0;
  bool allFieldsFixed = true;
};

// A database source of a task: its records' descriptor and layout for the engine's task copy.
class HalvornEngineDatabaseInput {
 public:
  virtual ~HalvornEngineDatabaseInput() = default;
  virtual RecordDescriptor* getRecordDescriptor() = 0;
  virtual TDatabaseRecordLayoutSpec getRecordLayoutSpec() = 0;
};

// A database target of a task: the descriptor of the records the engine writes to it.
class HalvornEngineDatabaseOutput {
 public:
  virtual ~HalvornEngineDatabaseOutput() = default;
  virtual RecordDescriptor* getRecordDescriptor() = 0;
};

// What one planned run gives the database layer: its date and time, Unicode services, activity
// scheduler, controller and trace logger. It owns the time stamp and the scheduler.
class HalvornEngineExecutionController;
class HalvornEngineExecutionEnvironmentAdapter {
 public:
  HalvornEngineExecutionEnvironmentAdapter() = default;
  HalvornEngineExecutionEnvironmentAdapter(const HalvornEngineExecutionEnvironmentAdapter&) =
      delete;
  HalvornEngineExecutionEnvironmentAdapter& operator=(
      const HalvornEngineExecutionEnvironmentAdapter&) = delete;
  ~HalvornEngineExecutionEnvironmentAdapter();

  void setCurrentDateTime(const TimeStamp& stamp);
  void setUnicodeUtilityCreator(void* creator) { unicodeUtilityCreator_ = creator; }
  void setIntegratedActivityScheduler(IntegratedActivityScheduler* scheduler);
  void setStageController(HalvornEngineExecutionController* controller) {
    controller_ = controller;
  }
  void setTraceLogger(TraceLogger* logger) { traceLogger_ = logger; }
  // Takes the reporter of the database layer's timed events (owned).
  void setTimeTraceReporter(TimeTraceReporter* reporter);
  TimeTraceReporter* getTimeTraceReporter() const { return timeTraceReporter_; }

  const TimeStamp* getCurrentDateTime() const { return dateTime_; }
  void* getUnicodeUtilityCreator() const { return unicodeUtilityCreator_; }
  IntegratedActivityScheduler* getIntegratedActivityScheduler() const { return scheduler_; }
  HalvornEngineExecutionController* getStageController() const { return controller_; }
  TraceLogger* getTraceLogger() const { return traceLogger_; }

 private:
  TimeStamp* dateTime_ = nullptr;
  void* unicodeUtilityCreator_ = nullptr;
  IntegratedActivityScheduler* scheduler_ = nullptr;
  HalvornEngineExecutionController* controller_ = nullptr;
  TraceLogger* traceLogger_ = nullptr;
  TimeTraceReporter* timeTraceReporter_ = nullptr;
};

// The engine-facing controller of a stage graph. Every add and link answers true on success;
// on failure it has reported through the message writer and answers false.
class HalvornEngineExecutionController {
 public:
  virtual ~HalvornEngineExecutionController() = default;
  virtual void requestAbort() = 0;
  virtual bool addDataManipulatingProcess(HalvornEngineDataManipulatingProcess* process,
                                          HalvornEngineDataProducingStageId** producing,
                                          HalvornEngineDataConsumingStageId** consuming,
                                          ExceptionNotifier* notifier) = 0;
  virtual bool addDataProducingProcess(HalvornEngineDataProducingProcess* process,
                                       HalvornEngineDataProducingStageId** producing,
                                       ExceptionNotifier* notifier) = 0;
  virtual bool addDataConsumingProcess(HalvornEngineDataConsumingProcess* process,
                                       HalvornEngineDataConsumingStageId** consuming,
                                       ExceptionNotifier* notifier) = 0;
  virtual bool addDatabaseOutput(HalvornEngineDatabaseOutput* output,
                                 HalvornEngineDataConsumingStageId** consuming,
                                 ExceptionNotifier* notifier) = 0;
  virtual bool addDatabaseInput(HalvornEngineDatabaseInput* input,
                                HalvornEngineDataProducingStageId** producing,
                                ExceptionNotifier* notifier) = 0;
  virtual bool LinkStagesUsingBufferManager(HalvornEngineDataProducingStageId* producing,
                                            int32_t producerPort,
                                            HalvornEngineDataConsumingStageId* consuming,
                                            int32_t consumerPort, ExceptionNotifier* notifier) = 0;
  virtual bool runApplication(ExceptionNotifier* notifier) = 0;
  // Handles what happened within the timeout; *completed tells whether the graph has ended.
  // False only when it ended by an abort.
  virtual bool waitForCompletion(int32_t milliseconds, bool* completed) = 0;
  virtual void getDataProducingStageStatistics(HalvornEngineDataProducingStageId* stage,
                                               StageStatistics* statistics) = 0;
  virtual void getDataConsumingStageStatistics(HalvornEngineDataConsumingStageId* stage,
                                               StageStatistics* statistics) = 0;
};

// Makes the controller of one planned run over its environment and message writer; null while
// the database layer has registered no controller.
using HalvornEngineControllerFactory = HalvornEngineExecutionController* (*)(
    HalvornEngineExecutionEnvironmentAdapter* environment, MessageWriterInterface* writer);
HalvornEngineExecutionController* halvornengine_create_execution_controller(
    HalvornEngineExecutionEnvironmentAdapter* environment, MessageWriterInterface* writer);
// Registers the database layer's controller factory (null removes it).
void halvornengine_set_controller_factory(HalvornEngineControllerFactory factory);

// Passes the messages of several threads to one writer, one at a time.
class SynchronizedMessageWriter : public MessageWriterInterface {
 public:
  explicit SynchronizedMessageWriter(MessageWriterInterface* target) : target_(target) {}
  void writeMessage(const StatusMessage& message) override;

 private:
  std::mutex mutex_;
  MessageWriterInterface* target_;  // not owned
};

// A connection to a database made by a driver; connect reports failures through the reporter
// and answers false.
class HalvornEngineDatabaseConnection {
 public:
  virtual ~HalvornEngineDatabaseConnection() = default;
  virtual bool connect(const void* parameters, ExceptionNotifier* reporter) = 0;
  // What the connected DBMS supports, asked while a task's database sources and targets are
  // validated. A connection that does not answer supports none of it.
  virtual bool isUpdateSupported(int32_t, int32_t) { return false; }
  virtual bool isAbortIfErrorSupported(const void* /*access*/) { return false; }
  virtual bool isAbortIfErrorMandatory(const void* /*access*/) { return false; }
  virtual bool isCommitModeSupported(int32_t /*commitKind*/) { return false; }
  virtual bool isFastLoadSupported(const void* /*access*/) { return false; }
};

// The driver of one kind of database: makes unconnected connections (owned by the caller).
class HalvornEngineDatabaseDriver {
 public:
  virtual ~HalvornEngineDatabaseDriver() = default;
  virtual HalvornEngineDatabaseConnection* createConnection() = 0;
};

// Finds the driver of a database kind over the run's environment. The database drivers are the
// database layer's: until it registers its manager (halvornengine_set_driver_manager_factory)
// asking for a driver ends the run with message 1402.
class HalvornEngineDatabaseDriverManagerAdapter {
 public:
  explicit HalvornEngineDatabaseDriverManagerAdapter(
      HalvornEngineExecutionEnvironmentAdapter* environment)
      : environment_(environment) {}
  virtual ~HalvornEngineDatabaseDriverManagerAdapter() = default;
  HalvornEngineDatabaseDriverManagerAdapter(const HalvornEngineDatabaseDriverManagerAdapter&) =
      delete;
  HalvornEngineDatabaseDriverManagerAdapter& operator=(
      const HalvornEngineDatabaseDriverManagerAdapter&) = delete;
  // The driver of the kind (owned by the caller); false with the failure reported.
  virtual bool getDriver(int32_t dbmsKind, HalvornEngineDatabaseDriver** driver,
                         ExceptionNotifier* reporter);

 protected:
  HalvornEngineExecutionEnvironmentAdapter* environment_;
};

// Makes the driver manager over the environment: the registered factory's, else the one that
// reports the missing drivers.
using HalvornEngineDriverManagerFactory = HalvornEngineDatabaseDriverManagerAdapter* (*)(
    HalvornEngineExecutionEnvironmentAdapter* environment);
HalvornEngineDatabaseDriverManagerAdapter* halvornengine_create_driver_manager(
    HalvornEngineExecutionEnvironmentAdapter* environment);
// Registers the database layer's driver-manager factory (null removes it).
void halvornengine_set_driver_manager_factory(HalvornEngineDriverManagerFactory factory);
