// The standard designator: what each call builds, and that every format replays into the same
// call.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/ValueHandling/BitBaseNumberArchitecture.h"
#include "common/ValueHandling/EditedNumericArchitecture.h"
#include "common/ValueHandling/ValueFormatCreatorImp.h"
#include "common/ValueHandling/ValueFormatImp.h"
#include "common/ValueHandling/tests/FakeLOBObject.h"
#include "common/ValueHandling/tests/RecordingDesignator.h"

namespace {

// Each row of the main table hands one designate call to a fresh creator, takes the finished
// ValueFormat out of it and checks whether it is fixed and how long it is. The format is then
// replayed through designateInto, first into a recorder that turns the call into text, then into a
// second creator whose result must equal the first. The other tests cover byte order, independence
// of results, arguments that end the process, and the numeric formatting options with their digit
// routine for doubles. Formats taken from getValueFormat belong to the caller, and they must
// outlive the creator that built them.
std::unique_ptr<ValueFormat> built(const std::function<void(ValueFormatDesignator&)>& call) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  // The call sees the creator as a plain ValueFormatDesignator, the interface RecordingDesignator
  // also offers, so building and replaying go through the same calls.
  call(*creator);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

TEST(ValueFormatCreatorImpTest, EachCallBuildsItsFormatAndReplaysIntoIt) {
  // Decimal point first, then thousands separator. The edited numeric rows capture this object by
  // reference, so it has to live until the loop below has run them.
  EditedNumericFormattingOptionsImp options(",", ".");
  // A replay text need not repeat the arguments of the call. A variable character format of length
  // 0 comes back as FixedChar(0,8) and is fixed, and NumericString given 6 and 1 replays as 6 and
  // 3. An empty replay, as in the three Sybase rows, means that the format makes no call on the
  // recorder.
  struct Case {
    std::function<void(ValueFormatDesignator&)> call;
    std::string replay;
    bool fixed;
    std::uint32_t length;
  } cases[] = {
      {[](auto& d) { d.designateFixedChar(10, 8); }, "FixedChar(10,8)", true, 10},
      {[](auto& d) { d.designateVariableChar(10, 8); }, "VariableChar(10,8)", false, 10},
      {[](auto& d) { d.designateVariableChar(0, 8); }, "FixedChar(0,8)", true, 0},
      {[](auto& d) { d.designateNumericString(6, 1); }, "NumericString(6,3)", true, 6},
      {[](auto& d) { d.designateBinaryFloat(8); }, "BinaryFloat(8)", true, 8},
      {[](auto& d) { d.designateBinaryInteger(4, true, 2, 9); }, "BinaryInteger(4,1,2,9)", true, 4},
      {[](auto& d) { d.designateBigEndianBinaryInteger(4, true); }, "BigEndianBinaryInteger(4,1)",
       true, 4},
      {[](auto& d) { d.designatePlainDecimalUnsigned(5, 9); }, "PlainDecimalUnsigned(5,7)", true,
       5},
      {[](auto& d) { d.designatePlainDecimalSeparateSign(5, true, 8); },
       "PlainDecimalSeparateSign(5,1,8)", true, 5},
      {[](auto& d) { d.designatePlainDecimalOverpunchedSign(5, 1, false, 13); },
       "PlainDecimalOverpunchedSign(5,1,0,13)", true, 5},
      {[](auto& d) { d.designatePlainDecimalOverpunchedSign(5, 0, true, 8); },
       "PlainDecimalOverpunchedSign(5,0,1,8)", true, 5},
      {[&](auto& d) { d.designateEditedNumericWithDigits(options, 12, 7, 3, 2, 8); },
       "EditedNumericWithDigits(12,7,3,2,8)", true, 12},
      {[&](auto& d) { d.designateFixedEditedNumeric(options, 12, 2, 8); },
       "FixedEditedNumeric(12,2,8)", true, 12},
      {[&](auto& d) { d.designateVariableEditedNumeric(options, 12, 7); },
       "VariableEditedNumeric(12,7)", false, 12},
      {[](auto& d) { d.designateVariableScientificNotation(24, 8); },
       "VariableScientificNotation(24,8)", false, 24},
      {[](auto& d) { d.designatePackedDecimal(3, -2); }, "PackedDecimal(3,-2)", true, 3},
      {[](auto& d) { d.designateInternalEN(40); }, "InternalEN(40)", false, 40},
      {[](auto& d) { d.designateOracleNumber(); }, "OracleNumber()", true, 22},
      {[](auto& d) { d.designateSybaseMoney(true); }, "", true, 4},
      {[](auto& d) { d.designateSybaseMoney(false); }, "", true, 8},
      {[](auto& d) { d.designateSybaseNumeric(); }, "", true, 35},
      {[](auto& d) { d.designateBit(12); }, "Bit(12)", true, 12},
      {[](auto& d) { d.designateByteSimulatedBit(); }, "ByteSimulatedBit()", true, 1},
      {[](auto& d) { d.designateDisplayableBit(); }, "DisplayableBit()", false, 0},
      {[](auto& d) { d.designateFixedRaw(16); }, "FixedRaw(16)", true, 16},
      {[](auto& d) { d.designateVariableRaw(16); }, "VariableRaw(16)", false, 16},
      {[](auto& d) { d.designateDisplayableHexRaw(8); }, "DisplayableHexRaw(8)", false, 8},
      {[](auto& d) { d.designateDisplayableBase64Raw(8); }, "DisplayableBase64Raw(8)", false, 8},
      {[](auto& d) { d.designateLob(100, 100, new FakeLOBObject(true, 0)); }, "Lob(100,100,1)",
       true, 100},
      {[](auto& d) { d.designateLob(100, 0, nullptr); }, "Lob(100,0,0)", false, 100},
  };
  // The creator, format and recorder are new for each row, so no designation can leak from one row
  // into the next.
  for (const auto& c : cases) {
    auto format = built(c.call);
    ASSERT_NE(format, nullptr);
    SCOPED_TRACE(c.replay);
    EXPECT_EQ(format->isFixedLength(), c.fixed);
    EXPECT_EQ(format->getLength(), c.length);
    RecordingDesignator designator;
    format->designateInto(designator);
    EXPECT_EQ(designator.call, c.replay);
    // Replaying a format into a creator gives an equal format.
    std::unique_ptr<ValueFormatCreator> again(newValueFormatCreator());
    // The second creator starts empty, so whatever it returns can have come only from this replay.
    format->designateInto(*again);
    std::unique_ptr<ValueFormat> copy(again->getValueFormat());
    // A creator that has received no designation returns null, as EachResultIsACopy shows. Rows
    // without a replay text are therefore left out of the comparison.
    if (!c.replay.empty()) {
      ASSERT_NE(copy, nullptr);
      EXPECT_TRUE(copy->equals(*format));
    }
  }
}

TEST(ValueFormatCreatorImpTest, BigEndianIntegerReplacesTheArchitecture) {
  auto format = built([](auto& d) { d.designateBigEndianBinaryInteger(4, true); });
  EXPECT_EQ(dynamic_cast<BitBaseNumberArchitecture*>(format->getArchitecture())->getByteOrder(),
            1);
  // This integer is given the same 4 and true as the big-endian one, so equals has to look past
  // them to the architecture to tell the two apart.
  auto native = built([](auto& d) { d.designateBinaryInteger(4, true, 0, 0); });
  EXPECT_FALSE(native->equals(*format));
  EXPECT_EQ(format->getByteLength(), 4u);
}

TEST(ValueFormatCreatorImpTest, EachResultIsACopy) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  // Before the first designation there is nothing to copy, and the result is null rather than an
  // empty format.
  EXPECT_EQ(creator->getValueFormat(), nullptr);
  creator->designateBit(12);
  std::unique_ptr<ValueFormat> first(creator->getValueFormat());
  // Taking a format does not use up the creator: a second request gives another object, equal to
  // the first and deleted separately.
  std::unique_ptr<ValueFormat> second(creator->getValueFormat());
  EXPECT_NE(first.get(), second.get());
  EXPECT_TRUE(first->equals(*second));
  // The 12 bits round up to whole bytes: 8 fill the first and the other 4 need a second.
  EXPECT_EQ(first->getByteLength(), 2u);
  EXPECT_EQ(first->getLengthUnit(), 1u);
}

// Each EXPECT_DEATH statement runs in a child process, so the creator here stays usable after
// every stop. The patterns contain the number and source name from the message, so a change to
// either in the implementation has to be repeated here.
TEST(ValueFormatCreatorImpDeathTest, BrokenArgumentsStop) {
  EditedNumericFormattingOptionsImp options(".", "");
  ValueFormatCreatorImp creator;
  EXPECT_DEATH(creator.designateBinaryInteger(4, false, 2, 0), "281 in ValueFormatCreatorImp");
  EXPECT_DEATH(creator.designateBinaryInteger(4, true, 0, -1), "270 in BinaryIntegerArchitecture");
  // The second argument selects a variant: the table above builds formats with 0 and 1, while 2 is
  // refused.
  EXPECT_DEATH(creator.designatePlainDecimalOverpunchedSign(4, 2, false, 8),
               "408 in ValueFormatCreatorImp");
  EXPECT_DEATH(creator.designateEditedNumericWithDigits(options, 9, 5, 2, 1, 8),
               "436 in ValueFormatCreatorImp");
  EXPECT_DEATH(creator.designateFixedEditedNumeric(options, 9, 0, 8),
               "471 in ValueFormatCreatorImp");
}

TEST(EditedNumericFormattingOptionsTest, LocaleOptionsCompareByBytes) {
  std::unique_ptr<EditedNumericFormattingOptions> a(newEditedNumericFormattingOptions());
  std::unique_ptr<EditedNumericFormattingOptions> b(newEditedNumericFormattingOptions());
  EXPECT_TRUE(a->equals(*b));
  // The factory gave both objects the same conventions, so this one changed separator is enough to
  // make them unequal.
  b->setThousandsSeparator("'");
  EXPECT_FALSE(a->equals(*b));
  EditedNumericFormattingOptionsImp c(".", "");
  EXPECT_EQ(c.getDecimalPoint(), ".");
  // clone returns a more general pointer type, hence the cast, and the caller owns the result.
  std::unique_ptr<EditedNumericFormattingOptions> copy(
      static_cast<EditedNumericFormattingOptions*>(c.clone()));
  EXPECT_TRUE(copy->equals(c));
}

TEST(EditedNumericFormattingOptionsTest, IntegerDigitsOfADouble) {
  // The routine cuts the fraction off without rounding, so 999.9 gives 999 and 0.9999 gives 0. An
  // empty text marks a refusal: 1000 does not fit into 3 places, and -1 is negative. Large values
  // keep 16 significant digits followed by zeros, as the 20-digit row shows. The last literal is
  // closer to 10 than a double can express, so it already is 10 when the call gets it.
  struct Case {
    double value;
    int room;
    const char* digits;
  } cases[] = {
      {999.9, 8, "999"},
      {1000, 3, ""},
      {1000, 4, "1000"},
      {0, 4, "0"},
      {0.25, 4, "0"},
      {0.9999, 4, "0"},
      {12345678901234567890.0, 30, "12345678901234570000"},
      {-1, 4, ""},
      {9.99999999999999999, 4, "10"},
  };
  for (const auto& c : cases) {
    // Must hold at least the largest room in the table, which is 30.
    char buffer[32];
    int n = formatDoubleIntegerDigits(buffer, c.room, c.value);
    // The text's length is the return value, and 0 yields the empty string that the refused rows
    // expect.
    EXPECT_EQ(std::string(buffer, n), c.digits) << c.value;
  }
}

}  // namespace
