// The key area's copies: a key value copied in front of the record is compared there, keeps the
// value the record was stored with when its data changes, and is padded when the record ends
// inside it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhsrtcore.h"

namespace {

class KeyAreaCopies : public InvocationTest {
 protected:
  // A variable-record run keyed by 4 bytes at offset 2, copied into the key area.
  void SetUp() override {
    InvocationTest::SetUp();
    KeyPart key{};
    key.kind = kKeyBytesToEnd;
    key.offset = 2;
    key.length = 4;
    context_ = vh_sort_core_context(&key, 1, 1, 0, '.');
    context_->lengthAdjustment = 2;
    copy_ = KeyAreaCopy{0, 2, 4, 0, 4};
    context_->keys->copies = &copy_;
    context_->keys->copyCount = 1;
    plan_ = vh_plan_key_area(context_, 1);
    ASSERT_NE(plan_, nullptr);
  }

  // A stored record: sequence number, area, 2-byte length, data; answers its data address.
  unsigned char* store(const char* data, uint64_t sequence) {
    const auto length = static_cast<int32_t>(std::strlen(data));
    records_.emplace_back(kSequenceBytes + plan_->length + 2 + length + 8, 0);
    unsigned char* at = records_.back().data();
    for (int i = 7; i >= 0; --i, sequence >>= 8) at[i] = static_cast<unsigned char>(sequence);
    vh_build_key_area(plan_, at + kSequenceBytes,
                      reinterpret_cast<const unsigned char*>(data), length);
    unsigned char* word = at + kSequenceBytes + plan_->length;
    word[0] = static_cast<unsigned char>(length >> 8);
    word[1] = static_cast<unsigned char>(length);
    std::memcpy(word + 2, data, static_cast<size_t>(length));
    return word + 2;
  }

  KeyCompareContext* context_ = nullptr;
  KeyAreaCopy copy_{};
  KeyAreaPlan* plan_ = nullptr;
  std::vector<std::vector<unsigned char>> records_;
};

TEST_F(KeyAreaCopies, ThePartComparesItsCopyInFrontOfTheRecord) {
  const KeyPart& part = context_->keys->parts[0];
  EXPECT_EQ(plan_->length, 8);
  EXPECT_EQ(part.kind, kKeyBytes);
  EXPECT_EQ(part.offset, -(8 + 2));
  // The hidden sequence part leads the area.
  EXPECT_EQ(context_->keys->parts[1].offset, -(kSequenceBytes + 8 + 2));

  unsigned char* a = store("xxABCDyy", 1);
  unsigned char* b = store("zzABCEzz", 2);
  EXPECT_LT(vh_compare_records_by_keys(a, b, context_), 0);
  // Rewriting a record's data (as a summary writes its totals) leaves its key as it was read.
  std::memcpy(a + 2, "ZZZZ", 4);
  EXPECT_LT(vh_compare_records_by_keys(a, b, context_), 0);
  vh_locate_key_area(plan_, a - 2 - plan_->length, a, 8);
  EXPECT_LT(vh_compare_records_by_keys(a, b, context_), 0);
}

TEST_F(KeyAreaCopies, ARecordEndingInsideTheKeyIsPaddedWithThePadByte) {
  unsigned char* shortRecord = store("xxAB", 1);
  unsigned char* padded = store("xxAB..", 2);
  unsigned char* longer = store("xxAB.0", 3);
  EXPECT_EQ(std::memcmp(shortRecord - 2 - plan_->length, "AB..", 4), 0);
  EXPECT_EQ(vh_compare_records_by_keys(shortRecord, padded, context_), 0);
  EXPECT_LT(vh_compare_records_by_keys(shortRecord, longer, context_), 0);
  unsigned char* empty = store("x", 4);
  EXPECT_EQ(std::memcmp(empty - 2 - plan_->length, "....", 4), 0);
}

// Bytes a summary carries with its records: a run whose keys need no area gets one for them
// alone, its key parts where they were and the sequence in front of the area; each record is
// stored carrying nothing, whatever its memory held, and keeps what was carried in it when its
// data is rebuilt.
TEST_F(InvocationTest, CarriedBytesGetAnAreaOfTheirOwnClearedAsEachRecordIsStored) {
  KeyPart key{};
  key.kind = kKeyBytes;
  key.offset = 0;
  key.length = 2;
  for (const int variable : {0, 1}) {
    SCOPED_TRACE(variable);
    KeyCompareContext* context = vh_sort_core_context(&key, 1, variable, 6, ' ');
    if (variable != 0) context->lengthAdjustment = 2;
    ASSERT_EQ(vh_plan_key_area(context, variable), nullptr);
    const KeyAreaPlan* plan = vh_plan_key_area(context, variable, 0, 21);
    ASSERT_NE(plan, nullptr);
    const int32_t word = variable != 0 ? 2 : 0;
    EXPECT_EQ(plan->length, 24);
    EXPECT_EQ(plan->carriedLength, 21);
    EXPECT_EQ(plan->carriedOffset, plan->carriedWithin - plan->length - word);
    EXPECT_EQ(context->keys->parts[0].offset, 0);
    EXPECT_EQ(context->keys->parts[1].offset, -(kSequenceBytes + plan->length + word));
    std::vector<unsigned char> stored(kSequenceBytes + plan->length + word + 6, 0xEE);
    unsigned char* data = stored.data() + kSequenceBytes + plan->length + word;
    std::memcpy(data, "abcdef", 6);
    vh_build_key_area(plan, stored.data() + kSequenceBytes, data, 6);
    EXPECT_EQ(data[plan->carriedOffset], 0);
    data[plan->carriedOffset] = 1;
    data[plan->carriedOffset + 1] = 0x5A;
    vh_locate_key_area(plan, stored.data() + kSequenceBytes, data, 6);
    EXPECT_EQ(data[plan->carriedOffset], 1);
    EXPECT_EQ(data[plan->carriedOffset + 1], 0x5A);
  }
}

}  // namespace
