// Formats: lengths, equality, terminator, encodings, large objects; the conversion environment,
// time stamps and the converter base.
#include <gtest/gtest.h>

#include <memory>

#include "common/ValueHandling/AsciiCharBasedEncodingInfo.h"
#include "common/ValueHandling/BitValueArchitecture.h"
#include "common/ValueHandling/CharValueArchitecture.h"
#include "common/ValueHandling/IntArchitecture.h"
#include "common/ValueHandling/LobValueArchitecture.h"
#include "common/ValueHandling/PackedDecimalArchitecture.h"
#include "common/ValueHandling/TimeStamp.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"
#include "common/ValueHandling/ValueFormatImp.h"
#include "common/ValueHandling/tests/FakeLOBObject.h"

namespace {

// A conversion class without a convert of its own.
struct NoConversion {};

// Shared starting point for the character tests. The raw architecture pointer is handed to the
// format and not deleted here. The final 0 is the length unit, where the bit formats below pass 1.
std::unique_ptr<ValueFormatImp> charFormat(std::uint32_t length, EncodingEnum encoding) {
  auto format = std::make_unique<ValueFormatImp>();
  auto* architecture = new CharValueArchitecture();
  architecture->setEncoding(encoding);
  format->setArchitecture(architecture);
  format->setFixedLength(length, 0);
  return format;
}

TEST(ValueFormatTest, AdjustLengthKeepsAtLeastOneByte) {
  auto format = charFormat(5, kEncodingAscii);
  // 5 - 4 leaves 1, the smallest length that is accepted.
  EXPECT_EQ(format->adjustLength(-4), 1u);
  // The adjustment is kept in the format, so this one starts from 1 and not from 5: 1 + 9 = 10.
  EXPECT_EQ(format->adjustLength(9), 10u);
  EXPECT_TRUE(format->isFixedLength());
}

TEST(ValueFormatDeathTest, AdjustLengthRefusesEmptyAndBitLengths) {
  auto format = charFormat(5, kEncodingAscii);
  // 5 - 5 would leave a length of 0, which stops the process instead of making an empty format.
  EXPECT_DEATH(format->adjustLength(-5), "110 in ValueFormatImp");
  ValueFormatImp bits;
  bits.setArchitecture(new BitValueArchitecture());
  bits.setFixedLength(9, 1);
  // The new length of 10 would be fine as a number; it is the bit unit that is refused, with a
  // message of its own.
  EXPECT_DEATH(bits.adjustLength(1), "105 in ValueFormatImp");
  ValueFormatImp big;
  big.setArchitecture(new CharValueArchitecture());
  // 0xFFFFFFF0 + 16 is exactly 2^32, which wraps to 0 in 32 bits. It has to end in the same stop
  // as an empty length rather than pass as a small one.
  big.setFixedLength(0xFFFFFFF0u, 0);
  EXPECT_DEATH(big.adjustLength(16), "110 in ValueFormatImp");
}

TEST(ValueFormatTest, EqualityWeighsTerminatorDescriptorAndEncoding) {
  auto a = charFormat(10, kEncodingAscii);
  auto b = charFormat(10, kEncodingAscii);
  EXPECT_TRUE(a->equals(*b));

  // The caller owns the clone, which arrives as a more general pointer type and needs the cast.
  std::unique_ptr<ValueFormat> copy(static_cast<ValueFormat*>(a->clone()));
  EXPECT_TRUE(copy->equals(*a));
  // The architecture is cloned along with the format. If both shared one object, changing the
  // encoding or terminator of one format would change the other.
  EXPECT_NE(copy->getArchitecture(), a->getArchitecture());

  // Length and architecture still match here, so the descriptor flag alone must break the
  // equality.
  b->setLengthDescriptor(true);
  EXPECT_FALSE(a->equals(*b));

  // A new format is needed because b now differs from a by its descriptor, which would hide the
  // effect of the terminator.
  auto c = charFormat(10, kEncodingAscii);
  dynamic_cast<CharValueArchitecture*>(c->getArchitecture())->setNullTerminated(true);
  EXPECT_FALSE(a->equals(*c));

  // These two differ in nothing but the byte order of their encoding.
  auto le = charFormat(10, kEncodingUtf16LE);
  auto be = charFormat(10, kEncodingUtf16BE);
  EXPECT_FALSE(le->equals(*be));

  // A format without an architecture can still be compared: the answer is false, even though the
  // lengths agree.
  ValueFormatImp bare;
  bare.setFixedLength(10, 0);
  EXPECT_FALSE(a->equals(bare));
}

TEST(ValueFormatTest, NullTerminatorIsAddedOnce) {
  auto format = charFormat(10, kEncodingAscii);
  EXPECT_FALSE(ValueFormat::isNullTerminated(*format));
  ValueFormat::addNullTerminator(*format);
  // The second call finds the terminator already there and adds nothing, so the length goes from
  // 10 to 11 and not to 12.
  ValueFormat::addNullTerminator(*format);
  EXPECT_EQ(format->getLength(), 11u);
  EXPECT_TRUE(ValueFormat::isNullTerminated(*format));
  // The buffer is shorter than the format's 11 bytes on purpose: fillDefault must keep to the size
  // passed in and put the terminator into the last of those 5 bytes, after four blanks.
  unsigned char buffer[5];
  format->fillDefault(buffer, 5);
  // Both strings are built with an explicit length, since building from a plain character pointer
  // would end at the zero byte and lose it.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), std::string("    \0", 5));
}

TEST(ValueFormatTest, EncodingOfNonCharacterFormatsIsTheDefault) {
  ValueFormatImp integer;
  integer.setArchitecture(new IntArchitecture());
  integer.setFixedLength(4, 0);
  EXPECT_EQ(ValueFormat::getEncoding(integer), kEncodingDefaultAscii);
  // Setting an encoding on an integer format is not an error: the call returns 0 and the format
  // goes on reporting the default.
  EXPECT_EQ(ValueFormat::setEncoding(integer, kEncodingUtf8), 0);
  EXPECT_EQ(ValueFormat::getEncoding(integer), kEncodingDefaultAscii);
  EXPECT_FALSE(ValueFormat::isNullTerminated(integer));

  auto text = charFormat(4, kEncodingAscii);
  // UTF-16 requested without a byte order reads back as the little-endian encoding, and the length
  // stays at 4.
  ValueFormat::setEncoding(*text, kEncodingUtf16);
  EXPECT_EQ(ValueFormat::getEncoding(*text), kEncodingUtf16LE);
  EXPECT_EQ(text->getLength(), 4u);
}

TEST(ValueFormatTest, BitLengthsRoundUpToBytes) {
  ValueFormatImp bits;
  bits.setArchitecture(new BitValueArchitecture());
  bits.setFixedLength(9, 1);
  // 9 bits need a second byte for the ninth bit.
  EXPECT_EQ(bits.getByteLength(), 2u);
  EXPECT_EQ(getValueType(bits), kValueTypeBit);
}

TEST(ValueFormatTest, LargeObjectFormatsHoldTheirObject) {
  auto text = charFormat(4, kEncodingAscii);
  // Asking a character format for its large object gives null, while setting one on it stops the
  // process, as the death test below checks.
  EXPECT_EQ(text->getLobInfo(), nullptr);

  ValueFormatImp lob;
  auto* architecture = new LobValueArchitecture();
  // Without an object the format reports the local encoding. Once an object is set, the answer
  // comes from that object.
  architecture->setLobObject(nullptr);
  lob.setArchitecture(architecture);
  lob.setVariableLength(100);
  EXPECT_EQ(ValueFormat::getEncoding(lob), kEncodingLocal);
  auto* object = new FakeLOBObject(true, kEncodingUtf8);
  lob.setLobInfo(object);
  EXPECT_EQ(lob.getLobInfo(), object);
  EXPECT_EQ(ValueFormat::getEncoding(lob), kEncodingUtf8);
  // The copy must bring an object of its own, so that the original and the clone do not depend on
  // the same one.
  std::unique_ptr<ValueFormat> copy(static_cast<ValueFormat*>(lob.clone()));
  ASSERT_NE(copy->getLobInfo(), nullptr);
  EXPECT_NE(copy->getLobInfo(), object);
}

TEST(ValueFormatDeathTest, QueriesOfTheWrongArchitectureStop) {
  auto text = charFormat(4, kEncodingAscii);
  EXPECT_DEATH(ValueFormat::getPackedDecimalDigits(*text), "290 in ValueFormat");
  EXPECT_DEATH(text->setLobInfo(nullptr), "315 in ValueFormatImp");
  ValueFormatImp integer;
  integer.setArchitecture(new IntArchitecture());
  EXPECT_DEATH(ValueFormat::addNullTerminator(integer), "174 in ValueFormat");
  ValueFormatImp bare;
  EXPECT_DEATH(getValueType(bare), "155 in ValueFormat");
  // The stop comes from clone, which needs an architecture, so the delete is not reached.
  EXPECT_DEATH(delete bare.clone(), "129 in ValueFormat");
}

TEST(ValueFormatTest, PackedDigitsAreTheScale) {
  // The negative scale must come back with its sign, not as a digit count of 2.
  ValueFormatImp packed;
  packed.setArchitecture(new PackedDecimalArchitecture(-2));
  packed.setFixedLength(3, 0);
  EXPECT_EQ(ValueFormat::getPackedDecimalDigits(packed), -2);
}

TEST(ConversionEnvironmentTest, KeepsItsOwnCopyOfTheLastTimeStamp) {
  std::unique_ptr<ValueFormatConversionEnvironment> environment(
      newValueFormatConversionEnvironment());
  EXPECT_FALSE(environment->hasTimeStamp());
  EXPECT_EQ(environment->getTimeStamp(), nullptr);
  {
    // Both stamps are destroyed at the end of this block, before anything is read back. An
    // environment that kept a pointer would then be reading freed memory, and the second call must
    // replace the first stamp.
    std::unique_ptr<TimeStamp> first(newTimeStamp(2020, 1, 2, 3, 4, 5.0));
    std::unique_ptr<TimeStamp> second(newTimeStamp(2024, 12, 31, 23, 59, 5.25));
    environment->setTimeStamp(*first);
    environment->setTimeStamp(*second);
  }
  ASSERT_TRUE(environment->hasTimeStamp());
  // The pointer still belongs to the environment, so it is not deleted here; the clone below is a
  // separate object and is.
  const TimeStamp* held = environment->getTimeStamp();
  EXPECT_EQ(held->getYear(), 2024);
  EXPECT_EQ(held->getMonth(), 12);
  EXPECT_EQ(held->getDay(), 31);
  EXPECT_EQ(held->getMinute(), 59);
  EXPECT_DOUBLE_EQ(held->getSeconds(), 5.25);
  std::unique_ptr<TimeStamp> clone(static_cast<TimeStamp*>(held->clone()));
  EXPECT_DOUBLE_EQ(clone->getSeconds(), 5.25);
}

TEST(ConverterBaseTest, ConverterWithoutInfoHasNoOptions) {
  ValueFormatConverterWithImp<NoConversion> converter;
  EXPECT_EQ(converter.getEncodingOptions(), nullptr);
  EXPECT_EQ(converter.getDecodingOptions(), nullptr);
  // The starting value of 7 shows that a refused getOutputLength leaves its output argument
  // untouched.
  std::uint32_t out = 7;
  EXPECT_FALSE(converter.getOutputLength(3, out));
  EXPECT_EQ(out, 7u);
}

TEST(ConverterBaseDeathTest, ConversionClassWithoutConvertStops) {
  ValueFormatConverterWithImp<NoConversion> converter;
  unsigned char buffer[4] = {};
  std::uint32_t sourceLength = 4, targetLength = 4;
  // One buffer can serve as both source and target because the process stops before any conversion
  // takes place.
  EXPECT_DEATH(converter.convert(buffer, sourceLength, buffer, targetLength),
               "72 in ValueHandling/implementation/ValueFormatConv");
}

}  // namespace
