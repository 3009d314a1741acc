// The merge pass's buffer ring: the forecast keeps the strings in ascending order of the last
// record of their current block (a string placed again goes before the strings of an equal last
// record, and a string without more data leaves it), the first string without a read ahead is
// found in that order, and record-set nodes go from the free-set list to the strings and back,
// the used-up ones released at the end of the pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/sort/vhmrgring.h"
#include "engine/sort/vhsrtcore.h"

namespace {

class BufferRing : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    key_.kind = kKeyBytes;
    key_.length = 1;
    context_ = vh_sort_core_context(&key_, 1, 0, 1, ' ');
    vh_ring_init(&ring_, sets_, 3, nodes_, 4, context_);
  }

  // The forecast as the strings' numbers in list order.
  std::vector<int32_t> forecast() const {
    std::vector<int32_t> order;
    for (const ForecastNode* f = ring_.forecast; f != nullptr; f = f->next) order.push_back(f->input);
    return order;
  }

  // The key byte of each record; one record per letter, its address stable for the test.
  const unsigned char* record(char key) {
    keys_[key - 'a'] = key;
    return reinterpret_cast<const unsigned char*>(&keys_[key - 'a']);
  }

  KeyPart key_{};
  KeyCompareContext* context_ = nullptr;
  MergeRecordSetNode sets_[3]{};
  ForecastNode nodes_[4]{};
  MergeBufferRing ring_{};
  char keys_[26]{};
};

TEST_F(BufferRing, TheForecastFollowsTheLastRecordsOfTheStringsBlocks) {
  // Each step: a string and the key of its new block's last record ('-': no more data).
  struct Step {
    int32_t input;
    char last;
    std::vector<int32_t> expected;
  };
  const Step steps[] = {
      {0, 'm', {0}},
      {1, 'c', {1, 0}},
      {2, 'x', {1, 0, 2}},
      {3, 'm', {1, 3, 0, 2}},  // equal to string 0: placed before it
      {1, 'p', {3, 0, 1, 2}},  // refilled: moves to its new place
      {3, '-', {0, 1, 2}},     // no more data: out of the forecast
      {0, 'z', {1, 2, 0}},
      {2, '-', {1, 0}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "string " << s.input << " last " << s.last);
    vh_forecast_input(s.input, s.last == '-' ? nullptr : record(s.last), &ring_);
    EXPECT_EQ(forecast(), s.expected);
    EXPECT_EQ(ring_.forecastCount, static_cast<int32_t>(s.expected.size()));
    EXPECT_EQ(ring_.forecastCount + ring_.freeNodeCount, 4);
  }
  // The first string that has no read ahead yet, in forecast order.
  EXPECT_EQ(vh_forecast_first(&ring_, [](int32_t i) { return i == 1; }), 0);
  EXPECT_EQ(vh_forecast_first(&ring_, [](int32_t) { return true; }), -1);
}

TEST_F(BufferRing, NodesGoToTheStringsAndBackAndUsedUpOnesAreReleased) {
  MergeRecordSetNode* a = vh_ring_take_set(&ring_, 0);
  MergeRecordSetNode* b = vh_ring_take_set(&ring_, 1);
  MergeRecordSetNode* c = vh_ring_take_set(&ring_, 2);
  EXPECT_EQ(a, &sets_[0]);
  EXPECT_EQ(c, &sets_[2]);
  EXPECT_EQ(vh_ring_take_set(&ring_, 3), nullptr);
  EXPECT_EQ(ring_.freeSetCount, 0);
  EXPECT_EQ(b->input, 1);
  vh_ring_return_set(&ring_, b);
  EXPECT_EQ(ring_.freeSetCount, 1);
  EXPECT_EQ(b->input, -1);
  EXPECT_EQ(vh_ring_take_set(&ring_, 3), b);  // the node given back is the next one taken
  vh_ring_return_set(&ring_, b);
  vh_ring_return_set(&ring_, a);
  // Only the used-up nodes leave the free-set list; c is still held by its string.
  EXPECT_EQ(vh_release_record_sets(&ring_), 2);
  EXPECT_EQ(ring_.freeSetCount, 0);
  EXPECT_EQ(ring_.freeSets, nullptr);
  EXPECT_EQ(c->input, 2);
}

}  // namespace
