// The input procedure over set-of-values records: records taken up to the most asked for, short
// records (also those too short for their own control words) discarded with 194 or 1930 and
// counted, long ones cut and taken; and output records built through the value arrays.
#include "engine/functions/VHBuildRatUsingRecordDescriptor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/vhrecproc.h"
#include "engine/records/vhrfm1in.h"

namespace TALVANE_UNITY_ID {

class SetOfValuesRecords : public CheckMessagesTest {
 protected:
  void SetUp() override {
    CheckMessagesTest::SetUp();
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    creator->designateVariableChar(40, kEncodingDefaultAscii);
    std::unique_ptr<ValueFormat> format(creator->getValueFormat());
    descriptor_.reset(newSetOfValuesRecordDescriptor());
    sov_ = dynamic_cast<SetOfValuesRecordDescriptor*>(descriptor_.get());
    sov_->addValue(CustomValueId(1), format.get());
    recordinstance_init(&record_);
    record_.sourceName = "in.sov";
    record_.sourceNameLength = 6;
    record_.recordsReadBefore = 10;
  }
  // Records of one variable text each (4 bytes of length word and offset before it), built
  // through the output value arrays from an entry of one step, as the reformat writer builds
  // them.
  std::string records(const std::vector<std::string>& texts) {
    std::string bytes;
    ReformatStep* step = vhrfm1in_new_array(1);
    ReformatInputDescriptor entry{};
    entry.targetDescriptor = sov_;
    entry.steps = step;
    entry.stepCount = 1;
    OutputValueArrays* arrays = outputvalues_new(&entry);
    for (const std::string& text : texts) {
      unsigned char area[64];
      step->value = text.data();
      step->valueLength = static_cast<std::int32_t>(text.size());
      std::uint32_t length = 0;
      std::int32_t limit = 0;
      EXPECT_EQ(outputvalues_build(&entry, area, sizeof area, arrays, &length, &limit), 1);
      EXPECT_EQ(limit, 0);
      bytes.append(reinterpret_cast<const char*>(area), length);
    }
    outputvalues_free(arrays);
    return bytes;
  }
  // Cuts the bytes; the records' lengths come back in order.
  std::vector<std::int32_t> cut(std::string& bytes, std::int32_t most, std::int32_t minimum,
                                std::int32_t maximum, std::int32_t prefix = 0,
                                std::int64_t* consumed = nullptr) {
    std::vector<char*> table(16, nullptr);
    char** cursor = table.data();
    char* buffer = bytes.data();
    std::int32_t count = most;
    EXPECT_EQ(VHBuildRatUsingRecordDescriptor(descriptor_.get(), prefix, maximum, minimum,
                                              &counters_, &record_, nullptr,
                                              static_cast<std::int64_t>(bytes.size()), &cursor,
                                              &buffer, &count),
              42);
    EXPECT_EQ(cursor - table.data(), count);
    if (consumed != nullptr) *consumed = buffer - bytes.data();
    std::vector<std::int32_t> lengths;
    for (std::int32_t i = 0; i < count; ++i) {
      const auto* at = reinterpret_cast<const unsigned char*>(table[i]);
      lengths.push_back(((at[0] << 8) | at[1]) + 2);
    }
    return lengths;
  }

  std::unique_ptr<RecordDescriptor> descriptor_;
  SetOfValuesRecordDescriptor* sov_ = nullptr;
  RecordInstance record_{};
  InputCounters counters_{};
};

TEST_F(SetOfValuesRecords, TakesAsManyRecordsAsAskedAndStopsBeforeAPartialOne) {
  std::string bytes = records({"a", "bb", "ccc", "dddd", "eeeee"});
  EXPECT_EQ(recorddescriptor_has_iterator(descriptor_.get()), 1);
  std::int64_t consumed = 0;
  EXPECT_EQ(cut(bytes, 3, 0, 100, 0, &consumed), (std::vector<std::int32_t>{5, 6, 7}));
  EXPECT_EQ(consumed, 5 + 6 + 7);
  EXPECT_EQ(counters_.recordsRead, 3);
  // A record cut off by the buffer's end is left for the next call.
  std::string partial = records({"a", "bb"}) + records({"ccc"}).substr(0, 4);
  EXPECT_EQ(cut(partial, 8, 0, 100, 0, &consumed), (std::vector<std::int32_t>{5, 6}));
  EXPECT_EQ(consumed, 11);
  EXPECT_TRUE(messages().empty());
}

TEST_F(SetOfValuesRecords, ShortRecordsAreDiscardedAndLongOnesCut) {
  std::string bytes = records({"a", "bb", "ccc", "dddddd"});
  // Lengths 5, 6, 7 and 10: below 6 discarded, above 8 cut to 8.
  EXPECT_EQ(cut(bytes, 8, 6, 8), (std::vector<std::int32_t>{6, 7, 10}));
  EXPECT_EQ(messages(), (std::vector<int>{194, 39}));
  EXPECT_EQ(counters_.recordsRead, 4);
  EXPECT_EQ(counters_.recordsDiscarded, 1);
  const auto control = static_cast<std::int32_t>(descriptor_->getControlLength());
  EXPECT_EQ(counters_.bytesDiscarded, 5 - control);
  EXPECT_EQ(counters_.longestDelivered, 8 - control);
  // On a join side the short record is reported with the side.
  record_.joinSide = 2;
  std::string again = records({"a"});
  EXPECT_TRUE(cut(again, 8, 6, 8).empty());
  EXPECT_EQ(messages(), (std::vector<int>{1930}));
}

// A prefix longer than the record leaves no data: the record is discarded, not taken with a
// length that wrapped round.
TEST_F(SetOfValuesRecords, ARecordShorterThanItsControlWordsAndPrefixIsDiscarded) {
  std::string bytes = records({"a", "bbbbbbbb"});
  EXPECT_EQ(cut(bytes, 8, 0, 100, 6), (std::vector<std::int32_t>{12}));
  EXPECT_EQ(messages(), (std::vector<int>{194}));
  const auto control = static_cast<std::int32_t>(descriptor_->getControlLength());
  EXPECT_EQ(counters_.longestDelivered, 12 - control - 6);
}

}  // namespace TALVANE_UNITY_ID
