// Stage buffers and the buffer managers of a stage graph's links.
#include <chrono>
#include <future>
#include <thread>

#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/BufferManager.h"
#include "common/StageController/StageBuffer.h"
#include "common/StageController/StageController.h"

namespace TALVANE_UNITY_ID {

using namespace std::chrono_literals;

// Runs one size and record length through all three types. The last byte written lies at index 999
// of the data area for a read buffer (1200 - 200 - 1), and at 1199 for the other two, where the
// room behind the area is included.
TEST(StageBuffer, TheTypeSetsTheRoomAroundTheDataArea) {
  const struct {
    int32_t type;
    int64_t allocated;
    int64_t dataOffset;
  } cases[] = {{StageBuffer::READ_BUFFER, 1200, 200},
               {StageBuffer::WRITE_BUFFER, 1200, 0},
               {StageBuffer::READ_WRITE_BUFFER, 1400, 200}};
  for (const auto& c : cases) {
    StageBuffer buffer(1000, 200, c.type);
    EXPECT_EQ(buffer.getAllocationSize(), c.allocated) << c.type;
    EXPECT_EQ(buffer.getBuffer() - buffer.getAllocation(), c.dataOffset) << c.type;
    EXPECT_EQ(buffer.getBufferSize(), 1000);
    // The whole allocation is usable memory (the sanitizers check the last byte).
    buffer.getBuffer()[c.allocated - c.dataOffset - 1] = 1;
    EXPECT_EQ(buffer.getSequenceNumber(), 0);
    EXPECT_FALSE(buffer.isLastBuffer());
    EXPECT_EQ(buffer.getText(), "");
  }
}

// Each case breaks one rule and keeps the others, so the condition and tag in the message show
// which check fired.
TEST(StageBuffer, NegativeSizesAndUnknownTypesAreAssertions) {
  const struct {
    int32_t size;
    int32_t length;
    int32_t type;
    const char* condition;
    const char* tag;
  } cases[] = {{1000, -1, 1, "maximumRecordLength >= 0", "\"StageBuffer::StageBuffer_A1\""},
               {-1, 200, 1, "minimumBufferSize >= 0", "\"StageBuffer::StageBuffer_A2\""},
               {10, 10, 3, "0", "\"StageBuffer::bufferType:A4\""}};
  for (const auto& c : cases) {
    try {
      StageBuffer buffer(c.size, c.length, c.type);
      // Reached only when the constructor accepts the bad values.
      ADD_FAILURE() << c.condition;
    } catch (const RuntimeExceptionWithStatus& exception) {
      const StatusMessage message = exception.getStatusMessage();
      EXPECT_EQ(message.getMessageId(), 1326);
      EXPECT_EQ(message.getArguments()[0], c.condition);
      EXPECT_EQ(message.getArguments()[2], c.tag);
    }
  }
}

// A controller whose notifications are counted; it runs no stage.
class CountingController : public StageController {
 public:
  // Null for both is enough here: no thread is ever started, so the base destructor has no graph
  // to abort, and no message is written.
  CountingController() : StageController(nullptr, nullptr) {}
  // Replaces the base method, which would throw 1326 because these tests map no consuming stage to
  // the manager.
  void notifyThatBufferManagerHasRecievedFirstFilledBuffer(BufferManager* manager) override {
    ++notifications;
    notified = manager;
  }
  int notifications = 0;
  BufferManager* notified = nullptr;
};

// The tests compare these buffers by address and never touch their contents, so a small size and
// no record room will do.
std::vector<DataBuffer*> buffers(int count) {
  std::vector<DataBuffer*> made;
  for (int i = 0; i < count; ++i) made.push_back(new StageBuffer(16, 0, StageBuffer::WRITE_BUFFER));
  return made;
}

TEST(BufferManager, HandsOutItsBuffersAndWaitsForOneToComeBack) {
  CountingController controller;
  const std::vector<DataBuffer*> all = buffers(3);
  BufferManager manager(all, &controller);
  DataBuffer* taken[3];
  for (auto& buffer : taken) buffer = manager.getFreeBuffer();
  EXPECT_EQ(std::vector<DataBuffer*>(taken, taken + 3), all) << "in the list's order";
  // The async policy forces a real thread. A deferred call would not run until get, and wait_for
  // would answer deferred instead of timeout.
  auto fourth = std::async(std::launch::async, [&] { return manager.getFreeBuffer(); });
  EXPECT_EQ(fourth.wait_for(100ms), std::future_status::timeout);
  // With all three buffers out, the one put back is the only one the waiting call can receive. The
  // middle one is used so that the result cannot be mistaken for a restart at the head of the
  // list.
  manager.putFreeBuffer(taken[1]);
  EXPECT_EQ(fourth.get(), taken[1]);
}

// The buffers are filled in the order 2, 0, 1, which differs from the order they were handed out,
// so the checks tell first-in first-out from list order. The count must stay at 1 after the second
// and third puts.
TEST(BufferManager, FilledBuffersComeOutInOrderAndTheFirstNotifiesOnce) {
  CountingController controller;
  BufferManager manager(buffers(3), &controller);
  DataBuffer* taken[3];
  for (auto& buffer : taken) buffer = manager.getFreeBuffer();
  manager.putFilledBuffer(taken[2]);
  EXPECT_EQ(controller.notifications, 1);
  EXPECT_EQ(controller.notified, &manager);
  manager.putFilledBuffer(taken[0]);
  manager.putFilledBuffer(taken[1]);
  EXPECT_EQ(controller.notifications, 1);
  EXPECT_EQ(manager.getFilledBuffer(), taken[2]);
  EXPECT_EQ(manager.getFilledBuffer(), taken[0]);
  EXPECT_EQ(manager.getFilledBuffer(), taken[1]);
}

// The single buffer is taken first, so there is neither a filled nor a free one and both threads
// have to wait. Release must end both waits with null.
TEST(BufferManager, ReleaseWakesTheWaitersAndLaterPutsAreSilent) {
  CountingController controller;
  BufferManager manager(buffers(1), &controller);
  DataBuffer* only = manager.getFreeBuffer();
  auto consumer = std::async(std::launch::async, [&] { return manager.getFilledBuffer(); });
  auto producer = std::async(std::launch::async, [&] { return manager.getFreeBuffer(); });
  // Shows that the consumer is really waiting before the release, so the null that follows comes
  // from being woken.
  EXPECT_EQ(consumer.wait_for(50ms), std::future_status::timeout);
  manager.releaseWaiters();
  EXPECT_EQ(consumer.get(), nullptr);
  EXPECT_EQ(producer.get(), nullptr);
  // The buffer taken before the release is put afterwards, as a producer still at work during an
  // abort would do. It is the manager's first filled buffer, which would otherwise have raised the
  // count to 1.
  manager.putFilledBuffer(only);
  EXPECT_EQ(controller.notifications, 0) << "a released manager notifies nobody";
  EXPECT_TRUE(manager.hasFilledBuffer()) << "the buffer is queued";
  EXPECT_EQ(manager.getFilledBuffer(), nullptr) << "but never handed out";
}

}  // namespace TALVANE_UNITY_ID
