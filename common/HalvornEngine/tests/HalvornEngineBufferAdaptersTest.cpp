// The engine process's buffer adapters over a link's buffer manager, and the engine-process
// stages that make them.
#include <future>

#include "common/HalvornEngine/HalvornEngineBufferAdapters.h"
#include "common/HalvornEngine/HalvornEngineProcess.h"
#include "common/HalvornEngine/HalvornEngineStageAdapters.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/BufferManager.h"
#include "common/StageController/StageBuffer.h"
#include "common/StageController/StageController.h"

namespace TALVANE_UNITY_ID {

// Checks how filled bytes, sequence numbers and the last mark pass through a BufferManager by way
// of the output and input adapters, and that a stage adapter makes such adapters for the ports of
// a process. The controller only counts the manager's first-filled-buffer notice and starts
// nothing, so each test plays producer and consumer in its own thread. Everything a test reads
// must therefore have been put into the manager earlier in that test. The failure tests read the
// assertion's arguments from the exception's status message.
class QuietController : public StageController {
 public:
  QuietController() : StageController(nullptr, nullptr) {}
  void notifyThatBufferManagerHasRecievedFirstFilledBuffer(BufferManager*) override {
    ++notifications;
  }
  int notifications = 0;
};

std::vector<DataBuffer*> buffers(int count, int32_t size) {
  std::vector<DataBuffer*> made;
  for (int i = 0; i < count; ++i) {
    made.push_back(new StageBuffer(size, 0, StageBuffer::WRITE_BUFFER));
  }
  return made;
}

TEST(HalvornEngineOutputBufferAdapter, TheLastMarkTravelsOnAnExtraEmptyBuffer) {
  QuietController controller;
  // The pool needs at least two buffers: the 500 bytes occupy one and the end mark another, and
  // neither is given back before both are out.
  BufferManager manager(buffers(3, 1000), &controller);
  HalvornEngineOutputBufferAdapter output(&manager);
  ASSERT_EQ(output.getBufferSize(), 1000u);
  // The output adapter already holds a free buffer after construction, so writing needs no request
  // first.
  std::memset(output.getBuffer(), 'x', 500);
  EXPECT_TRUE(output.releaseData(500, true));
  EXPECT_EQ(output.getBuffer(), nullptr);
  // Two buffers were put into the manager, yet the count is 1: the notice is for the first filled
  // buffer only.
  EXPECT_EQ(controller.notifications, 1);
  struct Seen {
    int32_t filled;
    bool last;
    int32_t sequence;
  };
  std::vector<Seen> seen;
  // Exactly two buffers are fetched, the data with 500 bytes and sequence 0, then the end with 0
  // bytes and sequence 1.
  for (int i = 0; i < 2; ++i) {
    DataBuffer* buffer = manager.getFilledBuffer();
    seen.push_back({buffer->getFilledSize(), buffer->isLastBuffer(), buffer->getSequenceNumber()});
  }
  EXPECT_EQ(seen[0].filled, 500);
  EXPECT_FALSE(seen[0].last);
  EXPECT_EQ(seen[0].sequence, 0);
  EXPECT_EQ(seen[1].filled, 0);
  EXPECT_TRUE(seen[1].last);
  EXPECT_EQ(seen[1].sequence, 1);
  EXPECT_FALSE(output.releaseData(0, true)) << "no current buffer any more";
}

TEST(HalvornEngineOutputBufferAdapter, MoreThanTheBufferHoldsIsAnAssertion) {
  QuietController controller;
  BufferManager manager(buffers(2, 1000), &controller);
  HalvornEngineOutputBufferAdapter output(&manager);
  try {
    // One byte above the size of 1000, the smallest value that breaks the limit.
    output.releaseData(1001, false);
    ADD_FAILURE();
  } catch (const RuntimeExceptionWithStatus& exception) {
    const StatusMessage message = exception.getStatusMessage();
    EXPECT_EQ(message.getMessageId(), 1326);
    EXPECT_EQ(message.getArguments()[0], "filledAreaSize <= m_nBufferSize");
    EXPECT_EQ(message.getArguments()[2], "releaseData");
  }
  // The size is checked before the buffer reaches the manager, so a refused release sends nothing.
  EXPECT_EQ(controller.notifications, 0);
}

TEST(HalvornEngineOutputBufferAdapter, AReleasedManagerEndsTheOutput) {
  QuietController controller;
  BufferManager manager(buffers(1, 10), &controller);
  HalvornEngineOutputBufferAdapter output(&manager);
  manager.releaseWaiters();
  // 10 bytes fit exactly, so the false answer comes from the released manager and not from the
  // size check.
  EXPECT_FALSE(output.releaseData(10, false));
  EXPECT_EQ(output.getBuffer(), nullptr);
  EXPECT_EQ(output.getBufferSize(), 0u);
}

TEST(HalvornEngineInputBufferAdapter, GivesEachBufferBackWhenTheNextIsAskedFor) {
  QuietController controller;
  const std::vector<DataBuffer*> all = buffers(2, 10);
  BufferManager manager(all, &controller);
  HalvornEngineInputBufferAdapter input(&manager);
  // Both buffers are taken from the pool first, so any empty buffer seen later must have been
  // given back by the adapter.
  DataBuffer* first = manager.getFreeBuffer();
  DataBuffer* second = manager.getFreeBuffer();
  first->setFilledSize(3);
  second->setFilledSize(0);
  second->setLastBuffer(true);
  manager.putFilledBuffer(first);
  manager.putFilledBuffer(second);
  // The input adapter is asked for its first buffer explicitly, unlike the output adapter, which
  // has one from construction.
  ASSERT_TRUE(input.getNextBuffer());
  EXPECT_EQ(input.getFilledSize(), 3u);
  EXPECT_FALSE(input.isLastBuffer());
  EXPECT_EQ(input.getBuffer(), reinterpret_cast<const char*>(first->getBuffer()));
  EXPECT_FALSE(manager.hasEmptyBuffer());
  ASSERT_TRUE(input.getNextBuffer());
  EXPECT_TRUE(input.isLastBuffer());
  // This also takes the first buffer out of the pool again, so the last check below can only be
  // met by the second one.
  EXPECT_EQ(manager.getFreeBuffer(), first) << "given back when the second was taken";
  // A released manager answers false at once, after the current buffer went back.
  input.release();
  EXPECT_FALSE(input.getNextBuffer());
  EXPECT_TRUE(manager.hasEmptyBuffer());
}

TEST(HalvornEngineBufferAdapters, ANullManagerIsAnAssertion) {
  const struct {
    bool input;
    const char* tag;
  } cases[] = {{true, "\"HalvornEngineInputBufferAdapater::A1\""},
               {false, "\"HalvornEngineOutputBufferAdapater::A1\""}};
  for (const auto& c : cases) {
    try {
      if (c.input) {
        HalvornEngineInputBufferAdapter adapter(nullptr);
      } else {
        HalvornEngineOutputBufferAdapter adapter(nullptr);
      }
      ADD_FAILURE();
    } catch (const RuntimeExceptionWithStatus& exception) {
      EXPECT_EQ(exception.getStatusMessage().getArguments()[0], "bufferManagerPtr != 0");
      // The third argument is compared whole, and the quotation marks inside the tag belong to the
      // expected text.
      EXPECT_EQ(exception.getStatusMessage().getArguments()[2], c.tag);
    }
  }
}

// A manipulating process that records the ports it was given.
class PortRecorder : public HalvornEngineDataManipulatingProcess {
 public:
  bool run() override { return true; }
  void abort() override {}
  void setInputBufferManager(HalvornEngineInputBufferManager* manager, int32_t port) override {
    // Ports are kept in the order of the calls, which lets the test check both the numbering and
    // the count. The adapters are not deleted here.
    inputs.emplace_back(port, manager);
  }
  void setOutputBufferManager(HalvornEngineOutputBufferManager* manager, int32_t port) override {
    outputs.emplace_back(port, manager);
  }
  std::vector<std::pair<int32_t, HalvornEngineInputBufferManager*>> inputs;
  std::vector<std::pair<int32_t, HalvornEngineOutputBufferManager*>> outputs;
};

TEST(HalvornEngineDataManipulatingStageAdapter, HandsTheProcessAnAdapterPerPort) {
  QuietController controller;
  PortRecorder process;
  HalvornEngineDataManipulatingStageAdapter stage(&process, &controller);
  BufferManager in0(buffers(2, 8), &controller);
  BufferManager in1(buffers(2, 8), &controller);
  BufferManager out0(buffers(3, 8), &controller);
  // The two base types are used on purpose: getNumberOfBuffers answers 3 for the producing side
  // and 2 for the consuming side of the same stage.
  DataConsumingStage& consuming = stage;
  DataProducingStage& producing = stage;
  consuming.setInputBufferManager(&in0, 0);
  consuming.setInputBufferManager(&in1, 1);
  producing.setOutputBufferManager(&out0, 0);
  ASSERT_EQ(process.inputs.size(), 2u);
  EXPECT_EQ(process.inputs[0].first, 0);
  EXPECT_EQ(process.inputs[1].first, 1);
  ASSERT_EQ(process.outputs.size(), 1u);
  EXPECT_NE(process.outputs[0].second->getBuffer(), nullptr) << "holds a free buffer at once";
  EXPECT_EQ(producing.getNumberOfBuffers(), 3);
  EXPECT_EQ(consuming.getNumberOfBuffers(), 2);
  EXPECT_TRUE(stage.execute());
  try {
    // A null process is refused in the constructor. The asserted condition is the pointer itself,
    // so the argument is its bare name without a comparison.
    HalvornEngineDataProducingStageAdapter none(nullptr, &controller);
    ADD_FAILURE();
  } catch (const RuntimeExceptionWithStatus& exception) {
    EXPECT_EQ(exception.getStatusMessage().getArguments()[0], "halvornEngineProcessPtr");
  }
}

}  // namespace TALVANE_UNITY_ID
