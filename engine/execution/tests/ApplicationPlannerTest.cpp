// The planned run of a task with database sources and targets, over a stand-in stage controller
// of the test's own: the engine's task copy runs in an internal invocation that reads the
// stand-in read stages' buffers and fills the stand-in write stages' buffers.
#include "engine/execution/ApplicationPlanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhinvoc.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/execution/InternalInvocationProcess.h"
#include "engine/tasks/vhstatobj.h"
#include "talvane/varn.h"
#include "talvane/varn_statistics.h"

namespace {

// A database source: fixed records of the layout's length, handed out in the given buffers.
class StandInInput : public PlannedDatabaseInput {
 public:
  StandInInput(int32_t length, std::vector<std::string> buffers)
      : length_(length), buffers_(std::move(buffers)) {}
  bool setRecordLayout(const HalvornEngineRecordLayout&, ExceptionNotifier*) override {
    return true;
  }
  HalvornEngineDatabaseTableID* getTableID(ExceptionNotifier*) override { return nullptr; }
  bool getColumnDescriptions(ExceptionNotifier*, HalvornEngineDatabaseColumnDescriptionArray**,
                             bool) override {
    return false;
  }
  bool getColumnDescriptionsForTable(const std::string&, ExceptionNotifier*,
                                     HalvornEngineDatabaseColumnDescriptionArray**,
                                     bool) override {
    return false;
  }
  bool getEstimatedRowCount(int64_t*, ExceptionNotifier*) override { return false; }
  RecordDescriptor* getRecordDescriptor() override { return nullptr; }
  PlannedRecordLength getRecordLayoutSpec() override { return {length_, true}; }
  const std::vector<std::string>& buffers() const { return buffers_; }

 private:
  int32_t length_;
  std::vector<std::string> buffers_;
};

// A database target: what the engine wrote to it, and the rows its stage will reject.
class StandInOutput : public HalvornEngineDatabaseOutput {
 public:
  bool setRecordLayout(const HalvornEngineRecordLayout&, ExceptionNotifier*) override {
    return true;
  }
  HalvornEngineDatabaseTableID* getTableID(ExceptionNotifier*) override { return nullptr; }
  void setRecordHandler(void*) override {}
  void* getRecordHandler() override { return nullptr; }
  bool checkSqlText(ExceptionNotifier*) override { return true; }
  bool executeStatement(bool, ExceptionNotifier*) override { return true; }
  std::string written;
  bool lastSeen = false;
  StageStatistics rejected;
};

// What the stand-in controller saw, kept by the test (the planner deletes the controller).
struct ControllerLog {
  std::vector<std::string> calls;
  bool failLink = false;
  bool failRun = false;
  bool interruptAtFirstWait = false;  // the planning invocation is asked to stop meanwhile
  // Another stage reports an error (a value cut to fit its column) while the engine still runs.
  bool errorWhileTheEngineRuns = false;
  bool stageFailsSilently = false;  // the graph ends by an abort nothing reported
  MessageWriterInterface* writer = nullptr;  // the planner's
  int inputStages = 0;
  int outputStages = 0;
};

ControllerLog* g_log = nullptr;

class InputPort : public HalvornEngineInputBufferManager {
 public:
  explicit InputPort(const std::vector<std::string>* buffers) : buffers_(buffers) {}
  const char* getBuffer() override { return (*buffers_)[current_].data(); }
  uint32_t getFilledSize() override { return static_cast<uint32_t>((*buffers_)[current_].size()); }
  bool isLastBuffer() override { return current_ + 1 == buffers_->size(); }
  bool getNextBuffer() override {
    if (next_ >= buffers_->size()) return false;
    current_ = next_++;
    return true;
  }
  void release() override {}

 private:
  const std::vector<std::string>* buffers_;
  size_t current_ = 0;
  size_t next_ = 0;
};

// Buffers of 10 bytes, so that the engine's output spans several of them.
class OutputPort : public HalvornEngineOutputBufferManager {
 public:
  explicit OutputPort(StandInOutput* output) : output_(output) {}
  char* getBuffer() override { return buffer_; }
  uint32_t getBufferSize() override { return sizeof buffer_; }
  bool releaseData(uint32_t filled, bool last) override {
    output_->written.append(buffer_, filled);
    if (last) output_->lastSeen = true;
    if (g_log->errorWhileTheEngineRuns && !reported_) {
      // A write stage's thread, as the real graph has one, reporting while the engine runs.
      reported_ = true;
      std::thread([] {
        g_log->writer->writeMessage(StatusMessage(2047, "s.t", 2));
      }).join();
    }
    return true;
  }

 private:
  StandInOutput* output_;
  char buffer_[10];
  bool reported_ = false;
};

class StandInController : public HalvornEngineExecutionController {
 public:
  ~StandInController() override {
    if (worker_.joinable()) worker_.join();
  }
  void requestAbort() override {
    g_log->calls.push_back("abort");
    aborted_ = true;
    if (process_ != nullptr) process_->abort();
  }
  bool addDataManipulatingProcess(HalvornEngineDataManipulatingProcess* process,
                                  HalvornEngineDataProducingStageId** producing,
                                  HalvornEngineDataConsumingStageId** consuming,
                                  ExceptionNotifier*) override {
    g_log->calls.push_back("manipulating");
    process_ = process;
    consumingProcess_ = process;
    producingProcess_ = process;
    *producing = processProducing_ = new HalvornEngineDataProducingStageId();
    *consuming = processConsuming_ = new HalvornEngineDataConsumingStageId();
    return true;
  }
  bool addDataProducingProcess(HalvornEngineDataProducingProcess* process,
                               HalvornEngineDataProducingStageId** producing,
                               ExceptionNotifier*) override {
    g_log->calls.push_back("producing");
    process_ = process;
    producingProcess_ = process;
    *producing = processProducing_ = new HalvornEngineDataProducingStageId();
    return true;
  }
  bool addDataConsumingProcess(HalvornEngineDataConsumingProcess* process,
                               HalvornEngineDataConsumingStageId** consuming,
                               ExceptionNotifier*) override {
    g_log->calls.push_back("consuming");
    process_ = process;
    consumingProcess_ = process;
    *consuming = processConsuming_ = new HalvornEngineDataConsumingStageId();
    return true;
  }
  bool addDatabaseOutput(HalvornEngineDatabaseOutput* output,
                         HalvornEngineDataConsumingStageId** consuming,
                         ExceptionNotifier*) override {
    ++g_log->outputStages;
    auto* id = new HalvornEngineDataConsumingStageId();
    outputs_[id] = static_cast<StandInOutput*>(output);
    *consuming = id;
    return true;
  }
  bool addDatabaseInput(HalvornEngineDatabaseInput* input,
                        HalvornEngineDataProducingStageId** producing,
                        ExceptionNotifier*) override {
    ++g_log->inputStages;
    auto* id = new HalvornEngineDataProducingStageId();
    inputs_[id] = dynamic_cast<StandInInput*>(input);
    *producing = id;
    return true;
  }
  bool LinkStagesUsingBufferManager(HalvornEngineDataProducingStageId* producing,
                                    int32_t producerPort,
                                    HalvornEngineDataConsumingStageId* consuming,
                                    int32_t consumerPort, ExceptionNotifier*) override {
    if (g_log->failLink) return false;
    if (producing == processProducing_) {
      g_log->calls.push_back("link process:" + std::to_string(producerPort) + " -> output");
      auto* port = new OutputPort(outputs_.at(consuming));
      outputPorts_.emplace_back(port);
      producingProcess_->setOutputBufferManager(port, producerPort);
    } else {
      g_log->calls.push_back("link input -> process:" + std::to_string(consumerPort));
      auto* port = new InputPort(&inputs_.at(producing)->buffers());
      inputPorts_.emplace_back(port);
      consumingProcess_->setInputBufferManager(port, consumerPort);
    }
    return true;
  }
  bool runApplication(ExceptionNotifier*) override {
    if (g_log->failRun) return false;
    // The engine process runs on a stage thread of its own, as the real controller runs it.
    worker_ = std::thread([this] { result_ = process_->run(); });
    return true;
  }
  bool waitForCompletion(int32_t, bool* completed) override {
    if (g_log->interruptAtFirstWait && !interrupted_) {
      interrupted_ = true;
      vhinvocation_request_stop(vhinvocation_current());
      *completed = false;
      return true;
    }
    worker_.join();
    *completed = true;
    // A graph ended by an abort has failed, whatever its engine process answered.
    return result_ && !aborted_ && !g_log->stageFailsSilently;
  }
  void getDataProducingStageStatistics(HalvornEngineDataProducingStageId*,
                                       StageStatistics* statistics) override {
    *statistics = StageStatistics{};
  }
  void getDataConsumingStageStatistics(HalvornEngineDataConsumingStageId* stage,
                                       StageStatistics* statistics) override {
    *statistics = outputs_.at(stage)->rejected;
  }

 private:
  HalvornEngineProcess* process_ = nullptr;
  HalvornEngineDataConsumingProcess* consumingProcess_ = nullptr;
  HalvornEngineDataProducingProcess* producingProcess_ = nullptr;
  HalvornEngineDataProducingStageId* processProducing_ = nullptr;
  HalvornEngineDataConsumingStageId* processConsuming_ = nullptr;
  std::map<HalvornEngineDataProducingStageId*, StandInInput*> inputs_;
  std::map<HalvornEngineDataConsumingStageId*, StandInOutput*> outputs_;
  std::vector<std::unique_ptr<InputPort>> inputPorts_;
  std::vector<std::unique_ptr<OutputPort>> outputPorts_;
  std::thread worker_;
  bool result_ = false;
  bool interrupted_ = false;
  bool aborted_ = false;
};

HalvornEngineExecutionController* makeStandIn(HalvornEngineExecutionEnvironment*,
                                              MessageWriterInterface* writer) {
  g_log->writer = writer;
  return new StandInController();
}

InputEntry* databaseSource(TaskDefinition* task, PlannedDatabaseInput* input) {
  InputEntry* entry = nullptr;
  vh_new_database_input(&entry);
  auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  static_cast<OtherSourcePart*>(spec->specPart)->databaseSource = input;
  vhaddinf_link_input(entry, task);
  return entry;
}

OutputEntry* databaseTarget(TaskDefinition* task, HalvornEngineDatabaseOutput* output) {
  OutputEntry* entry = nullptr;
  vh_new_procedure_output(&entry);
  static_cast<TargetBufferPart*>(entry->targetSpecification->specPart)->databaseTarget = output;
  vhaddinf_link_output(entry, task);
  return entry;
}

// A further file target of the task, like its first one, writing to path (kept by the caller).
OutputEntry* fileTarget(TaskDefinition* task, const std::string& path) {
  OutputEntry* entry = nullptr;
  vh_new_file_output(&entry, task->outputList.head);
  auto* file = static_cast<TargetFilePart*>(entry->targetSpecification->specPart);
  file->name = path.c_str();
  file->nameLength = static_cast<int32_t>(path.size());
  vhaddinf_link_output(entry, task);
  return entry;
}

// Random records of four letters, cut into buffers of up to three records.
std::vector<std::string> recordsIn(int count, std::string* all) {
  std::mt19937 random(7);
  std::vector<std::string> buffers;
  std::string buffer;
  for (int i = 0; i < count; ++i) {
    std::string record;
    for (int j = 0; j < 4; ++j) record += static_cast<char>('a' + random() % 5);
    *all += record;
    buffer += record;
    if (buffer.size() == 12) {
      buffers.push_back(buffer);
      buffer.clear();
    }
  }
  if (!buffer.empty()) buffers.push_back(buffer);
  return buffers;
}

// The records of fixed length sorted by GNU sort (byte order, stable).
std::string gnuSorted(const std::string& records, size_t length) {
  char path[] = "/tmp/plannerXXXXXX";
  int fd = mkstemp(path);
  FILE* file = fdopen(fd, "w");
  for (size_t at = 0; at < records.size(); at += length) {
    std::fprintf(file, "%s\n", records.substr(at, length).c_str());
  }
  std::fclose(file);
  std::string command = std::string("LC_ALL=C sort -s ") + path;
  FILE* sorted = popen(command.c_str(), "r");
  std::string result;
  char line[64];
  while (std::fgets(line, sizeof line, sorted) != nullptr) result.append(line, length);
  pclose(sorted);
  std::remove(path);
  return result;
}

class PlannedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log_;
    halvornengine_set_controller_factory(makeStandIn);
  }
  void TearDown() override {
    halvornengine_set_controller_factory(nullptr);
    endAllInvocations();
    g_log = nullptr;
    removeFiles();
  }

  // The files of the last sort defined (a case of a table defines a sort of its own).
  void removeFiles() {
    if (!inputFile_.empty()) std::remove(inputFile_.c_str());
    if (!outputFile_.empty()) std::remove(outputFile_.c_str());
  }

  // Defines a sort of 4-byte records by the whole record from a file of the records (also
  // left in fileRecords) into a file, in a new invocation; the builder then changes its sources
  // and targets.
  int defineSort(const std::function<void(TaskDefinition*)>& build) {
    removeFiles();
    char input[] = "/tmp/plannerinXXXXXX";
    close(mkstemp(input));
    inputFile_ = input;
    outputFile_ = inputFile_ + ".out";
    recordsIn(20, &fileRecords);
    FILE* file = std::fopen(input, "w");
    std::fputs(fileRecords.c_str(), file);
    std::fclose(file);
    const std::string text = "/INFILE " + inputFile_ + " FIXED 4 /KEYS 1 CHARACTER 4 /OUTFILE " +
                             outputFile_ + " FIXED 4";
    int handle = 0;
    EXPECT_EQ(varn_define_application(text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                      &handle),
              0);
    callMapped([&](StateRecord* state) { build(state->task); }, StatePair{2, 2}, &handle);
    return handle;
  }

  // The statistics record of the invocation's planned application.
  RunStatistics* plannedStatistics(int handle) {
    RunStatistics* figures = nullptr;
    callMapped(
        [&](StateRecord* state) {
          ASSERT_NE(state->runnable, nullptr);
          figures = runnableapplication_get_statistics(state->runnable);
        },
        StatePair{0, 7}, &handle);
    return figures;
  }

  ControllerLog log_;
  std::string fileRecords;
  std::string inputFile_;
  std::string outputFile_;
};

TEST_F(PlannedRun, ADatabaseSourceAndTargetAreLinkedThroughTheEngineProcess) {
  std::string all;
  StandInInput input(4, recordsIn(50, &all));
  StandInOutput output;
  output.rejected = StageStatistics(5, 20);
  int handle = defineSort([&](TaskDefinition* task) {
    task->inputList = InputList{};
    task->outputList = OutputList{};
    databaseSource(task, &input);
    databaseTarget(task, &output);
    EXPECT_TRUE(applicationplanner_is_needed(task));
    EXPECT_TRUE(applicationplanner_has_database_input(task));
    EXPECT_TRUE(applicationplanner_has_database_output(task));
  });
  const int status = varn_run(handle);
  EXPECT_EQ(log_.inputStages, 1);
  EXPECT_EQ(log_.outputStages, 1);
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"manipulating", "link input -> process:0",
                                                   "link process:0 -> output"}));
  ASSERT_EQ(status, 0) << varn_get_error_number();
  EXPECT_EQ(output.written, gnuSorted(all, 4));
  EXPECT_TRUE(output.lastSeen);
  RunStatistics* figures = plannedStatistics(handle);
  ASSERT_NE(figures, nullptr);
  EXPECT_EQ(figures->targets[0].recordsWritten, 45);
  EXPECT_EQ(figures->targets[0].recordsDeleted, 5);
  EXPECT_EQ(varn_end(&handle), 0);
}

TEST_F(PlannedRun, AFileSortIntoADatabaseTargetFillsTheStageBuffersInOrder) {
  struct Case {
    const char* name;
    StageStatistics rejected;
    double written, deleted, bytesWritten, bytesDeleted;  // of the database target
  };
  const Case cases[] = {
      {"nothing rejected", {0, 0}, 20, 0, 80, 0},
      {"five rows rejected", {5, 20}, 15, 5, 60, 20},
      {"no byte count kept", {5, -1}, 15, 5, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_ = ControllerLog{};
    StandInOutput output;
    output.rejected = c.rejected;
    // Targets: the task's file, then the database target (output number 1).
    int handle = defineSort([&](TaskDefinition* task) {
      databaseTarget(task, &output);
      EXPECT_FALSE(applicationplanner_has_database_input(task));
      EXPECT_TRUE(applicationplanner_has_database_output(task));
    });
    const int status = varn_run(handle);
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"producing", "link process:0 -> output"}));
    const std::string records = fileRecords;
    fileRecords.clear();
    ASSERT_EQ(status, 0) << varn_get_error_number();
    EXPECT_EQ(output.written, gnuSorted(records, 4));
    EXPECT_TRUE(output.lastSeen);
    RunStatistics* figures = plannedStatistics(handle);
    ASSERT_NE(figures, nullptr);
    ASSERT_EQ(figures->targetCount, 2);
    EXPECT_EQ(figures->targets[0].recordsWritten, 20);  // the file target is left as it was
    EXPECT_EQ(figures->targets[0].recordsDeleted, 0);
    EXPECT_EQ(figures->targets[1].recordsWritten, c.written);
    EXPECT_EQ(figures->targets[1].recordsDeleted, c.deleted);
    EXPECT_EQ(figures->targets[1].bytesWritten, c.bytesWritten);
    EXPECT_EQ(figures->targets[1].bytesDeleted, c.bytesDeleted);
    EXPECT_EQ(varn_end(&handle), 0);
  }
}

TEST_F(PlannedRun, ADatabaseSourceIntoAFileIsReadByAConsumingProcess) {
  std::string all;
  StandInInput input(4, recordsIn(30, &all));
  int handle = defineSort([&](TaskDefinition* task) {
    task->inputList = InputList{};
    databaseSource(task, &input);
    EXPECT_TRUE(applicationplanner_has_database_input(task));
    EXPECT_FALSE(applicationplanner_has_database_output(task));
  });
  const int status = varn_run(handle);
  EXPECT_EQ(log_.inputStages, 1);
  EXPECT_EQ(log_.outputStages, 0);
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"consuming", "link input -> process:0"}));
  ASSERT_EQ(status, 0) << varn_get_error_number();
  std::FILE* file = std::fopen(outputFile_.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::string written;
  char buffer[256];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) written.append(buffer, n);
  std::fclose(file);
  EXPECT_EQ(written, gnuSorted(all, 4));
  RunStatistics* figures = plannedStatistics(handle);
  ASSERT_NE(figures, nullptr);
  EXPECT_EQ(figures->targets[0].recordsWritten, 30);  // no stage corrects a file target
  EXPECT_EQ(figures->targets[0].recordsDeleted, 0);
  EXPECT_EQ(varn_end(&handle), 0);
}

TEST_F(PlannedRun, EachDatabaseTargetCorrectsTheFiguresOfItsOwnOutput) {
  // Targets: file, database, file, database; the write stages are fed from ports 0 and 1 and
  // correct outputs 1 and 3.
  StandInOutput first;
  StandInOutput second;
  first.rejected = StageStatistics(2, 8);
  second.rejected = StageStatistics(3, -1);
  std::string thirdPath;
  int handle = defineSort([&](TaskDefinition* task) {
    databaseTarget(task, &first);
    thirdPath = outputFile_ + ".3";
    fileTarget(task, thirdPath);
    databaseTarget(task, &second);
  });
  const int status = varn_run(handle);
  EXPECT_EQ(log_.outputStages, 2);
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"producing", "link process:0 -> output",
                                                   "link process:1 -> output"}));
  ASSERT_EQ(status, 0) << varn_get_error_number();
  const std::string sorted = gnuSorted(fileRecords, 4);
  EXPECT_EQ(first.written, sorted);
  EXPECT_EQ(second.written, sorted);
  RunStatistics* figures = plannedStatistics(handle);
  ASSERT_NE(figures, nullptr);
  ASSERT_EQ(figures->targetCount, 4);
  struct Expected {
    double written, deleted, bytesWritten, bytesDeleted;
  };
  const Expected expected[] = {{20, 0, 80, 0}, {18, 2, 72, 8}, {20, 0, 80, 0}, {17, 3, -1, -1}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("output " + std::to_string(i));
    EXPECT_EQ(figures->targets[i].recordsWritten, expected[i].written);
    EXPECT_EQ(figures->targets[i].recordsDeleted, expected[i].deleted);
    EXPECT_EQ(figures->targets[i].bytesWritten, expected[i].bytesWritten);
    EXPECT_EQ(figures->targets[i].bytesDeleted, expected[i].bytesDeleted);
  }
  EXPECT_EQ(varn_end(&handle), 0);
  std::remove(thirdPath.c_str());
}

TEST_F(PlannedRun, AnInterruptBetweenWaitsAbortsTheGraph) {
  log_.interruptAtFirstWait = true;
  StandInOutput output;
  int handle = defineSort([&](TaskDefinition* task) { databaseTarget(task, &output); });
  // The failed graph ends the run with 77, which ends the invocation without a message of its own.
  EXPECT_EQ(varn_run(handle), -1);
  EXPECT_EQ(log_.calls,
            (std::vector<std::string>{"producing", "link process:0 -> output", "abort"}));
  EXPECT_FALSE(vhinvocation_is_valid(handle));  // 77 ended the invocation
}

TEST_F(PlannedRun, AnErrorAnotherStageReportsWhileTheEngineRunsDoesNotFailTheEngineRun) {
  // The internal invocation shares its return record with the planning invocation, where a
  // write stage's error lands while the engine still runs: the engine's run has not failed by
  // it, the graph is not aborted, every record reaches the target and the run ends with that
  // error, not with a 77 of its own.
  log_.errorWhileTheEngineRuns = true;
  StandInOutput output;
  int handle = defineSort([&](TaskDefinition* task) { databaseTarget(task, &output); });
  const std::string records = fileRecords;
  fileRecords.clear();
  // The error is a record's (2047 at severity 32): the run completes, as with the engine's own.
  EXPECT_EQ(varn_run(handle), 0);
  EXPECT_EQ(varn_get_error_number(), 3047);
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"producing", "link process:0 -> output"}));
  EXPECT_EQ(output.written, gnuSorted(records, 4));
  EXPECT_TRUE(output.lastSeen);
  ASSERT_TRUE(vhinvocation_is_valid(handle));
  RunStatistics* figures = plannedStatistics(handle);
  ASSERT_NE(figures, nullptr);
  EXPECT_EQ(figures->targets[1].recordsWritten, 20);
  EXPECT_EQ(varn_end(&handle), 0);
}

TEST_F(PlannedRun, AFailedPlanEndsTheRunWithANumberedMessage) {
  struct Case {
    const char* name;
    bool controller;
    bool failLink;
    bool failRun;
    bool stageFailsSilently;
  };
  // The stand-in's failures report nothing: the planner names them (1326) before its 77.
  const Case cases[] = {
      // The layer's own controller takes only the outputs its connections made.
      {"the layer's controller", false, false, false, false},
      {"a link fails", true, true, false, false},
      {"the graph cannot run", true, false, true, false},
      {"a stage fails without a message", true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_ = ControllerLog{};
    log_.failLink = c.failLink;
    log_.failRun = c.failRun;
    log_.stageFailsSilently = c.stageFailsSilently;
    halvornengine_set_controller_factory(c.controller ? makeStandIn : nullptr);
    StandInOutput output;
    int handle = defineSort([&](TaskDefinition* task) { databaseTarget(task, &output); });
    EXPECT_EQ(varn_run(handle), -1);
    EXPECT_EQ(varn_get_error_number(), 2326);
    EXPECT_FALSE(vhinvocation_is_valid(handle));  // 77 ended the invocation
    if (!c.stageFailsSilently) EXPECT_EQ(output.written, "");
    fileRecords.clear();
    endAllInvocations();
  }
}

TEST_F(PlannedRun, AnInternalRunThatEndedWithAnErrorEndsThePlannedRunWithIt) {
  // A record longer than its source allows is cut with message 39 (severity 32, a record
  // message): the internal run goes on to its end and has not failed, so the graph ends
  // normally, the target has every record, and the planned run ends with that message as a run
  // into files does (no 77).
  struct Case {
    const char* what;
    const char* lines;
    int errorNumber;
    std::string written;  // what the database target received
  };
  const Case cases[] = {
      {"every record within the longest length", "bb\naa\n", 0, "aa\r\nbb\r\n"},
      {"a record cut to the longest length", "bbbbbbbbbb\naa\n", 1039, "aa\r\nbbbbb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_ = ControllerLog{};
    removeFiles();
    char input[] = "/tmp/plannerinXXXXXX";
    close(mkstemp(input));
    inputFile_ = input;
    outputFile_ = inputFile_ + ".out";
    FILE* file = std::fopen(input, "w");
    std::fputs(c.lines, file);
    std::fclose(file);
    const std::string text = "/INFILE " + inputFile_ +
                             " STREAM LF 5 /KEYS 1 CHARACTER 2 /OUTFILE " + outputFile_ +
                             " STREAM LF";
    int handle = 0;
    ASSERT_EQ(varn_define_application(text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                      &handle),
              0);
    StandInOutput output;
    callMapped([&](StateRecord* state) { databaseTarget(state->task, &output); }, StatePair{2, 2},
               &handle);
    EXPECT_EQ(varn_run(handle), 0);  // a record's error, as in a run into files
    EXPECT_EQ(varn_get_error_number(), c.errorNumber);
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"producing", "link process:0 -> output"}));
    EXPECT_EQ(output.written, c.written);
    EXPECT_TRUE(output.lastSeen);
    EXPECT_EQ(varn_end(&handle), 0);
  }
}

// A port that hands out its buffers, or none after a failure.
TEST(StageBuffers, TheReaderHandsOverWholeBuffersAndMarksTheLast) {
  const std::vector<std::string> buffers = {"abcd", "ef", "g"};
  InputPort port(&buffers);
  StageControllerDataReader reader(&port);
  std::vector<int> answers;
  std::string read;
  for (int i = 0; i < 4; ++i) {
    const void* chunk = nullptr;
    int32_t length = 0;
    answers.push_back(reader.nextChunk(&chunk, &length));
    if (chunk != nullptr) read.append(static_cast<const char*>(chunk), length);
  }
  // The fourth read finds no buffer: the reader fails for good with 77.
  EXPECT_EQ(answers, (std::vector<int>{1, 1, 4, 0}));
  EXPECT_EQ(read, "abcdefg");
  EXPECT_EQ(reader.errorCode(), 77);
  EXPECT_EQ(reader.validate(), 0);
}

// A port that refuses the second hand-over.
class RefusingPort : public HalvornEngineOutputBufferManager {
 public:
  char* getBuffer() override { return handed_ < 2 ? buffer_ : nullptr; }
  uint32_t getBufferSize() override { return handed_ < 2 ? sizeof buffer_ : 0; }
  bool releaseData(uint32_t filled, bool) override {
    written.append(buffer_, filled);
    return ++handed_ < 2;
  }
  std::string written;

 private:
  int handed_ = 0;
  char buffer_[4];
};

TEST(StageBuffers, TheWriterTakesThePortsNextBufferAfterEachHandOver) {
  RefusingPort port;
  StageTargetWriter writer(&port);
  varn_target_writer* w = writer.writer();
  ASSERT_EQ(w->capacity, 4);
  std::memcpy(w->buffer, "abcd", 4);
  EXPECT_EQ(w->buffer_full(w, 4, 0), 1);
  ASSERT_NE(w->buffer, nullptr);
  std::memcpy(w->buffer, "ef", 2);
  // The port gives no further buffer: the engine is told to stop its output.
  EXPECT_EQ(w->buffer_full(w, 2, 0), 0);
  EXPECT_EQ(w->capacity, 0);
  EXPECT_EQ(port.written, "abcdef");
}

TEST(InvocationStop, AStopReachesOnlyALiveInvocationsInterruptTest) {
  int handle = 0;
  callMapped([](StateRecord*) { EXPECT_FALSE(vhintr_test()); }, StatePair{0, 7}, &handle);
  EXPECT_TRUE(vhinvocation_request_stop(handle));
  callMapped([](StateRecord*) { EXPECT_TRUE(vhintr_test()); }, StatePair{0, 7}, &handle);
  int number = handle;
  endAllInvocations();
  EXPECT_FALSE(vhinvocation_request_stop(number));
}

}  // namespace
