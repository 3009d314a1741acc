// Composite values assembled in the work buffer (missing parts add nothing, a shortage asks for
// twice the buffer, at least 1,024 bytes), constants, indexed values by record type, and the
// identifiers of numbered fields.
#include "common/FieldHandling/CompositeFieldValue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

// Extracts composite, constant and indexed values from short in-memory records and compares the
// answer code, the bytes and, for composites, the part positions reported through the extraction
// context. The two helpers make a variable character format and turn a slice into a string. Where
// a value is expected to need no buffer, the work slice is null with length 0.
std::unique_ptr<ValueFormat> variableChar(uint32_t length) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(length, kEncodingDefaultAscii);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

std::string text(const ValueSlice& slice) {
  return std::string(reinterpret_cast<const char*>(slice.data), slice.length);
}

TEST(Composite, MissingPartsAddNothing) {
  const auto format = variableChar(100);
  CompositeFieldValue composite(format.get());
  std::unique_ptr<Value> first(newPositionalFieldValue(format.get(), 0));
  std::unique_ptr<Value> missing(newMissingPositionalFieldValue(format.get(), 2));
  const unsigned char constant[] = {'Z', 'Z'};
  ConstantValue third(format.get(), constant, 2);
  composite.addValue(*first);
  composite.addValue(*missing);
  composite.addValue(third);
  EXPECT_FALSE(composite.isConstant());
  const unsigned char record[] = "abc";
  std::vector<unsigned char> buffer(16);
  ValueSlice work{buffer.data(), 16};
  ValueSlice out{};
  std::vector<uint32_t> positions;
  ValueExtractionInformation information{};
  // The context is an untyped pointer, so it must really point to the kind of vector that the
  // composite fills with positions.
  information.context = &positions;
  ASSERT_EQ(composite.extractValue(record, 3, nullptr, work, out, information), 0);
  EXPECT_EQ(text(out), "abcZZ");
  // Positions count from 1: abc starts at 1, the missing part at 4 with no bytes, so the constant
  // starts at 4 as well.
  EXPECT_EQ(positions, (std::vector<uint32_t>{1, 4, 4}));
}

TEST(Composite, AShortageAsksForTwiceTheBufferAtLeast1024) {
  // The limit of 3,000 lies above the record's 1,000 bytes, so each part yields the whole record.
  const auto format = variableChar(3000);
  CompositeFieldValue composite(format.get());
  std::unique_ptr<Value> part(newPositionalFieldValue(format.get(), 0));
  composite.addValue(*part);
  composite.addValue(*part);
  const std::vector<unsigned char> record(1000, 'r');  // two parts of 1,000 bytes
  struct Case {
    uint32_t room;
    int answer;
    uint32_t asked;
  };
  // The value needs 2,000 bytes. Room 10 doubled is only 20, so the minimum of 1,024 is asked; 600
  // asks for 1,200, which would still be too little and lead to another round; 1,999 asks for
  // 3,998; 2,000 fits and the length stays as it was.
  const Case cases[] = {{10, 1, 1024}, {600, 1, 1200}, {1999, 1, 3998}, {2000, 0, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    std::vector<unsigned char> buffer(c.room);
    ValueSlice work{buffer.data(), c.room};
    ValueSlice out{};
    // The leftover 7 shows that extraction clears the list: after a shortage it must be empty.
    std::vector<uint32_t> positions = {7};
    ValueExtractionInformation information{};
    information.context = &positions;
    EXPECT_EQ(composite.extractValue(record.data(), 1000, nullptr, work, out, information),
              c.answer);
    EXPECT_EQ(work.length, c.asked);
    if (c.answer == 1) {
      EXPECT_TRUE(positions.empty());
      EXPECT_EQ(out.length, 0u);
    } else {
      EXPECT_EQ(out.length, 2000u);
    }
  }
  // Starting without room, the growing extraction asks for 1,024 and then 2,048 bytes, where the
  // 2,000 fit.
  WorkBuffer grown(nullptr, 0, 1u << 20);
  ValueSlice out{};
  // The context stays null here: a composite also works without a list of positions.
  ValueExtractionInformation information{};
  EXPECT_EQ(composite.extractValueGrowing(record.data(), 1000, nullptr, grown, out, information),
            0);
  EXPECT_EQ(out.length, 2000u);
}

TEST(Composite, WithoutPartsEmptyAndConstant) {
  const auto format = variableChar(10);
  CompositeFieldValue composite(format.get());
  ValueSlice work{nullptr, 0};
  ValueSlice out{};
  ValueExtractionInformation information{};
  // With nothing to copy, even a null work slice is enough, and the answer is found rather than
  // missing.
  EXPECT_EQ(composite.extractValue(nullptr, 0, nullptr, work, out, information), 0);
  EXPECT_EQ(out.length, 0u);
  EXPECT_TRUE(composite.isConstant());
}

TEST(Constant, YieldsItsBytesForAnyRecordButAnEmptyOne) {
  const auto format = variableChar(10);
  const unsigned char bytes[] = {'a', 'b', 'c'};
  ConstantValue constant(format.get(), bytes, 3);
  const unsigned char record[] = "x";
  ValueSlice work{nullptr, 0};
  ValueSlice out{};
  ValueExtractionInformation information{};
  EXPECT_EQ(constant.extractValue(record, 1, nullptr, work, out, information), 0);
  EXPECT_EQ(text(out), "abc");
  // The pointer is unchanged, so the length alone makes the record empty; the answer is still
  // found, with an empty value.
  EXPECT_EQ(constant.extractValue(record, 0, nullptr, work, out, information), 0);
  EXPECT_EQ(out.length, 0u);
  EXPECT_TRUE(constant.isConstant());
}

TEST(Indexed, TheRecordsTypePicksTheValue) {
  const auto format = variableChar(10);
  IndexedValue indexed(3);
  std::unique_ptr<Value> zero(newPositionalFieldValue(format.get(), 0));
  std::unique_ptr<Value> two(newPositionalFieldValue(format.get(), 1));
  indexed.addTypeValue(zero.get());
  indexed.addTypeValue(nullptr);
  indexed.addTypeValue(two.get());
  EXPECT_NE(indexed.getValueFormat(), nullptr);
  EXPECT_EQ(indexed.getTypeValue(1), nullptr);
  EXPECT_FALSE(indexed.isPlainField());
  struct Case {
    uint16_t type;
    int answer;
    std::string value;
  };
  // Types 0 and 2 have values, at offsets 0 and 1 after the two type bytes; type 1 holds null and
  // type 7 lies past the 3 entries, and both answer missing.
  const Case cases[] = {{0, 0, "abc"}, {1, 2, ""}, {2, 0, "bc"}, {7, 2, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    unsigned char record[5];
    std::memcpy(record, &c.type, 2);
    std::memcpy(record + 2, "abc", 3);
    ValueSlice work{nullptr, 0};
    ValueSlice out{};
    ValueExtractionInformation information{};
    EXPECT_EQ(indexed.extractValue(record, 5, nullptr, work, out, information), c.answer);
    EXPECT_EQ(text(out), c.value);
  }
  // An empty record goes to type 0 as an empty record.
  ValueSlice work{nullptr, 0};
  ValueSlice out{};
  ValueExtractionInformation information{};
  EXPECT_EQ(indexed.extractValue(nullptr, 0, nullptr, work, out, information), 2);
}

TEST(IndexedDeathTest, MisuseIsAnInternalError) {
  IndexedValue indexed(1);
  // Each EXPECT_DEATH statement runs in a child process, so this value survives it; the
  // addTypeValue between them runs in the test itself and fills the only entry.
  EXPECT_DEATH(indexed.isPlainField(), "219 in common/FieldHandling IndexedValue");
  indexed.addTypeValue(nullptr);
  EXPECT_DEATH(indexed.addTypeValue(nullptr), "125 in common/FieldHandling IndexedValue");
  EXPECT_DEATH(indexed.getTypeValue(1), "160 in common/FieldHandling IndexedValue");
}

TEST(ValueIds, NumberedIdsAreEqualByNumberAndClass) {
  std::unique_ptr<NumberedValueIdGenerator> generator(newNumberedValueIdGenerator());
  std::unique_ptr<ValueId> three(generator->newValueId(3));
  EXPECT_TRUE(three->isEqual(CustomValueId(3)));
  EXPECT_FALSE(three->isEqual(CustomValueId(4)));
  class Other : public ValueId {
   public:
    Cloneable* clone() const override { return new Other(*this); }
    bool isEqual(const ValueId&) const override { return false; }
  };
  // Other is only the argument here, so the class check of CustomValueId decides, not Other's own
  // isEqual.
  EXPECT_FALSE(CustomValueId(3).isEqual(Other()));
  std::unique_ptr<ValueId> copy(cloneValueId(*three));
  EXPECT_TRUE(copy->isEqual(*three));
}

}  // namespace TALVANE_UNITY_ID
