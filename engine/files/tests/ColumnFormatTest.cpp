// The extraction format of numeric-string columns in each encoding, and enclosing characters
// converted into another encoding.
#include "engine/files/DefaultColumnExtractionFormatCreator.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/tests/FakeLOBObject.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/files/EnclosingCharactersEncodingConversion.h"

namespace TALVANE_UNITY_ID {

// A column whose format is a numeric string of a length, or a binary integer.
class TestColumn : public ColumnDescription {
 public:
  TestColumn(uint32_t length, bool numeric) {
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    if (numeric) {
      creator->designateNumericString(length, kEncodingAscii);
    } else {
      creator->designateBinaryInteger(4, true, 0, 10);
    }
    format_.reset(creator->getValueFormat());
  }
  const ValueFormat* formatDescription(EncodingEnum, int32_t) const override {
    return format_.get();
  }

 private:
  std::unique_ptr<ValueFormat> format_;
};

TEST(ColumnExtractionFormat, NumericStringsBecomeVariableCharactersOfTheEncodingsSize) {
  struct Case {
    uint32_t digits;
    EncodingEnum encoding;
    uint32_t length;
  };
  const Case cases[] = {
      {10, kEncodingUtf8, 5},    {10, kEncodingUtf16LE, 10}, {10, kEncodingUtf32BE, 20},
      {7, kEncodingAscii, 3},    {7, kEncodingLocal, 3},     {8, kEncodingUtf16BE, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    TestColumn column(c.digits, true);
    DefaultColumnExtractionFormatCreator creator;
    vhcolumnformat_designate(&creator, &column, c.encoding, 0);
    std::unique_ptr<ValueFormat> format(vhcolumnformat_get(&creator));
    ASSERT_NE(format, nullptr);
    EXPECT_FALSE(format->isFixedLength());
    EXPECT_EQ(format->getLength(), c.length);
    EXPECT_EQ(ValueFormat::getEncoding(*format), c.encoding);
  }
  // Other designations and encodings are refused: no format.
  for (const auto& [numeric, encoding] : {std::pair{false, kEncodingUtf8},
                                          std::pair{true, kEncodingEbcdic},
                                          std::pair{true, kEncodingUtf16}}) {
    TestColumn column(10, numeric);
    DefaultColumnExtractionFormatCreator creator;
    vhcolumnformat_designate(&creator, &column, encoding, 0);
    EXPECT_EQ(vhcolumnformat_get(&creator), nullptr);
  }
}

// A large-object designation is refused, and the object handed over with it is destroyed whole
// (the leak check shows a reference text left behind).
TEST(ColumnExtractionFormat, ALargeObjectIsRefusedAndTheObjectHandedOverDestroyed) {
  DefaultColumnExtractionFormatCreator creator;
  creator.designateLob(0, 0, new FakeLOBObject(true, kEncodingUtf8,
                                               std::string(200, 'r') + "/value.lob"));
  EXPECT_EQ(vhcolumnformat_get(&creator), nullptr);
}

class EnclosingCharacters : public InvocationTest {};

TEST_F(EnclosingCharacters, ConvertedIntoATableOrAList) {
  EncodedCharacterPairs pairs{};
  pairs.form = 0;
  pairs.width = 1;
  pairs.present['"'] = 1;
  pairs.closingOf['"'] = '"';
  pairs.present['('] = 1;
  pairs.closingOf['('] = ')';
  // EBCDIC, one byte wide: a table of the EBCDIC codes.
  EnclosingCharactersEncodingConversion ebcdic(kEncodingAscii, kEncodingEbcdic, &pairs, 1);
  const EncodedCharacterPairs* table = ebcdic.result();
  EXPECT_EQ(table->form, 0);
  EXPECT_EQ(table->present[0x7F], 1);
  EXPECT_EQ(table->closingOf[0x7F], 0x7F);
  EXPECT_EQ(table->present[0x4D], 1);
  EXPECT_EQ(table->closingOf[0x4D], 0x5D);
  EXPECT_EQ(table->present['"'], 0);
  // UTF-16LE, two bytes wide: a list of converted pairs.
  EnclosingCharactersEncodingConversion wide(kEncodingAscii, kEncodingUtf16LE, &pairs, 2);
  const EncodedCharacterPairs* list = wide.result();
  EXPECT_EQ(list->form, 1);
  int count = 0;
  for (const EncodedCharacterPair* p = list->list; p != nullptr; p = p->next, ++count) {
    ASSERT_EQ(p->openingLength, 2);
    EXPECT_EQ(p->opening[1], 0);
  }
  EXPECT_EQ(count, 2);
  // The same list is recognised; an equal one made anew is not.
  EncodedCharacterPairs copy = pairs;
  EXPECT_TRUE(ebcdic.sameInput(&pairs));
  EXPECT_FALSE(ebcdic.sameInput(&copy));
}

}  // namespace TALVANE_UNITY_ID
