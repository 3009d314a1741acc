// Stage graphs of the stand-in DBMS's statements, made through the engine adapters as the
// planner makes them: a read stage, a stand-in engine process and write stages, run by the
// engine-facing controller; with failures injected at every step.
#include <atomic>
#include <cstring>
#include <random>
#include <thread>

#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/WriteSqlStatement.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/System/SystemThreadPool.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/HalvornEngine/HalvornEngineInterfaces.h"

namespace TALVANE_UNITY_ID {

// Counts what the engine is notified of.
class CountingNotifier : public ExceptionNotifier {
 public:
  void notify(BasicExceptionMessage* message) override { notifyException(message, true); }
  void notifyException(BasicExceptionMessage* message, bool) override {
    numbers.push_back(message->getMessageNumber());
  }
  std::vector<int> numbers;
};

class ConnectionParams : public HalvornEngineDatabaseConnectionParams {
 public:
  std::string getConnectionName() const override { return "conn"; }
  std::string getDataSourceName() const override { return "db"; }
  ExceptionSubjectId* getSubjectID() const override { return nullptr; }
  std::string getUserName() const override { return "SCOTT"; }
  ExceptionSubjectId* getUserNameSubjectID() const override { return nullptr; }
  std::string getPassword() const override { return ""; }
  ExceptionSubjectId* getPasswordSubjectID() const override { return nullptr; }
  std::string getConnectionText() const override { return ""; }
  int32_t getAuthenticationKind() const override { return 0; }
  ExceptionSubjectId* getAuthenticationSubjectID() const override { return nullptr; }
};

// A table source or target.
class TableAccess : public HalvornEngineDatabaseTableAccessParams {
 public:
  TableAccess(const std::string& table, int32_t disposition, int32_t commitKind = 0)
      : table_(table), disposition_(disposition) {
    interval_.commitKind = commitKind;
    if (disposition != 0) columns_ = {"c1", "c2", "c3"};
  }
  int32_t getAccessType() const override { return 0; }
  ExceptionSubjectId* getSubjectID() const override { return nullptr; }
  std::string getName() const override { return table_; }
  const HalvornEngineCommitInterval* getCommitInterval() const override { return &interval_; }
  std::string getTableName() const override { return table_; }
  ExceptionSubjectId* getTableNameSubjectID() const override { return nullptr; }
  int32_t getDisposition() const override { return disposition_; }
  ExceptionSubjectId* getDispositionSubjectID() const override { return nullptr; }
  const std::vector<std::string>* getColumnNames() const override { return &columns_; }
  const std::vector<std::string>* getMatchColumnNames() const override { return nullptr; }
  const std::vector<std::string>* getUpdateColumnNames() const override { return nullptr; }
  bool isDirectReadAllowed() const override { return false; }
  int32_t getLoadMethod() const override { return 0; }
  int32_t getSourceOrTargetNumber() const override { return 0; }
  const void* getTeradataOptions() const override { return nullptr; }

 private:
  std::string table_;
  int32_t disposition_;
  std::vector<std::string> columns_;
  HalvornEngineCommitInterval interval_;
};

class NoFields : public HalvornEngineRecordLayout {
 public:
  HalvornEngineField* getField(int32_t) const override { return nullptr; }
  int32_t getFieldCount() const override { return 0; }
  void getRecordLength(int32_t& length, bool& fixed) const override {
    length = 0;
    fixed = true;
  }
};

constexpr size_t kRecordLength = 12;

// The engine's own task in a graph: copies each record of its input to every output; it fails
// (answers false) after the given number of input buffers when told to.
class CopyingProcess : public HalvornEngineDataManipulatingProcess {
 public:
  explicit CopyingProcess(int failAfter = -1) : failAfter_(failAfter) {}
  bool run() override {
    for (int taken = 0;; ++taken) {
      if (taken == failAfter_) return false;
      if (!input_->getNextBuffer()) return false;
      const char* data = input_->getBuffer();
      for (size_t at = 0; at + kRecordLength <= input_->getFilledSize(); at += kRecordLength) {
        for (Output& output : outputs_) {
          if (output.used + kRecordLength > output.port->getBufferSize()) {
            if (!output.port->releaseData(output.used, false)) return false;
            output.used = 0;
          }
          std::memcpy(output.port->getBuffer() + output.used, data + at, kRecordLength);
          output.used += kRecordLength;
        }
      }
      if (input_->isLastBuffer()) break;
    }
    for (Output& output : outputs_) {
      if (!output.port->releaseData(output.used, true)) return false;
    }
    return true;
  }
  void abort() override { aborted = true; }
  void setInputBufferManager(HalvornEngineInputBufferManager* manager, int32_t) override {
    input_ = manager;
  }
  void setOutputBufferManager(HalvornEngineOutputBufferManager* manager, int32_t port) override {
    outputs_.resize(static_cast<size_t>(port) + 1);
    outputs_[static_cast<size_t>(port)].port = manager;
  }
  std::atomic<bool> aborted{false};

 private:
  struct Output {
    HalvornEngineOutputBufferManager* port = nullptr;
    uint32_t used = 0;
  };
  HalvornEngineInputBufferManager* input_ = nullptr;
  std::vector<Output> outputs_;
  int failAfter_;
};

const char kSourceText[] = "select  * from \"s\".\"src\"";

// What can go wrong in a graph, and where.
struct Failures {
  int32_t failingFetch = 0;      // the read's fetch that throws
  int processFailsAfter = -1;    // input buffers the process takes before it fails
  int32_t failingExecution = 0;  // the write's execution that throws
};

// One graph: a source of rows, the copying process and two targets s.t and s.u, all over one
// stand-in connection.
class Graph {
 public:
  Graph(int rows, int32_t commitKind, const Failures& failures = Failures())
      : process_(failures.processFailsAfter) {
    environment_.setIntegratedActivityScheduler(IntegratedActivityScheduler::create(
        SystemThreadPool::create(2), SystemThreadPool::create(2)));
    auto* standIn = new standin::Connection(standin::Profile::Oracle);
    connection_ = standIn;
    adapter_ = std::make_unique<HalvornEngineDatabaseConnectionAdapter>(standIn, &environment_);
    ConnectionParams parameters;
    EXPECT_TRUE(adapter_->connect(&parameters, &notifier_));
    standin::Result source{{{"c1", 4, false}, {"c2", 4, false}, {"c3", 4, false}}, {}};
    for (int i = 0; i < rows; ++i) source.rows.push_back({std::to_string(i % 10000), "x", "y"});
    source.failingFetch = failures.failingFetch;
    standIn->results()[kSourceText] = source;
    for (const char* table : {"t", "u"}) {
      standIn
          ->results()[std::string("select \"c1\", \"c2\", \"c3\" from \"s\".\"") + table + "\""] = {
          {{"c1", 4, false}, {"c2", 4, false}, {"c3", 4, false}}, {}};
    }
    standIn->scripts().maximumRows = 50;
    standIn->scripts().failingExecution = failures.failingExecution;
    TableAccess read("s.src", 0);
    HalvornEngineDatabaseInput* input = nullptr;
    EXPECT_TRUE(adapter_->createDatabaseInput(&read, &notifier_, &input));
    input_.reset(input);
    NoFields none;
    EXPECT_TRUE(input_->setRecordLayout(none, &notifier_));
    auto* reader = dynamic_cast<HalvornEngineDatabaseInputAdapter*>(input)->getReadSqlStatement();
    for (const char* table : {"s.t", "s.u"}) {
      TableAccess write(table, 1, commitKind);
      HalvornEngineDatabaseOutput* output = nullptr;
      EXPECT_TRUE(adapter_->createDatabaseOutput(&write, &notifier_, &output));
      outputs_.emplace_back(output);
      // What the engine's validation of the target does: the target takes the source's layout.
      WriteSqlStatement* statement =
          dynamic_cast<HalvornEngineDatabaseOutputAdapter*>(output)->getWriteSqlStatement();
      statement->setRecordDescriptor(reader->getRecordDescriptor());
      statement->setRecordLayout(reader->getRecordLayout());
    }
  }

  // Builds and runs the graph as the planner does; true when it ended without an abort.
  bool run() {
    controller_.reset(halvornengine_create_execution_controller(&environment_, &writer));
    environment_.setExecutionController(controller_.get());
    HalvornEngineDataProducingStageId* source = nullptr;
    std::vector<HalvornEngineDataConsumingStageId*> targets(2, nullptr);
    HalvornEngineDataProducingStageId* processOut = nullptr;
    HalvornEngineDataConsumingStageId* processIn = nullptr;
    bool fine = controller_->addDatabaseInput(input_.get(), &source, &notifier_);
    for (size_t i = 0; i < 2; ++i) {
      fine = controller_->addDatabaseOutput(outputs_[i].get(), &targets[i], &notifier_) && fine;
    }
    fine = controller_->addDataManipulatingProcess(&process_, &processOut, &processIn,
                                                   &notifier_) && fine;
    fine = fine && controller_->LinkStagesUsingBufferManager(source, 0, processIn, 0, &notifier_);
    for (int32_t i = 0; i < 2 && fine; ++i) {
      fine = controller_->LinkStagesUsingBufferManager(
          processOut, i, targets[static_cast<size_t>(i)], 0, &notifier_);
    }
    bool result = fine && controller_->runApplication(&notifier_);
    if (result) {
      bool completed = false;
      while (!completed) result = controller_->waitForCompletion(2000, &completed);
    }
    for (HalvornEngineDataConsumingStageId* target : targets) {
      if (target == nullptr) continue;
      StageStatistics figures;
      controller_->getDataConsumingStageStatistics(target, &figures);
      rejected += figures.getRecordsRejected();
      delete target;
    }
    delete source;
    delete processOut;
    delete processIn;
    controller_.reset();
    environment_.setExecutionController(nullptr);
    return result;
  }
  std::vector<std::vector<std::string>> rowsOf(const std::string& table) {
    return connection_->scripts().tables[table];
  }
  int count(const std::string& text) {
    int n = 0;
    for (const auto& executed : connection_->executed()) n += executed == text;
    return n;
  }

  standin::RecordingMessageWriter writer;
  int64_t rejected = 0;

 private:
  HalvornEngineExecutionEnvironmentAdapter environment_;
  CountingNotifier notifier_;
  standin::Connection* connection_;  // the adapter's
  std::unique_ptr<HalvornEngineDatabaseConnectionAdapter> adapter_;
  std::unique_ptr<HalvornEngineDatabaseInput> input_;
  std::vector<std::unique_ptr<HalvornEngineDatabaseOutput>> outputs_;
  CopyingProcess process_;
  std::unique_ptr<HalvornEngineExecutionController> controller_;
};

TEST(StageGraph, ReadsThroughTheEngineProcessIntoTwoTargetsThatCommitTogether) {
  Graph graph(1000, 1);
  EXPECT_TRUE(graph.run());
  for (const char* table : {"s.t", "s.u"}) {
    const auto rows = graph.rowsOf(table);
    ASSERT_EQ(rows.size(), 1000u) << table;
    EXPECT_EQ(rows[999], (std::vector<std::string>{"999 ", "x   ", "y   "}));
  }
  EXPECT_EQ(graph.count("commit"), 2);
  EXPECT_EQ(graph.rejected, 0);
  // Each target reports its counts once, when its stage ends.
  std::vector<int> ids;
  for (const auto& message : graph.writer.messages()) ids.push_back(message.id);
  EXPECT_EQ(ids, (std::vector<int>{2751, 2751}));
}

TEST(StageGraph, AFailureAnywhereAbortsTheGraphAndEveryTargetReportsItsCount) {
  const struct {
    const char* where;
    Failures failures;
    int message;  // the failure's own message; 0 when the process reports its own
  } cases[] = {{"fetch", {3, -1, 0}, 9996},
               {"process", {0, 2, 0}, 0},
               {"write", {0, -1, 2}, 9995}};
  for (const auto& c : cases) {
    Graph graph(2000, 1, c.failures);
    EXPECT_FALSE(graph.run()) << c.where;
    std::vector<int> ids;
    for (const auto& message : graph.writer.messages()) ids.push_back(message.id);
    if (c.message != 0) {
      EXPECT_NE(std::find(ids.begin(), ids.end(), c.message), ids.end()) << c.where;
    }
    // After an abort each target says how many of its records reached the table: none were
    // committed, as the commits wait for both.
    EXPECT_EQ(graph.count("commit"), 0) << c.where;
  }
}

// Many graphs with failures injected at random steps, on many threads at once: each ends by
// success or by an abort, with no thread left behind. Under ThreadSanitizer (the TALVANE_TSAN
// build) it runs 1,000 graphs; the other trees run fewer.
TEST(StageGraph, ManyGraphsWithRandomFailuresEndCleanly) {
#if defined(__SANITIZE_THREAD__)
  constexpr int kGraphs = 1000;
#else
  constexpr int kGraphs = 40;
#endif
  std::mt19937 random(65);
  int succeeded = 0;
  for (int i = 0; i < kGraphs; ++i) {
    Failures failures;
    switch (random() % 4) {
      case 0:
        break;
      case 1:
        failures.failingFetch = 1 + static_cast<int32_t>(random() % 6);
        break;
      case 2:
        failures.processFailsAfter = static_cast<int>(random() % 4);
        break;
      default:
        failures.failingExecution = 1 + static_cast<int32_t>(random() % 6);
        break;
    }
    Graph graph(static_cast<int>(100 + random() % 300), 1, failures);
    const bool ok = graph.run();
    if (ok) {
      ++succeeded;
      EXPECT_EQ(graph.count("commit"), 2) << i;
    }
  }
  EXPECT_GT(succeeded, 0);
}

}  // namespace TALVANE_UNITY_ID
