// Code-base values in engine terms: their place and length in records of known lengths, the
// engine records made for a value read in place, and an engine field read back as a value.
#include "engine/conversions/ValueToVHInternalFieldConverter.h"

#include <gtest/gtest.h>

#include "engine/definitions/ProcessingDescriptor.h"

#include <memory>
#include <string>

#include "common/ValueHandling/ValueFormat.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/fields/FieldContext.h"
#include "engine/execution/RunContext.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"
#include "engine/conversions/VarnholtValue.h"
#include "common/FieldHandling/FunctionValue.h"

namespace {

// A value at a fixed place of the record (or nowhere fixed), of an engine type's format.
class PlacedValue : public ValueDescriptor {
 public:
  // Builds the format through the engine's own type table, so length and fixedness reach the code
  // under test by way of the format, while the place comes from getFixedPosition.
  PlacedValue(int32_t type, uint32_t length, bool fixed, bool positional, uint32_t offset,
              int32_t bitOffset)
      : format_(createValueFormatForDataType(type, nullptr, length, fixed)),
        positional_(positional), offset_(offset), bitOffset_(bitOffset) {}
  // A null clone suffices here because the tests hand the converter the address of a value on
  // their own stack, which outlives the converter.
  Cloneable* clone() const override { return nullptr; }
  const ValueFormat* getValueFormat() const override { return format_.get(); }
  bool isPlainField() const override { return true; }
  // Both outputs are written even when the answer is false, so a caller has to look at the return
  // value before it uses the offsets.
  bool getFixedPosition(uint32_t& byteOffset, int32_t& bitOffset) const override {
    byteOffset = offset_;
    bitOffset = bitOffset_;
    return positional_;
  }
  bool isConstant() const override { return false; }
  // Delivers no bytes. The text read back in the tests below therefore has to come out of the
  // record through the engine field, not through this method.
  int extractValue(const unsigned char*, uint32_t, const ProcessedRecordInformation*,
                   ValueSlice&, ValueSlice&, ValueExtractionInformation&) const override {
    return kMissing;
  }

 private:
  // Owned here; getValueFormat lends a pointer that is valid as long as this value lives.
  std::unique_ptr<ValueFormat> format_;
  bool positional_;
  uint32_t offset_;
  int32_t bitOffset_;
};

// A text of up to 50 bytes at offset 10 of a 40-byte record has 40 - 10 = 30 bytes left. A fixed
// value keeps its length and is marked short when its end lies past the shortest record: 2 + 4 = 6
// does not fit in 5 bytes but fits in 6.
TEST(ValueInfoTest, PlacesAndLengthsInRecordsOfKnownLengths) {
  struct Case {
    const char* what;
    int32_t type;
    uint32_t length;
    bool fixed;
    bool positional;
    // Offsets count from 0, but the bit position comes out counted from 1: bit offset 3 gives 4.
    // The non-bit cases expect 0. For bits the length stays in bits, and bits 3 to 7 end inside
    // byte 0, so a shortest record of 1 byte is enough.
    uint32_t offset;
    int32_t bitOffset;
    int32_t recordMaximum, recordMinimum;
    int32_t expectedLength, expectedBitPosition, expectedShort;
  } cases[] = {
      {"variable text cut to the longest record", 0, 50, false, true, 10, 0, 40, 40, 30, 0, 0},
      {"fixed packed past the shortest record", 6, 4, true, true, 2, 0, 40, 5, 4, 0, 1},
      {"fixed packed inside the shortest record", 6, 4, true, true, 2, 0, 40, 6, 4, 0, 0},
      {"5 bits at bit offset 3 cover one byte", 19, 5, true, true, 0, 3, 10, 1, 5, 4, 0},
      {"a value at no fixed place may be short", 0, 8, true, false, 0, 0, 40, 40, 8, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlacedValue value(c.type, c.length, c.fixed, c.positional, c.offset, c.bitOffset);
    ValueInfo info;
    // The longest record is passed before the shortest one. Both are int32_t, so the compiler
    // would not notice a swap.
    info.describeValueInRecord(value, c.recordMaximum, c.recordMinimum);
    EXPECT_EQ(info.getDataType(), c.type);
    EXPECT_EQ(info.getLength(), c.expectedLength);
    EXPECT_EQ(info.getBitPosition(), c.expectedBitPosition);
    EXPECT_EQ(info.getMayBeShort(), c.expectedShort);
    EXPECT_EQ(info.getPositional(), c.positional ? 1 : 0);
  }
}

// The base fixture is set up first and torn down last, so vhpiini and vhpiini_term both run while
// the base set-up is in force.
class InternalFieldTest : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    vhpiini();
  }
  void TearDown() override {
    vhpiini_term();
    InvocationTest::TearDown();
  }
};

TEST_F(InternalFieldTest, AValueReadInPlaceBecomesAnEngineFieldThatReadsBack) {
  PlacedValue value(0, 8, true, true, 2, 0);
  // Records of at most 20 and at least 12 bytes. The value covers bytes 2 to 9, so even the
  // shortest record holds it whole, which lets it be read in place.
  const FieldContext context{nullptr, 20, 12};
  ValueToVHInternalFieldConverter converter(&value, nullptr, 0, &context);
  ASSERT_TRUE(converter.isDirectField());
  FieldProcessingInfo* field = converter.createFieldProcessingInfo();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->dataType, 0u);
  EXPECT_EQ(field->length, 8u);
  EXPECT_EQ(field->fixedLength, 1);
  EXPECT_EQ(field->mayBeShort, 0);

  // The engine field as a value again: a fixed text of 8 bytes read from the record.
  VarnholtValue back(field);
  ASSERT_NE(back.getValueFormat(), nullptr);
  EXPECT_TRUE(back.getValueFormat()->isFixedLength());
  EXPECT_EQ(back.getValueFormat()->getLength(), 8u);
  // Skipping 2 bytes and taking 8 leaves "12345678"; the letters on both sides would show up in
  // the result if the place or the length were off by one.
  const std::string record = "ab12345678cdefgh";
  // The work slice is empty: a plain field read in place has to be found without a work area.
  ValueSlice work{nullptr, 0};
  ValueSlice found{nullptr, 0};
  ValueExtractionInformation extraction{};
  ASSERT_EQ(back.extractValue(reinterpret_cast<const unsigned char*>(record.data()),
                              static_cast<uint32_t>(record.size()), nullptr, work, found,
                              extraction),
            ValueDescriptor::kFound);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(found.data), found.length), "12345678");
  // The clone belongs to the caller. It must carry a format of its own, since a shared one would
  // tie the copy to the lifetime of the original.
  std::unique_ptr<Cloneable> copy(back.clone());
  EXPECT_NE(dynamic_cast<VarnholtValue*>(copy.get())->getValueFormat(), back.getValueFormat());
}

TEST_F(InternalFieldTest, AReducedEngineFieldReadsTheFieldsBytesAndIsCollected) {
  PlacedValue value(0, 8, true, true, 2, 0);
  const FieldContext context{nullptr, 20, 12};
  ValueToVHInternalFieldConverter converter(&value, nullptr, 0, &context);
  FieldProcessingInfo* field = converter.createFieldProcessingInfo();
  ASSERT_NE(field, nullptr);
  // Owned by the invocation's collector: the leak check of the sanitizer build sees a reduced
  // value that is not.
  FunctionValue* reduced = vh_new_reduce_value_function(field);
  ASSERT_NE(dynamic_cast<ReduceValueFunction*>(reduced), nullptr);
  const std::string record = "ab12345678cdefgh";
  unsigned char scratch[64];
  // Unlike the direct read, this one is given a real work area of 64 bytes.
  ValueSlice work{scratch, sizeof scratch};
  ValueSlice found{nullptr, 0};
  ValueExtractionInformation extraction{};
  ASSERT_EQ(reduced->extractValue(reinterpret_cast<const unsigned char*>(record.data()),
                                  static_cast<uint32_t>(record.size()), nullptr, work, found,
                                  extraction),
            ValueDescriptor::kFound);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(found.data), found.length), "12345678");
}

TEST_F(InternalFieldTest, AValueThatMayBeShortIsNoDirectField) {
  PlacedValue value(0, 8, true, true, 2, 0);
  // The shortest record has 6 bytes but the value ends at 2 + 8 = 10, so it can be cut off, and
  // the in-place form is refused although the position is fixed.
  const FieldContext shortRecords{nullptr, 20, 6};
  ValueToVHInternalFieldConverter converter(&value, nullptr, 0, &shortRecords);
  EXPECT_FALSE(converter.isDirectField());
  // It is read through its own extraction: a code-base value record (kind 25).
  ProcessingDescriptor* record = converter.createInternalField();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->kind, kDescCodeBaseValue);
}

}  // namespace
