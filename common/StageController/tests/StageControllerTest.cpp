// The stage controller's event loop over stages of the tests: starting consumers on their first
// buffer, the deferred-commit release, aborts and their order, the failures of an empty graph,
// and activities that fail.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/HalvornEngine/HalvornEngineInterfaces.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/BufferManager.h"
#include "common/StageController/HalvornActivity.h"
#include "common/StageController/HalvornEngineStageController.h"
#include "common/StageController/Stage.h"
#include "common/StageController/StageBuffer.h"
#include "common/StageController/StageController.h"

namespace TALVANE_UNITY_ID {

using namespace std::chrono_literals;

// Keeps copies of the messages written, from any thread.
class KeepingWriter : public MessageWriterInterface {
 public:
  void writeMessage(const StatusMessage& message) override {
    std::lock_guard<std::mutex> guard(mutex_);
    messages_.push_back(message);
  }
  // Hands out a copy made under the lock, so a test can go through the result while another thread
  // is still writing messages.
  std::vector<StatusMessage> messages() {
    std::lock_guard<std::mutex> guard(mutex_);
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::vector<StatusMessage> messages_;
};

// Keeps copies of what the engine would be notified of.
class KeepingNotifier : public ExceptionNotifier {
 public:
  // Forwards to notifyException, so a message is recorded the same way whichever of the two calls
  // delivers it.
  void notify(BasicExceptionMessage* message) override { notifyException(message, true); }
  void notifyException(BasicExceptionMessage* message, bool) override {
    // The number and the arguments are copied because the message itself cannot be kept: the trace
    // code, for one, deletes its message right after notifying.
    numbers.push_back(message->getMessageNumber());
    arguments.push_back(message->getArguments());
  }
  // Filled together with arguments, so the same index in both vectors belongs to the same
  // notification.
  std::vector<int> numbers;
  std::vector<std::vector<std::string>> arguments;
};

// What the stages did, in order, from any thread.
class Log {
 public:
  void add(const std::string& event) {
    std::lock_guard<std::mutex> guard(mutex_);
    events_.push_back(event);
  }
  std::vector<std::string> events() {
    std::lock_guard<std::mutex> guard(mutex_);
    return events_;
  }
  bool has(const std::string& event) {
    std::lock_guard<std::mutex> guard(mutex_);
    return std::find(events_.begin(), events_.end(), event) != events_.end();
  }
  // Polls once a millisecond and holds the mutex only inside has, which lets the awaited event be
  // added between two looks. There is no timeout: waiting for an event that nobody adds blocks the
  // calling stage for good.
  void waitFor(const std::string& event) {
    while (!has(event)) std::this_thread::sleep_for(1ms);
  }
  // An event that is not in the log yields the number of events, one past the last index. With
  // three events logged, a missing one gives 3, so a less-than check whose left side never
  // happened fails.
  ptrdiff_t indexOf(const std::string& event) {
    std::lock_guard<std::mutex> guard(mutex_);
    return std::find(events_.begin(), events_.end(), event) - events_.begin();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// Fills one buffer (marked last) per output, in the order the script says, each after the
// events it waits for; or fails at once.
class Producer : public DataProducingStage {
 public:
  // One entry per output port; the index in outputs is the port number.
  struct Output {
    BufferManager* manager;
    std::string after;  // an event to wait for first ("" none)
  };
  Producer(StageController* controller, Log* log, bool fails = false)
      : Stage(controller), log_(log), fails_(fails) {}
  // Grows the list to hold the port: port 2 on an empty list makes three entries. Ports have to be
  // linked in rising order, because resize also shrinks, and linking port 0 after port 2 would
  // leave a single entry.
  void setOutputBufferManager(BufferManager* manager, int32_t port) override {
    outputs.resize(static_cast<size_t>(port) + 1);
    outputs[static_cast<size_t>(port)].manager = manager;
  }
  bool execute() override {
    // Fails before touching a buffer, so the consumer behind it has nothing to start on.
    if (fails_) return false;
    for (const Output& output : outputs) {
      if (!output.after.empty()) log_->waitFor(output.after);
      DataBuffer* buffer = output.manager->getFreeBuffer();
      // No buffer to be had ends the stage as a failure, without the "produced" event.
      if (buffer == nullptr) return false;
      // The mark has to be set before the buffer is handed over, since the consumer may read it
      // from then on.
      buffer->setLastBuffer(true);
      output.manager->putFilledBuffer(buffer);
    }
    log_->add("produced");
    return true;
  }
  void abort() override { log_->add("producer abort"); }
  void reportResults() override { log_->add("producer results"); }
  std::vector<Output> outputs;

 private:
  Log* log_;
  bool fails_;
};

// Empties its input up to the last buffer, then commits: a deferred commit waits for the
// controller's release first.
class Consumer : public DataConsumingStage {
 public:
  // The name becomes the prefix of this consumer's events, which lets several consumers share one
  // log.
  Consumer(StageController* controller, Log* log, const std::string& name, bool deferred)
      : Stage(controller), log_(log), name_(name), deferred_(deferred) {}
  void setInputBufferManager(BufferManager* manager, int32_t) override { manager_ = manager; }
  bool hasDeferredCommit() override { return deferred_; }
  bool execute() override {
    // Logged before the first buffer is asked for, so the event shows that execute was entered at
    // all.
    log_->add(name_ + " started");
    for (;;) {
      DataBuffer* buffer = manager_->getFilledBuffer();
      // A missing buffer means failure: neither "wrote" nor "commit" is logged.
      if (buffer == nullptr) return false;
      // The mark is read while the buffer is still held; once it is back among the free ones the
      // producer may fill it anew.
      const bool last = buffer->isLastBuffer();
      manager_->putFreeBuffer(buffer);
      if (last) break;
    }
    log_->add(name_ + " wrote");
    if (deferred_) {
      // The event has to be posted before the wait. It tells the controller that this target has
      // finished writing, and a target that waited first would hold back the very release it is
      // waiting for.
      getController()->postEvent(StageController::EVENT_CONSUMING_STAGE_FINISHED);
      getController()->waitForCommitRelease();
    }
    log_->add(name_ + " commit");
    return true;
  }
  void abort() override { log_->add(name_ + " abort"); }
  void reportResults() override { log_->add(name_ + " results"); }

 private:
  Log* log_;
  std::string name_;
  bool deferred_;
  // Set by link; execute uses it unchecked, so a consumer has to be linked before it runs.
  BufferManager* manager_ = nullptr;
};

// Joins a port of the producer to the consumer with a buffer manager over two buffers. Both stages
// get the same manager, one for output and one for input, and the controller is told which
// consumer belongs to it, so that the first filled buffer can start that consumer.
BufferManager* link(StageController& controller, Producer* producer, int32_t port,
                    Consumer* consumer) {
  std::vector<DataBuffer*> buffers;
  for (int i = 0; i < 2; ++i) buffers.push_back(new StageBuffer(8, 0, StageBuffer::WRITE_BUFFER));
  auto* manager = new BufferManager(buffers, &controller);
  consumer->setInputBufferManager(manager, 0);
  controller.mapBufferManagerToDataConsumingStage(manager, consumer);
  producer->setOutputBufferManager(manager, port);
  controller.addBufferManager(manager);
  return manager;
}

// Starts the graph and waits in slices of 50, up to 100000 times, which bounds the wait at 5000000
// of the timeout's units. True says only that the graph ended, also by an abort; the tests read
// the outcome from getStatus.
bool runToTheEnd(StageController& controller) {
  controller.runApplication();
  for (int i = 0; i < 100000; ++i) {
    if (controller.waitForCompletion(50)) return true;
  }
  return false;
}

// A deferred-commit target whose first buffer comes only after another target has finished
// writing (and a target without a deferred commit has committed) is counted all the same:
// no target commits before both deferred ones have written.
TEST(StageController, DeferredCommitsWaitForEveryDeferredTargetOfTheGraph) {
  KeepingWriter writer;
  Log log;
  StageController controller(nullptr, &writer);
  auto* producer = new Producer(&controller, &log);
  auto* first = new Consumer(&controller, &log, "first", true);
  auto* plain = new Consumer(&controller, &log, "plain", false);
  auto* second = new Consumer(&controller, &log, "second", true);
  // Only the producer is marked to start at once. The three consumers are left to start on their
  // first buffer.
  controller.addStage(producer, true);
  controller.addStage(first, false);
  controller.addStage(plain, false);
  controller.addStage(second, false);
  link(controller, producer, 0, first);
  link(controller, producer, 1, plain);
  link(controller, producer, 2, second);
  // Holds back the buffer of the second deferred target until the plain one has committed. The
  // entry exists only once port 2 is linked, so this has to follow the link calls.
  producer->outputs[2].after = "plain commit";
  ASSERT_TRUE(runToTheEnd(controller));
  EXPECT_EQ(controller.getStatus(), 0);
  EXPECT_LT(log.indexOf("plain commit"), log.indexOf("second started"))
      << "a target without a deferred commit commits after its last buffer";
  // At the time "first" has written, "second" may not even have started. A controller that counted
  // only the running targets would release "first" then, and this check would fail.
  EXPECT_LT(log.indexOf("second wrote"), log.indexOf("first commit"));
  EXPECT_LT(log.indexOf("second wrote"), log.indexOf("second commit"));
  EXPECT_TRUE(writer.messages().empty());
}

// The producer fails before its consumer ever gets a buffer: the consumer is still aborted and
// reports its results, but never runs; the graph ends with status 3.
TEST(StageController, AnAbortReachesStagesThatNeverStarted) {
  KeepingWriter writer;
  Log log;
  HalvornEngineExecutionEnvironmentAdapter environment;
  StageController controller(&environment, &writer);
  // The last argument makes execute return false at once, before any output is filled.
  auto* producer = new Producer(&controller, &log, true);
  auto* consumer = new Consumer(&controller, &log, "consumer", false);
  controller.addStage(producer, true);
  controller.addStage(consumer, false);
  link(controller, producer, 0, consumer);
  ASSERT_TRUE(runToTheEnd(controller));
  EXPECT_EQ(controller.getStatus(), StageController::STATUS_ABORTED);
  // Comparing the whole list also proves what did not happen: there is no "consumer started". The
  // aborts of both stages come before the results of either, each time in the order the stages
  // were added.
  EXPECT_EQ(log.events(), (std::vector<std::string>{"producer abort", "consumer abort",
                                                     "producer results", "consumer results"}));
}

// The events are posted by hand and runApplication is never called, so the outcome depends only on
// the order in which the controller takes them. The abort is posted last and still decides the
// status.
TEST(StageController, AnAbortIsHandledBeforeTheEventsQueuedEarlier) {
  KeepingWriter writer;
  Log log;
  StageController controller(nullptr, &writer);
  controller.addStage(new Consumer(&controller, &log, "c", false), false);
  // With nothing posted yet the wait has to run out and return false. The short timeout keeps this
  // step quick.
  EXPECT_FALSE(controller.waitForCompletion(10)) << "nothing happened within the timeout";
  controller.postEvent(StageController::EVENT_CONSUMING_STAGE_FINISHED);
  controller.postEvent(StageController::EVENT_START_NEXT_STAGES);
  controller.postEvent(StageController::EVENT_ABORT);
  EXPECT_TRUE(controller.waitForCompletion(1000));
  EXPECT_EQ(controller.getStatus(), StageController::STATUS_ABORTED);
}

// No stage is added, so the condition on the stages to start cannot hold. The failure arrives as a
// false result and a message to the notifier, whose first argument is the text of the condition
// and whose third is the location, with the quotes as part of the text.
TEST(HalvornEngineStageController, AGraphWithNoStageToStartAtOnceDoesNotRun) {
  KeepingWriter writer;
  KeepingNotifier notifier;
  HalvornEngineExecutionEnvironmentAdapter environment;
  HalvornEngineStageController controller(&environment, &writer);
  EXPECT_FALSE(controller.runApplication(&notifier));
  // An assertion rather than an expectation, because the next lines index the first notification.
  ASSERT_EQ(notifier.numbers, std::vector<int>{1326});
  EXPECT_EQ(notifier.arguments[0][0], "m_stagesToStart.size() > 0");
  EXPECT_EQ(notifier.arguments[0][2], "\"runApplication::A1\"");
}

// Both ids are made by the test itself, so the controller has neither in its maps. Just one
// message is expected, about the producer: the call gives up at its first failed lookup.
TEST(HalvornEngineStageController, LinksOnlyTheStagesItIssued) {
  KeepingWriter writer;
  HalvornEngineExecutionEnvironmentAdapter environment;
  HalvornEngineStageController controller(&environment, &writer);
  HalvornEngineDataProducingStageId foreignProducer;
  HalvornEngineDataConsumingStageId foreignConsumer;
  EXPECT_FALSE(controller.LinkStagesUsingBufferManager(&foreignProducer, 0, &foreignConsumer, 0,
                                                       nullptr));
  const auto messages = writer.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].getMessageId(), 1326);
  EXPECT_EQ(messages[0].getArguments()[0],
            "dataProducingStageIterator != m_stageIdToDataProducingStageMap.end()");
  EXPECT_EQ(messages[0].getArguments()[2], "\"LinkStagesUsingBufferManager::A1\"");
}

// An activity of the tests whose work throws what it is told to.
class Failing : public HalvornActivity {
 public:
  // The kind picks the outcome of the work: 1 throws a status exception, 2 a standard one, and
  // another value lets it succeed.
  Failing(AbortRequestHandler* handler, MessageWriterInterface* writer, int kind)
      : HalvornActivity(handler), writer_(writer), kind_(kind) {}

 protected:
  void execute() override {
    if (kind_ == 1) throw ExceptionWithStatus(StatusMessage(9001, "cause", 2));
    if (kind_ == 2) throw std::runtime_error("other");
  }
  MessageWriterInterface* getActivityMessageWriter() override { return writer_; }

 private:
  MessageWriterInterface* writer_;
  int kind_;
};

TEST(HalvornActivity, AFailureIsReportedAndAbortsTheGraph) {
  // The two kinds are told apart by the location argument and by the cause. A status exception
  // leaves its own message 9001 attached to the report, while a standard exception has no message
  // to attach.
  const struct {
    int kind;
    const char* location;
    size_t associated;
  } cases[] = {{1, "59", 1}, {2, "67", 0}};
  for (const auto& c : cases) {
    KeepingWriter writer;
    Log log;
    HalvornEngineExecutionEnvironmentAdapter environment;
    HalvornEngineStageController controller(&environment, &writer);
    controller.addStage(new Consumer(&controller, &log, "c", false), false);
    // Events queued before the failure come after its abort.
    controller.postEvent(StageController::EVENT_CONSUMING_STAGE_FINISHED);
    Failing activity(&controller, &writer, c.kind);
    // The exception must not leave run: it is turned into one written message and an abort request
    // to the controller.
    EXPECT_NO_THROW(activity.run());
    const auto messages = writer.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].getMessageId(), 1326);
    EXPECT_EQ(messages[0].getArguments(),
              (std::vector<std::string>{"Unknown exception",
                                        "HalvornEngine/implementation/Common/HalvornActivity",
                                        c.location}));
    // Checked with an assertion so that the first associated message is read only when there is
    // one.
    ASSERT_EQ(messages[0].getAssociatedMessages().size(), c.associated);
    if (c.associated == 1) {
      EXPECT_EQ(messages[0].getAssociatedMessages()[0]->getMessageId(), 9001);
    }
    // The result and the flag are read together: the flag says that the graph has ended, the
    // result that it did not end well.
    bool completed = false;
    EXPECT_FALSE(controller.waitForCompletion(1000, &completed)) << "ended by an abort";
    EXPECT_TRUE(completed);
  }
  // Work that succeeds writes nothing. The null handler will do here because no abort is
  // requested.
  KeepingWriter writer;
  Failing fine(nullptr, &writer, 0);
  fine.run();
  EXPECT_TRUE(writer.messages().empty());
}

}  // namespace TALVANE_UNITY_ID
