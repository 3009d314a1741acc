// Record sets hand a buffer's records out in whole records only, however small the room.
#include "engine/execution/VarnholtRecordSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the set out into rooms of the given capacity until it is exhausted; every piece.
std::vector<std::string> drain(VarnholtRecordSet* set, int64_t capacity) {
  std::vector<std::string> pieces;
  std::string room(static_cast<size_t>(capacity), '\0');
  for (int guard = 0; guard < 100; ++guard) {
    int64_t copied = -1;
    const bool done = set->copyOut(room.data(), capacity, &copied);
    pieces.emplace_back(room.data(), static_cast<size_t>(copied));
    if (done) return pieces;
  }
  ADD_FAILURE() << "the set never ended";
  return pieces;
}

TEST(RecordSets, VariableRecordsAreHandedOutWholeWithinEachRoom) {
  const std::string data = "ab\ncdef\ng\nhijklm\n";
  const int64_t offsets[] = {0, 3, 8, 10, 17};
  struct Case {
    int64_t capacity;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {100, {data}},
      {8, {"ab\ncdef\n", "g\n", "hijklm\n"}},
      {7, {"ab\n", "cdef\ng\n", "hijklm\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    VarnholtVariableLenRecordSet set(data.data(), offsets, 4);
    EXPECT_EQ(drain(&set, c.capacity), c.pieces);
  }
  // A room too small for the next record (7 bytes into 6) takes nothing and the set is not
  // ended: the taker decides what then (a writer reports its buffer too small).
  VarnholtVariableLenRecordSet set(data.data(), offsets, 4);
  std::string room(6, '\0');
  for (const int64_t expected : {3, 5, 2, 0, 0}) {
    int64_t copied = -1;
    EXPECT_FALSE(set.copyOut(room.data(), 6, &copied));
    EXPECT_EQ(copied, expected);
  }
}

TEST(RecordSets, FixedRecordsFillEachRoomWithWholeRecords) {
  const std::string data = "aaaabbbbccccdddd";
  VarnholtFixedLenRecordSet set(data.data(), 16, 4);
  EXPECT_EQ(drain(&set, 11), (std::vector<std::string>{"aaaabbbb", "ccccdddd"}));
  VarnholtFixedLenRecordSet whole(data.data(), 16, 4);
  EXPECT_EQ(drain(&whole, 16), (std::vector<std::string>{data}));
}

}  // namespace
