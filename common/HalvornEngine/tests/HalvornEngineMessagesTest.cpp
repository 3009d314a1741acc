// Status messages as engine messages, the message writers in front of a notifier, and the run
// environment the engine hands the database layer.
#include <stdexcept>
#include <thread>

#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/ExceptionSubjectId.h"
#include "common/Generic/Utilities/TimeTraceReporter.h"
#include "common/HalvornEngine/HalvornEngineInterfaces.h"
#include "common/ValueHandling/TimeStamp.h"

namespace TALVANE_UNITY_ID {

// Checks the engine message wrapper, the synchronized writer and the execution environment through
// what a caller can observe. Message trees are flattened by shape into one string, so number,
// nesting and order are compared together. Subjects, reporters and loggers are compared by
// address, which shows whether the same object or a different one comes back. For the writer, a
// notifier that notices overlapping calls is driven by four threads after one call that throws.
class Place : public ExceptionSubjectId {
 public:
  explicit Place(int line) : line(line) {}
  ExceptionSubjectId* clone() const override { return new Place(line); }
  int line;
};

// Chains of a message as the engine reads them: number, then the chained messages' chains.
std::string shape(const ExceptionMessage& message) {
  std::string text = std::to_string(message.getMessageNumber());
  if (message.getChainedMessageCount() == 0) return text;
  text += "(";
  for (int i = 0; i < message.getChainedMessageCount(); ++i) {
    if (i > 0) text += " ";
    // The recursion puts each child's own bracketed list right behind its number: 2001 holding
    // 2003 gives "2001(2003)", which then stands as one item in the list of 2000.
    text += shape(*message.getChainedMessage(i));
  }
  return text + ")";
}

TEST(HalvornEngineStatusMessage, AssociatedMessagesBecomeChainedMessagesAlsoInAClone) {
  StatusMessage status(2000, "a", "b", 5);
  auto* first = new StatusMessage(2001, 1);
  first->addAssociatedMessage(new StatusMessage(2003, 0));
  status.addAssociatedMessage(first);
  status.addAssociatedMessage(new StatusMessage(2002, 2));
  HalvornEngineStatusMessage message(status);
  EXPECT_EQ(shape(message), "2000(2001(2003) 2002)");
  std::unique_ptr<Cloneable> clone(message.clone());
  const auto& copy = dynamic_cast<const HalvornEngineStatusMessage&>(*clone);
  EXPECT_EQ(shape(copy), "2000(2001(2003) 2002)");
  EXPECT_NE(copy.getChainedMessage(0), message.getChainedMessage(0)) << "converted again";
  EXPECT_EQ(message.getArgumentCount(), 2);
  EXPECT_EQ(message.getArgument(1), "b");
  // Arguments count from 0, so with the two arguments "a" and "b" index 2 is the first one out of
  // range.
  EXPECT_THROW(message.getArgument(2), std::out_of_range);
  EXPECT_THROW(message.getChainedMessage(2), std::out_of_range);
}

TEST(HalvornEngineStatusMessage, SeveritiesAboveAnErrorAreReportedAsErrors) {
  const struct {
    int status;
    int engine;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {5, 2}};
  // The expected value is the smaller of the status severity and 2: 1 stays 1, while 3 and 5 both
  // come back as 2.
  for (const auto& c : cases) {
    EXPECT_EQ(HalvornEngineStatusMessage(StatusMessage(2000, c.status)).getSeverity(), c.engine);
  }
}

TEST(HalvornEngineStatusMessage, ASubjectOnceGivenIsKept) {
  // The message hands back the very address it was given, so the subjects are declared first and
  // outlive it.
  Place first(1);
  Place second(2);
  HalvornEngineStatusMessage message(StatusMessage(2000, 2));
  EXPECT_EQ(message.getSubjectId(), nullptr);
  message.setSubjectID(&first);
  message.setSubjectID(&second);
  EXPECT_EQ(message.getSubjectId(), &first);
  HalvornEngineStatusMessage copy(message.getStatusMessage());
  EXPECT_EQ(copy.getSubjectId(), &first) << "the subject travels with the status message";
}

TEST(HalvornEngineStatusMessage, RecordInformationAndDispositionAreTheStatusMessages) {
  StatusMessage status(2000, 1);
  status.setDisposition(1);
  HalvornEngineStatusMessage message(status);
  EXPECT_EQ(message.getDisposition(), 1);
  EXPECT_FALSE(message.hasRecordInformation());
  try {
    message.getRecordInformation();
    // Reached only when the call above did not throw; without it a missing exception would pass
    // unnoticed.
    ADD_FAILURE();
  } catch (const RuntimeExceptionWithStatus& exception) {
    EXPECT_EQ(exception.getStatusMessage().getArguments()[0], "recordInfo != NULL");
  }
  int code = 5;
  EXPECT_FALSE(message.getSystemErrorCode(code));
}

// Checks that no two notifications overlap and counts them.
class OverlapCheckingNotifier : public ExceptionNotifier {
 public:
  // Both entry points lead into the same check, so it does not matter which one the writer calls.
  void notify(BasicExceptionMessage* message) override { notifyException(message, true); }
  void notifyException(BasicExceptionMessage* message, bool) override {
    // exchange returns the earlier value: true means another call has set the flag and not yet
    // cleared it, which is an overlap.
    if (inside_.exchange(true)) overlapped = true;
    // Gives other threads a chance to run while the flag is set, so that a missing lock is more
    // likely to show.
    std::this_thread::yield();
    last = message->getMessageNumber();
    ++count;
    // Cleared before the throw below; otherwise the next call would find the flag still set and
    // report an overlap that never happened.
    inside_ = false;
    if (message->getMessageNumber() == 77) throw std::runtime_error("terminating");
  }
  std::atomic<bool> overlapped{false};
  std::atomic<int> count{0};
  int last = 0;

 private:
  std::atomic<bool> inside_{false};
};

TEST(SynchronizedMessageWriter, PassesOneMessageAtATimeAndSurvivesAThrowingNotifier) {
  OverlapCheckingNotifier notifier;
  SynchronizedMessageWriter writer(&notifier);
  // The throwing call comes first, so the threads below need a mutex that was released during
  // unwinding. It is counted before it throws.
  EXPECT_THROW(writer.writeMessage(StatusMessage(77, 2)), std::runtime_error);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) writer.writeMessage(StatusMessage(2000, 1));
    });
  }
  // The threads use the writer and the notifier by reference, so they must end before the results
  // are read and the locals go.
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(notifier.overlapped);
  // One throwing call plus 4 threads with 200 messages each makes 801.
  EXPECT_EQ(notifier.count, 801) << "the mutex was given back after the throw";
}

TEST(HalvornEngineExecutionEnvironmentAdapter, AnswersWhatItWasGiven) {
  HalvornEngineExecutionEnvironmentAdapter environment;
  EXPECT_FALSE(environment.hasCurrentDateTime());
  try {
    environment.getCurrentDateTime();
    ADD_FAILURE();
  } catch (const RuntimeExceptionWithStatus& exception) {
    EXPECT_EQ(exception.getStatusMessage().getArguments()[0], "m_timeStampPtr.get()!=NULL");
  }
  std::unique_ptr<TimeStamp> stamp(newTimeStamp(2026, 12, 14, 10, 0, 0));
  environment.setCurrentDateTime(*stamp);
  EXPECT_TRUE(environment.hasCurrentDateTime());
  EXPECT_NE(environment.getCurrentDateTime(), stamp.get()) << "a clone";
  TimeTraceReporter* reporter = environment.getTimeTraceReporter();
  ASSERT_NE(reporter, nullptr) << "made with the environment";
  // Hands the environment the reporter it already holds. A setter that deleted the old reporter
  // before storing the new one would be left with a dangling pointer.
  environment.setTimeTraceReporter(reporter);
  EXPECT_EQ(environment.getTimeTraceReporter(), reporter) << "kept, not deleted";
  // Unlike the reporter, the scheduler has no default: asking before one is set throws.
  EXPECT_THROW(environment.getIntegratedActivityScheduler(), RuntimeExceptionWithStatus);
  // The trace logger handed over is handed out.
  auto* logger = reinterpret_cast<TraceLogger*>(&environment);
  // Only the address matters here. The pointer does not lead to a real logger, so nothing may be
  // called through it.
  environment.setTraceLogger(logger);
  EXPECT_EQ(environment.getTraceLogger(), logger);
}

}  // namespace TALVANE_UNITY_ID
