// Values at fixed places of a record: positional values cut by the record's end, bit values
// counted in bits, offset-table values, ranges of two adjacent values, the copy into a room, and
// the growing extraction that stops when its buffer cannot grow.
#include "common/FieldHandling/FieldValue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

// Builds values that sit at fixed places of a record, extracts them from small hand-made records,
// and compares the answer, the offset from the record's start and the length. Answer 0 means found
// and 2 means missing. The positional, bit and offset-table tests share one extraction helper that
// offers no work area, while the growing extraction is driven by a test value that keeps asking
// for room. The death tests match the number and name in the message an internal error prints, so
// changing either one breaks them.
std::unique_ptr<ValueFormat> charFormat(uint32_t length, bool fixed) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  if (fixed) {
    creator->designateFixedChar(length, kEncodingDefaultAscii);
  } else {
    creator->designateVariableChar(length, kEncodingDefaultAscii);
  }
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

struct Extracted {
  int answer;
  uint32_t offset;  // from the record's start
  uint32_t length;
  ValueExtractionInformation information;
};

// The work area is empty, so this suits values that point into the record rather than build their
// bytes elsewhere. The offset is a plain pointer difference, which means something only if the
// value leaves its data pointer within the record or at its end, even when it answers 2.
Extracted extract(const Value& value, const unsigned char* record, uint32_t length) {
  ValueSlice work{nullptr, 0};
  ValueSlice out{};
  Extracted e{};
  e.answer = value.extractValue(record, length, nullptr, work, out, e.information);
  e.offset = static_cast<uint32_t>(out.data - record);
  e.length = out.length;
  return e;
}

TEST(PositionalValue, IsCutByTheRecordsEnd) {
  const auto fixed5 = charFormat(5, true);
  const auto variable = charFormat(100, false);
  std::unique_ptr<Value> at10(newPositionalFieldValue(fixed5.get(), 10));
  std::unique_ptr<Value> at4(newPositionalFieldValue(variable.get(), 4));
  const std::vector<unsigned char> record(20, 'x');
  struct Case {
    const Value* value;
    uint32_t recordLength;
    int answer;
    uint32_t offset;
    uint32_t length;
  };
  // A format of 5 at offset 10 would end at 15: a record of 12 leaves 12 - 10 = 2 bytes, and a
  // record of 10 leaves none, which counts as missing. With 3 bytes the start itself is pulled
  // back to the record's end, offset 3. The variable value at 4 takes the rest, 20 - 4 = 16,
  // although its format allows 100.
  const Case cases[] = {
      {at10.get(), 20, 0, 10, 5}, {at10.get(), 12, 0, 10, 2}, {at10.get(), 10, 2, 10, 0},
      {at10.get(), 3, 2, 3, 0},   {at4.get(), 20, 0, 4, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recordLength);
    const Extracted e = extract(*c.value, record.data(), c.recordLength);
    EXPECT_EQ(e.answer, c.answer);
    EXPECT_EQ(e.offset, c.offset);
    EXPECT_EQ(e.length, c.length);
    EXPECT_EQ(e.information.rawStart, record.data() + c.offset);
    EXPECT_EQ(e.information.rawLength, c.length);
  }
  uint32_t byteOffset = 0;
  // Starts at -1 so that the expected 0 can only come from the call.
  int32_t bitOffset = -1;
  EXPECT_TRUE(at10->getFixedPosition(byteOffset, bitOffset));
  EXPECT_EQ(byteOffset, 10u);
  EXPECT_EQ(bitOffset, 0);
}

TEST(BitValue, CountsBitsAndIsCutByTheRecord) {
  std::unique_ptr<Value> bits(newBitFieldValue(2, 3, 4));
  const unsigned char record[3] = {0, 0, 0xff};
  const Extracted whole = extract(*bits, record, 3);
  EXPECT_EQ(whole.answer, 0);
  EXPECT_EQ(whole.offset, 2u);
  EXPECT_EQ(whole.length, 4u);
  // The reported bit position counts from 1, so bit 3 within the byte is told as 4.
  EXPECT_EQ(whole.information.bitPosition, 4);
  EXPECT_EQ(extract(*bits, record, 2).answer, 2);
  // 12 bits from bit 6 need 3 bytes: with 2 left the value is 2 x 8 - 6 bits.
  std::unique_ptr<Value> wide(newBitFieldValue(0, 6, 12));
  EXPECT_EQ(extract(*wide, record, 2).length, 10u);
  EXPECT_EQ(getValueType(*bits->getValueFormat()), 4);
  // The record does hold these bits, yet this value answers 2 and tells bit position 1 instead of
  // 4.
  std::unique_ptr<Value> missing(newMissingBitFieldValue(0, 3, 4));
  const Extracted m = extract(*missing, record, 3);
  EXPECT_EQ(m.answer, 2);
  EXPECT_EQ(m.length, 0u);
  EXPECT_EQ(m.information.bitPosition, 1);
}

TEST(BitValueDeathTest, NoBitsIsAnInternalError) {
  EXPECT_DEATH(newBitFieldValue(0, 0, 0), "49 in common/FieldHandling BitFieldValue");
}

TEST(PositionalValue, RangeOfTwoAdjacentFixedValues) {
  const auto four = charFormat(4, true);
  const auto three = charFormat(3, true);
  std::unique_ptr<PositionalFieldValue> first(
      dynamic_cast<PositionalFieldValue*>(newPositionalFieldValue(four.get(), 0)));
  std::unique_ptr<PositionalFieldValue> next(
      dynamic_cast<PositionalFieldValue*>(newPositionalFieldValue(four.get(), 4)));
  std::unique_ptr<PositionalFieldValue> gap(
      dynamic_cast<PositionalFieldValue*>(newPositionalFieldValue(three.get(), 5)));
  std::unique_ptr<PositionalFieldValue> range(first->createRangeValue(*next));
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->getStartOffset(), 0u);
  EXPECT_EQ(range->getEndOffset(), 8u);
  EXPECT_EQ(range->getValueFormat()->getLength(), 8u);
  EXPECT_TRUE(range->getValueFormat()->isFixedLength());
  const std::vector<unsigned char> record(10, 'r');
  EXPECT_EQ(extract(*range, record.data(), 10).length, 8u);
  // A range needs the second value to start exactly where the first ends. Here the first ends at 4
  // and the other starts at 5; in the next check the order is reversed, 8 against 0. Both give
  // null rather than an error.
  EXPECT_EQ(first->createRangeValue(*gap), nullptr);
  EXPECT_EQ(next->createRangeValue(*first), nullptr);
}

TEST(PositionalValueDeathTest, RangeOfAVariableFormatIsAnInternalError) {
  const auto four = charFormat(4, true);
  PositionalFieldValue first(four.get(), FixedFieldLocation(0), FixedFieldLocation(4));
  const auto variable = charFormat(4, false);
  // Its place, 4 to 8, does adjoin the first value, so only the variable format can cause the
  // stop.
  PositionalFieldValue second(variable.get(), FixedFieldLocation(4), FixedFieldLocation(8));
  EXPECT_DEATH(first.createRangeValue(second), "66 in common/FieldHandling PositionalFieldValue");
}

TEST(OffsetTableValue, FindsItsValueThroughTheOffsetWords) {
  // Words at 0 and 2: the first value at 4-6, the second at 7 to the end.
  std::vector<unsigned char> record = {0, 0, 0, 0, 'a', 'b', 'c', 'd', 'e'};
  const uint16_t first = 4;
  const uint16_t second = 7;
  // The offset words are written in the machine's own byte order, and the value is expected to
  // read them in that order.
  std::memcpy(&record[0], &first, 2);
  std::memcpy(&record[2], &second, 2);
  const auto variable = charFormat(20, false);
  // The last two arguments are the places of the start word and the end word; -1 means no end
  // word, so the value runs to the record's end. That gives 7 - 4 = 3 bytes for the first value
  // and 9 - 7 = 2 for the second.
  std::unique_ptr<Value> a(newFDWFieldValue(variable.get(), 0, 2));
  std::unique_ptr<Value> last(newFDWFieldValue(variable.get(), 2, -1));
  const auto n = static_cast<uint32_t>(record.size());
  Extracted e = extract(*a, record.data(), n);
  EXPECT_EQ(e.answer, 0);
  EXPECT_EQ(e.offset, 4u);
  EXPECT_EQ(e.length, 3u);
  e = extract(*last, record.data(), n);
  EXPECT_EQ(e.answer, 0);
  EXPECT_EQ(e.offset, 7u);
  EXPECT_EQ(e.length, 2u);
  // An offset word of 0 is an absent value; a word beyond the record is never read past it.
  std::vector<unsigned char> absent = record;
  absent[0] = absent[1] = 0;
  EXPECT_EQ(extract(*a, absent.data(), n).answer, 2);
  std::vector<unsigned char> beyond = record;
  const uint16_t far = 400;
  std::memcpy(&beyond[2], &far, 2);
  EXPECT_EQ(extract(*last, beyond.data(), n).answer, 2);
  // One byte is only half of the first offset word, so the value is missing before any offset can
  // be read.
  EXPECT_EQ(extract(*a, record.data(), 1).answer, 2);
}

TEST(ValueCopy, WritesOnlyWhatFits) {
  const auto four = charFormat(4, true);
  std::unique_ptr<Value> value(newPositionalFieldValue(four.get(), 0));
  unsigned char bytes[] = "abcd";
  unsigned char target[8] = {};
  uint32_t written = 99;
  // Four bytes do not fit in three: nothing is copied, not even a part, and the count is reset
  // from 99 to 0. Room of exactly four is enough.
  EXPECT_FALSE(value->copyValueTo(target, 3, ValueSlice{bytes, 4}, written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(target[0], 0);
  EXPECT_TRUE(value->copyValueTo(target, 4, ValueSlice{bytes, 4}, written));
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(target), 4), "abcd");
}

// A value that asks for more room each time until it has 40 bytes.
class Hungry : public Value {
 public:
  Hungry() : Value(nullptr) {}
  Cloneable* clone() const override { return new Hungry(*this); }
  int extractValue(const unsigned char*, uint32_t, const ProcessedRecordInformation*,
                   ValueSlice& work, ValueSlice& value,
                   ValueExtractionInformation&) const override {
    // The request for room is made by raising work.length and answering kWorkTooSmall. If each
    // request is met exactly, the sizes run 0, 16, 32, 48, and the fourth call succeeds. The value
    // then points into the work area, so it is good only as long as that area is.
    if (work.length < 40) {
      work.length = work.length + 16;
      return kWorkTooSmall;
    }
    std::memset(work.data, 'h', 40);
    value = ValueSlice{work.data, 40};
    return kFound;
  }
};

TEST(GrowingExtraction, GrowsUntilTheValueFits) {
  Hungry value;
  WorkBuffer buffer(nullptr, 0, 1000);
  ValueSlice out{};
  ValueExtractionInformation information{};
  EXPECT_EQ(value.extractValueGrowing(nullptr, 0, nullptr, buffer, out, information), 0);
  EXPECT_EQ(out.length, 40u);
  EXPECT_GE(buffer.getSize(), 40u);
}

TEST(GrowingExtractionDeathTest, ABufferThatCannotGrowStopsInsteadOfLooping) {
  Hungry value;
  // The buffer may not grow beyond 20 bytes, so it can never reach the 40 that Hungry waits for.
  // Without the stop, the same request would be repeated for ever.
  EXPECT_DEATH(
      {
        WorkBuffer buffer(nullptr, 0, 20);
        ValueSlice out{};
        ValueExtractionInformation information{};
        value.extractValueGrowing(nullptr, 0, nullptr, buffer, out, information);
      },
      "1094 in common/FieldHandling Value");
}

}  // namespace TALVANE_UNITY_ID
