// The one-slot pipe between a producer and a consumer thread: hand-overs in order, the
// producer held until the release, closes seen by the other side, misuse and time-outs.
#include "engine/execution/PipedItem.h"
#include "engine/execution/VarnholtRecordSet.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace TALVANE_UNITY_ID {

struct Item {
  int value;
};

TEST(PipedItem, ItemsPassInOrderAndTheProducerWaitsForEachRelease) {
  PipedItemImplementation<Item> pipe;
  PipedItemInputInterface<Item>* in = pipe.getInputInterface();
  PipedItemOutputInterface<Item>* out = pipe.getOutputInterface();
  std::vector<int> seen;
  std::thread consumer([&] {
    for (;;) {
      Item* item = nullptr;
      const int got = in->getItem(0, &item);
      if (got != 0) {
        EXPECT_EQ(got, 1);  // the producer's close with 0
        EXPECT_EQ(item, nullptr);
        break;
      }
      seen.push_back(item->value);
      item->value = -1;  // the producer sees this only after its put returned
      EXPECT_EQ(in->releaseItem(), 0);
    }
  });
  Item item{0};
  for (int i = 0; i < 1000; ++i) {
    item.value = i;
    ASSERT_EQ(out->putItem(0, &item), 0);
    EXPECT_EQ(item.value, -1) << "the put returned before the release";
  }
  EXPECT_EQ(out->close(0), 0);
  consumer.join();
  ASSERT_EQ(seen.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(seen[i], i);
}

TEST(PipedItem, MisuseAndClosesAnswerTheirCodes) {
  PipedItemImplementation<Item> pipe;
  PipedItemInputInterface<Item>* in = pipe.getInputInterface();
  PipedItemOutputInterface<Item>* out = pipe.getOutputInterface();
  Item item{7};
  // Nothing put yet: a get with a time-out expires, a put whose consumer never releases too.
  Item* got = nullptr;
  EXPECT_EQ(in->getItem(20, &got), 3);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(in->releaseItem(), 2);  // nothing held after a get was tried
  EXPECT_EQ(out->putItem(20, &item), 3);
  // The item stays in the slot: the consumer takes it, and a second get without release is 2.
  EXPECT_EQ(in->getItem(0, &got), 0);
  ASSERT_EQ(got, &item);
  EXPECT_EQ(in->getItem(0, &got), 2);
  // The consumer closes with its code: the producer's next put answers it at once.
  EXPECT_EQ(in->close(5), 0);
  EXPECT_EQ(out->putItem(0, &item), 5);
  // A producer that closed while the consumer holds an item: release and get answer its code.
  PipedItemImplementation<Item> second;
  EXPECT_EQ(second.getInputInterface()->releaseItem(), 0) << "nothing taken yet, producer open";
  std::thread producer([&] { EXPECT_EQ(second.getOutputInterface()->putItem(0, &item), 9); });
  Item* held = nullptr;
  EXPECT_EQ(second.getInputInterface()->getItem(0, &held), 0);
  EXPECT_EQ(second.getOutputInterface()->close(9), 0);
  EXPECT_EQ(second.getInputInterface()->getItem(0, &held), 2);  // still held
  EXPECT_EQ(second.getInputInterface()->releaseItem(), 9);
  second.getInputInterface()->close(9);  // lets the waiting put go with the consumer's code
  producer.join();
}

// Record sets through the plain entry points: the consumer copies each set out whole while the
// producer waits, then sees the producer's close code and no set.
TEST(PipedItem, RecordSetsPassThroughThePlainEntryPoints) {
  PipedRecordSets* pipe = piped_item_create();
  PipedItemInputInterface<VarnholtRecordSet>* in = piped_item_get_input(pipe);
  PipedItemOutputInterface<VarnholtRecordSet>* out = piped_item_get_output(pipe);
  std::string received;
  std::thread consumer([&] {
    for (;;) {
      VarnholtRecordSet* set = nullptr;
      const int got = piped_item_get(in, 0, &set);
      if (got != 0) {
        EXPECT_EQ(got, 7);
        EXPECT_EQ(set, nullptr);
        break;
      }
      char room[8];
      int64_t copied = 0;
      bool done = false;
      while (!done) {
        done = set->copyOut(room, sizeof room, &copied);
        received.append(room, static_cast<size_t>(copied));
      }
      EXPECT_EQ(piped_item_release(in), 0);
    }
    EXPECT_EQ(piped_item_close_input(in, 0), 0);
  });
  std::string sent;
  for (int i = 0; i < 50; ++i) {
    // Records of 3 bytes, copied out 6 bytes at a time.
    std::string data;
    for (int r = 0; r <= i % 5; ++r) data += std::to_string(100 + i);
    VarnholtFixedLenRecordSet set(data.data(), static_cast<int64_t>(data.size()), 3);
    ASSERT_EQ(piped_item_put(out, 0, &set), 0);
    sent += data;
  }
  EXPECT_EQ(piped_item_close_output(out, 7), 0);
  consumer.join();
  EXPECT_EQ(received, sent);
  // The consumer has closed: a later put answers its close code (0 was stored as 1).
  VarnholtFixedLenRecordSet late("abc", 3, 3);
  EXPECT_EQ(piped_item_put(out, 0, &late), 1);
  piped_item_destroy(pipe);
}

}  // namespace TALVANE_UNITY_ID
