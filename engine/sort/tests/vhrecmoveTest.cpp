// Merge inputs ordered by the highest record of their blocks, per-record routines over a batch,
// and records collected into a record address table for the caller.
#include "engine/sort/vhrecmove.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/sort/tests/KeyTestRecords.h"
#include "engine/sort/vhkeycmp.h"

namespace {

std::vector<int32_t> numbers(const MergeInputHead* head) {
  std::vector<int32_t> out;
  for (; head != nullptr; head = head->next) out.push_back(head->input);
  return out;
}

TEST(MergeInputOrder, InputsStandInAscendingOrderOfTheirHighestRecord) {
  KeyTestKey key({keyPart(kKeyBytes, 0, 3)});
  const std::string highs[] = {"mmm", "", "ccc", "zzz", "", "ccc", "aaa"};
  std::vector<MergeInputHead> inputs;
  for (int32_t i = 0; i < 7; ++i) {
    inputs.push_back(MergeInputHead{
        highs[i].empty() ? nullptr : reinterpret_cast<const unsigned char*>(highs[i].data()), i,
        nullptr});
  }
  OrderedMergeInputs lists;
  vh_order_inputs_by_high_key(inputs.data(), 7, &key.context, &lists);
  // An input goes after every input whose highest record is lower: of two equal ones the later
  // stands first.
  EXPECT_EQ(numbers(lists.ordered), (std::vector<int32_t>{6, 5, 2, 0, 3}));
  EXPECT_EQ(lists.orderedCount, 5);
  EXPECT_EQ(numbers(lists.unordered), (std::vector<int32_t>{1, 4}));
  EXPECT_EQ(lists.unorderedCount, 2);
}

struct Seen {
  std::vector<std::string> fields;
  std::vector<int32_t> words;
  std::vector<std::string> derived;
};

void fieldRoutine(void* context, unsigned char* data, int32_t length, int32_t word) {
  auto* seen = static_cast<Seen*>(context);
  seen->fields.emplace_back(reinterpret_cast<char*>(data), static_cast<size_t>(length));
  seen->words.push_back(word);
}

void derivedRoutine(unsigned char* at, int32_t length, void* parameter) {
  static_cast<Seen*>(parameter)->derived.emplace_back(reinterpret_cast<char*>(at),
                                                      static_cast<size_t>(length));
}

TEST(BatchRoutines, FieldRoutinesSeeEachRecordAndDerivedRoutinesFollowTheirSwitches) {
  // Records: a 2-byte word, a 2-byte length, the data; the data's first byte is the switch.
  std::vector<std::string> stored = {std::string("\0\x05\0\x03\x01" "ab", 7),
                                     std::string("\0\x06\0\x02\0x", 6),
                                     std::string("\0\x07\0\x04\x01xyz", 8)};
  std::vector<unsigned char*> entries;
  for (auto& s : stored) entries.push_back(reinterpret_cast<unsigned char*>(s.data()));
  Seen seen;
  DerivedValueRoutine routines[2] = {{derivedRoutine, 4, 0, 5, 1, &seen},   // own switch
                                     {derivedRoutine, 4, 1, 4, 2, &seen}};  // previous record's
  DerivedValueChain chain{routines, 2};
  BatchProcedureSet set{1, 2, 0, 4, fieldRoutine, &seen, &chain, 1, -1};
  vh_batch_record_routines(&set, entries.data(), 3);
  EXPECT_EQ(seen.fields, (std::vector<std::string>{std::string("\x01" "ab"), std::string("\0x", 2),
                                                   std::string("\x01xyz")}));
  EXPECT_EQ(seen.words, (std::vector<int32_t>{5, 6, 7}));
  // Record 1 by its own switch; record 2 by record 1's; record 3 by its own (record 2's is 0).
  EXPECT_EQ(seen.derived,
            (std::vector<std::string>{"a", std::string("\0x", 2), "x"}));
}

class RatCollection : public InvocationTest {};

TEST_F(RatCollection, RecordsAreAddedUntilTheTableIsFull) {
  std::vector<char*> table(2);
  ReturnedRecordSet set{};
  RatCollector collector{};
  collector.records = table.data();
  collector.capacity = 2;
  collector.set = &set;
  collector.layoutKind = 1;
  std::string a("\0\x02xy", 4);
  std::string b("\0\x01z", 3);
  std::string c("\0\x01w", 3);
  EXPECT_EQ(vh_record_to_rat_callback(&collector, a.data(), 2), 42);
  EXPECT_EQ(vh_record_to_rat_callback(&collector, b.data(), 1), 42);
  EXPECT_EQ(vh_record_to_rat_callback(&collector, c.data(), 1), 1);  // full: not taken
  EXPECT_EQ(collector.count, 2);
  EXPECT_EQ(collector.bytes, 3);
  EXPECT_EQ(set.count, 2);
  EXPECT_EQ(set.variable, 1);
  EXPECT_EQ(set.records[1], b.data());
  EXPECT_EQ(set.dataOffset, 2);
}

}  // namespace
