// What the architectures answer: designation, comparison, default values, sign tables, digit
// truncation, large objects.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "common/ValueHandling/BinaryFloatArchitecture.h"
#include "common/ValueHandling/BitValueArchitecture.h"
#include "common/ValueHandling/ByteSimulatedBitValueArchitecture.h"
#include "common/ValueHandling/CharValueArchitecture.h"
#include "common/ValueHandling/DecimalScientificNotationArchitecture.h"
#include "common/ValueHandling/DisplayableBase64BinaryRawValueArchitecture.h"
#include "common/ValueHandling/DisplayableBitValueArchitecture.h"
#include "common/ValueHandling/DisplayableHexBinaryRawValueArchitecture.h"
#include "common/ValueHandling/IntArchitecture.h"
#include "common/ValueHandling/LobConversionInfo.h"
#include "common/ValueHandling/LobValueArchitecture.h"
#include "common/ValueHandling/NumericStringArchitecture.h"
#include "common/ValueHandling/OracleNumberArchitecture.h"
#include "common/ValueHandling/PackedDecimalArchitecture.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeLP.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeLS.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeLZ.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeTP.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeTS.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeZD.h"
#include "common/ValueHandling/PlainDecimalArchitectureUnsigned.h"
#include "common/ValueHandling/RawValueArchitecture.h"
#include "common/ValueHandling/UIntArchitecture.h"
#include "common/ValueHandling/ValueFormatImp.h"
#include "common/ValueHandling/VarnholtInternalENArchitecture.h"
#include "common/ValueHandling/tests/FakeLOBObject.h"
#include "common/ValueHandling/tests/RecordingDesignator.h"

namespace {

// Checks what value architectures report and how their static helpers treat signs and digits. For
// designation, an architecture is put into a ValueFormatImp, given a length and designated into a
// RecordingDesignator, whose call string names the format and its arguments. Other tests call
// architectures directly for comparison, cloning and default bytes, or run sign bytes and digit
// strings through the helpers, which change their arguments in place. The last tests use
// FakeLOBObject to look at large objects, whose encoding comes from the object they hold.
template <class A>
A* withEncoding(A* architecture, EncodingEnum encoding) {
  architecture->setEncoding(encoding);
  return architecture;
}

// Callers pass a newly allocated architecture and do not delete it. The unit counts for fixed
// lengths only: the bit cases show 0 for bytes and 1 for bits, as length 3 with unit 0 gives
// Bit(24) and 12 with unit 1 gives Bit(12).
std::string designated(ValueArchitecture* architecture, std::uint32_t length, bool fixed,
                       std::uint32_t unit = 0) {
  ValueFormatImp format;
  format.setArchitecture(architecture);
  if (fixed) {
    format.setFixedLength(length, unit);
  } else {
    format.setVariableLength(length);
  }
  RecordingDesignator designator;
  format.designateInto(designator);
  return designator.call;
}

TEST(ValueArchitecturesTest, EachArchitectureDesignatesItsFormat) {
  // Byte order 1 selects a different designator call, BigEndianBinaryInteger, whose recorded
  // arguments hold no scale or precision.
  auto bigEndian = [] {
    auto* a = new IntArchitecture();
    a->setByteOrder(1);
    return a;
  };
  // Scale and precision appear as the last two arguments of BinaryInteger. The argument before
  // them is 1 for IntArchitecture and 0 for UIntArchitecture.
  auto scaled = [] {
    auto* a = new IntArchitecture();
    a->setScale(2);
    a->setPrecision(9);
    return a;
  };
  struct Case {
    // A factory instead of a pointer, so that an architecture is created only when its case runs
    // and goes straight into the format.
    std::function<ValueArchitecture*()> make;
    std::uint32_t length;
    bool fixed;
    // With unit 1 the length of hexadecimal text also counts bits: 12 bits need two bytes, hence
    // DisplayableHexRaw(2).
    std::uint32_t unit;
    // The encoding in the call can differ from the one set: 9 comes out as 8 for characters but as
    // 7 for unsigned decimals and scientific notation. For overpunched signs the two flags in the
    // middle tell the kinds apart: the first is 1 for LP and TP, the second is 1 for a trailing
    // sign.
    const char* call;
  } cases[] = {
      {[] { return withEncoding(new CharValueArchitecture(), 9); }, 10, true, 0,
       "FixedChar(10,8)"},
      {[] { return withEncoding(new CharValueArchitecture(), 1); }, 10, false, 0,
       "VariableChar(10,3)"},
      {[] { return withEncoding(new NumericStringArchitecture(), 2); }, 6, true, 0,
       "NumericString(6,2)"},
      {[] { return new BinaryFloatArchitecture(); }, 8, true, 0, "BinaryFloat(8)"},
      {scaled, 4, true, 0, "BinaryInteger(4,1,2,9)"},
      {[] { return new UIntArchitecture(); }, 2, true, 0, "BinaryInteger(2,0,0,0)"},
      {bigEndian, 4, true, 0, "BigEndianBinaryInteger(4,1)"},
      {[] { return withEncoding(new PlainDecimalArchitectureUnsigned(), 9); }, 5, true, 0,
       "PlainDecimalUnsigned(5,7)"},
      {[] { return withEncoding(new PlainDecimalArchitectureSignedTypeLS(), 8); }, 5, true, 0,
       "PlainDecimalSeparateSign(5,0,8)"},
      {[] { return withEncoding(new PlainDecimalArchitectureSignedTypeTS(), 8); }, 5, true, 0,
       "PlainDecimalSeparateSign(5,1,8)"},
      {[] { return withEncoding(new PlainDecimalArchitectureSignedTypeLP(), 8); }, 5, true, 0,
       "PlainDecimalOverpunchedSign(5,1,0,8)"},
      {[] { return withEncoding(new PlainDecimalArchitectureSignedTypeTP(), 8); }, 5, true, 0,
       "PlainDecimalOverpunchedSign(5,1,1,8)"},
      {[] { return withEncoding(new PlainDecimalArchitectureSignedTypeLZ(), 8); }, 5, true, 0,
       "PlainDecimalOverpunchedSign(5,0,0,8)"},
      {[] { return withEncoding(new PlainDecimalArchitectureSignedTypeZD(), 13); }, 5, true, 0,
       "PlainDecimalOverpunchedSign(5,0,1,13)"},
      {[] { return withEncoding(new DecimalScientificNotationArchitecture(), 9); }, 20, false, 0,
       "VariableScientificNotation(20,7)"},
      {[] { return withEncoding(new DecimalScientificNotationArchitecture(), 8); }, 20, true, 0,
       "FixedScientificNotation(20,8)"},
      {[] { return new PackedDecimalArchitecture(-2); }, 3, true, 0, "PackedDecimal(3,-2)"},
      {[] { return new VarnholtInternalENArchitecture(); }, 40, false, 0, "InternalEN(40)"},
      {[] { return new OracleNumberArchitecture(); }, 22, true, 0, "OracleNumber()"},
      {[] { return new BitValueArchitecture(); }, 3, true, 0, "Bit(24)"},
      {[] { return new BitValueArchitecture(); }, 12, true, 1, "Bit(12)"},
      {[] { return new ByteSimulatedBitValueArchitecture(); }, 1, true, 0, "ByteSimulatedBit()"},
      {[] { return new DisplayableBitValueArchitecture(); }, 0, false, 0, "DisplayableBit()"},
      {[] { return new DisplayableHexBinaryRawValueArchitecture(); }, 12, true, 1,
       "DisplayableHexRaw(2)"},
      {[] { return new DisplayableBase64BinaryRawValueArchitecture(); }, 30, false, 0,
       "DisplayableBase64Raw(30)"},
      {[] { return new RawValueArchitecture(); }, 16, true, 0, "FixedRaw(16)"},
      {[] { return new RawValueArchitecture(); }, 16, false, 0, "VariableRaw(16)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(designated(c.make(), c.length, c.fixed, c.unit), c.call);
  }
}

// Equality needs the same class and equal parameters. Byte order, scale, null termination and
// encoding are each varied alone, so a parameter left out of a comparison makes its own line fail.
TEST(ValueArchitecturesTest, SameArchitectureComparesParameters) {
  IntArchitecture native, bigEndian, scaled;
  bigEndian.setByteOrder(1);
  scaled.setScale(1);
  EXPECT_TRUE(native.isSameArchitecture(IntArchitecture()));
  EXPECT_FALSE(native.isSameArchitecture(bigEndian));
  EXPECT_FALSE(native.isSameArchitecture(scaled));
  // Both are integer architectures with default settings, so the class alone makes the difference.
  EXPECT_FALSE(native.isSameArchitecture(UIntArchitecture()));
  EXPECT_FALSE(PackedDecimalArchitecture(2).isSameArchitecture(PackedDecimalArchitecture(0)));
  EXPECT_TRUE(OracleNumberArchitecture().isSameArchitecture(OracleNumberArchitecture()));

  CharValueArchitecture plain, terminated;
  plain.setEncoding(8);
  terminated.setEncoding(8);
  // The encodings are set to the same value first, which leaves null termination as the only
  // difference.
  terminated.setNullTerminated(true);
  EXPECT_FALSE(plain.isSameArchitecture(terminated));
  PlainDecimalArchitectureSignedTypeLS ascii, ebcdic;
  ascii.setEncoding(8);
  ebcdic.setEncoding(13);
  EXPECT_FALSE(ascii.isSameArchitecture(ebcdic));
  // clone returns a new object that the caller owns. Comparing it with its original shows that the
  // encoding 13 was copied too.
  std::unique_ptr<ValueArchitecture> copy(static_cast<ValueArchitecture*>(ebcdic.clone()));
  EXPECT_TRUE(copy->isSameArchitecture(ebcdic));
}

std::string filled(const ValueArchitecture& architecture, std::uint32_t length) {
  // The buffer starts as 0xAA bytes, so a position that fillDefault leaves unwritten shows up in
  // the comparison.
  std::string buffer(length, '\xAA');
  architecture.fillDefault(reinterpret_cast<unsigned char*>(buffer.data()), length);
  return buffer;
}

// Signed decimals default to zeros with the plus sign where their form puts it: '{' is an
// overpunched +0, and a separate '+' takes one of the characters. In a field of length 1 the
// separate sign is all that fits. Unsigned decimals default to blanks, like character data.
TEST(ValueArchitecturesTest, DecimalDefaultsAreZeroWithPlusSign) {
  struct Case {
    // The temporaries in the table live as long as the array, because braces bind them directly to
    // this reference member. If Case got a constructor, they would be gone before the loop reads
    // them.
    const ValueArchitecture& architecture;
    std::uint32_t length;
    const char* value;
  } cases[] = {
      {PlainDecimalArchitectureSignedTypeLP(), 5, "{0000"},
      {PlainDecimalArchitectureSignedTypeTP(), 5, "0000{"},
      {PlainDecimalArchitectureSignedTypeLZ(), 5, "00000"},
      {PlainDecimalArchitectureSignedTypeZD(), 5, "00000"},
      {PlainDecimalArchitectureSignedTypeLS(), 5, "+0000"},
      {PlainDecimalArchitectureSignedTypeTS(), 5, "0000+"},
      {PlainDecimalArchitectureUnsigned(), 5, "     "},
      {PlainDecimalArchitectureSignedTypeLS(), 1, "+"},
      {PlainDecimalArchitectureSignedTypeTS(), 1, "+"},
      {CharValueArchitecture(), 3, "   "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(filled(c.architecture, c.length), std::string(c.value, c.length));
  }
  // The expected value is built by count, since a literal of zero bytes would end at its first
  // byte and compare as empty.
  EXPECT_EQ(filled(RawValueArchitecture(), 2), std::string(2, '\0'));
  // The first byte counts the bytes that follow, here one, and 0x80 is how Oracle writes the
  // number zero.
  EXPECT_EQ(filled(OracleNumberArchitecture(), 2), "\x01\x80");
  EXPECT_EQ(filled(BinaryFloatArchitecture(), 4), std::string(4, '\0'));
}

// EXPECT_DEATH runs its statement in a child process, which must end and print a message matching
// the pattern. The patterns hold the number and class name from the message, so changing either
// breaks these tests. GoogleTest runs suites whose names end in DeathTest before the others.
TEST(ValueArchitecturesDeathTest, ValuesWithoutDefaultStop) {
  EXPECT_DEATH(filled(BitValueArchitecture(), 2), "97 in BitValueArchitecture");
  // The length decides here: four bytes have a default of zeros, as tested above, but sixteen stop
  // the process.
  EXPECT_DEATH(filled(BinaryFloatArchitecture(), 16), "91 in BinaryFloatArchitecture");
  EXPECT_DEATH(filled(PackedDecimalArchitecture(), 3), "90 in PackedDecimalArchitecture");
  EXPECT_DEATH(filled(VarnholtInternalENArchitecture(), 3), "66 in VarnholtInternalEN");
  // The same architecture is designated normally with a fixed length; the variable length is what
  // stops it.
  EXPECT_DEATH(designated(new NumericStringArchitecture(), 4, false), "47 in NumericString");
  EXPECT_DEATH(NumericStringArchitecture().isInterpretedData(), "63 in NumericString");
}

TEST(ValueArchitecturesTest, OverpunchTables) {
  using Form0 = PlainDecimalOverpunchedSignByte<OverpunchedForm::Form0>;
  using Form1 = PlainDecimalOverpunchedSignByte<OverpunchedForm::Form1>;
  // encodeSignByte replaces the digit it is pointed at, so the lambda passes its own copy and
  // returns the changed byte.
  auto overpunch0 = [](char sign, unsigned char digit) {
    Form0::encodeSignByte(sign, &digit);
    return digit;
  };
  auto overpunch1 = [](char sign, unsigned char digit) {
    Form1::encodeSignByte(sign, &digit);
    return digit;
  };
  // Form0 writes minus digits 1 to 9 as J to R, so 7 gives P. Form1 writes minus digits from p for
  // 0 upward, so 7 gives w, and leaves plus digits as they are.
  EXPECT_EQ(overpunch0('-', '7'), 'P');
  EXPECT_EQ(overpunch1('-', '7'), 'w');
  EXPECT_EQ(overpunch0('+', '0'), '{');
  EXPECT_EQ(overpunch0('+', '9'), 'I');
  EXPECT_EQ(overpunch0('-', '0'), '}');
  EXPECT_EQ(overpunch1('+', '3'), '3');

  // Decoding takes more bytes than encoding writes. In Form0 '?', '[' and '{' are all +0, '!',
  // ':', ']' and '}' are all -0, and a bare digit is plus. 'S' lies just past 'R', the last minus
  // digit, and is refused. The letters of one form are invalid in the other.
  struct Case {
    int form;
    char byte;
    bool valid;
    char sign;
    int digit;
  } cases[] = {
      {0, '?', true, '+', 0}, {0, '[', true, '+', 0}, {0, '{', true, '+', 0},
      {0, 'A', true, '+', 1}, {0, 'I', true, '+', 9}, {0, '}', true, '-', 0},
      {0, '!', true, '-', 0}, {0, ':', true, '-', 0}, {0, ']', true, '-', 0},
      {0, 'R', true, '-', 9}, {0, '5', true, '+', 5}, {0, 'p', false, 0, 0},
      {0, 'S', false, 0, 0},  {1, 'J', false, 0, 0},  {1, 'y', true, '-', 9},
      {1, 'p', true, '-', 0}, {1, '0', true, '+', 0}, {1, '{', false, 0, 0},
  };
  for (const auto& c : cases) {
    char sign = 0;
    char digitCharacter = 0;
    bool valid = c.form == 0 ? Form0::decodeSignByte(c.byte, sign, digitCharacter)
                             : Form1::decodeSignByte(c.byte, sign, digitCharacter);
    // The digit comes back as a character, so '0' is subtracted to compare it as a number.
    int digit = digitCharacter - '0';
    SCOPED_TRACE(std::string(1, c.byte) + " form " + std::to_string(c.form));
    EXPECT_EQ(valid, c.valid);
    // Sign and digit are compared only when decoding succeeds; after a refusal their contents mean
    // nothing.
    if (c.valid) {
      EXPECT_EQ(sign, c.sign);
      EXPECT_EQ(digit, c.digit);
    }
  }
  char sign = 0;
  // A blank counts as plus in a separate sign position, whereas a digit there is no sign at all.
  EXPECT_TRUE(PlainDecimalSeparateSignByte::decodeSignByte(' ', sign));
  EXPECT_EQ(sign, '+');
  EXPECT_FALSE(PlainDecimalSeparateSignByte::decodeSignByte('0', sign));
}

// Encoding needs a definite '+' or '-'. A blank, which the separate sign accepts when decoding,
// ends the process here.
TEST(ValueArchitecturesDeathTest, OverpunchNeedsASign) {
  unsigned char digit = '1';
  EXPECT_DEATH(PlainDecimalOverpunchedSignByte<OverpunchedForm::Form0>::encodeSignByte(' ', &digit),
               "363 in ValueHandling/implementation/PlainDecimalOverpunchedSignByte");
}

// The nibble 5 is a digit and not a sign, and gives 0 instead of a sign character.
TEST(ValueArchitecturesTest, PackedSignNibbles) {
  const struct {
    unsigned nibble;
    char sign;
  } cases[] = {{0xF, '+'}, {0xB, '-'}, {0xA, '+'}, {0x5, 0}, {0xC, '+'}, {0xD, '-'}, {0xE, '+'}};
  for (const auto& c : cases) EXPECT_EQ(PackedDecimalArchitecture::decodeSignNibble(c.nibble), c.sign);
  // Of the three combinations tested, D comes out only for true with false. With the first
  // argument false the result is C, although the second is false too.
  EXPECT_EQ(PackedDecimalArchitecture::encodeSignNibble(true, true), 0xC);
  EXPECT_EQ(PackedDecimalArchitecture::encodeSignNibble(true, false), 0xD);
  EXPECT_EQ(PackedDecimalArchitecture::encodeSignNibble(false, false), 0xC);
}

// truncateFraction keeps the leading digits and reports the rounding without applying it: 12500
// cut to two digits stays 12 with roundUp set, and the caller has to add the one. Dropping nonzero
// digits gives 257, also when rounding down as in 12400. Dropped zeros cost nothing, so 12000 cut
// to three digits has status 0.
TEST(ValueArchitecturesTest, FractionTruncation) {
  struct Case {
    const char* digits;
    std::uint32_t keep;
    // Without it trailing zeros go as well: 12000 cut to three digits gives 12, with it 120. A
    // fraction of zeros alone becomes empty.
    bool keepZeros;
    const char* kept;
    bool roundUp;
    unsigned status;
  } cases[] = {
      {"12500", 2, false, "12", true, 257},  {"12000", 3, false, "12", false, 0},
      {"12000", 3, true, "120", false, 0},   {"000", 3, false, "", false, 0},
      {"12400", 2, false, "12", false, 257}, {"10", 2, false, "1", false, 0},
  };
  for (const auto& c : cases) {
    const char* digits = c.digits;
    std::uint32_t length = std::strlen(c.digits);
    // Set to the opposite of the expected answer, so that the check fails if truncateFraction does
    // not write it.
    bool roundUp = !c.roundUp;
    unsigned status = 0;
    DisplayableDecimalArchitecture::truncateFraction(c.keep, digits, length, roundUp, status,
                                                     c.keepZeros);
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(std::string(digits, length), c.kept);
    EXPECT_EQ(roundUp, c.roundUp);
    EXPECT_EQ(status, c.status);
  }
}

// Integers are cut from the front, keeping the low digits: 10123 cut to three gives 123 with 258
// because a nonzero digit is lost, while 00123 gives the same digits without loss. Leading zeros
// go even when there is room, as 0012 becomes 12, but 000 keeps one 0.
TEST(ValueArchitecturesTest, IntegerTruncationAndNegativeZero) {
  struct Case {
    const char* digits;
    std::uint32_t keep;
    const char* kept;
    unsigned status;
  } cases[] = {{"00123", 3, "123", 0}, {"10123", 3, "123", 258}, {"000", 3, "0", 0},
               {"0012", 4, "12", 0}};
  for (const auto& c : cases) {
    const char* digits = c.digits;
    std::uint32_t length = std::strlen(c.digits);
    unsigned status = 0;
    DisplayableDecimalArchitecture::truncateInteger(c.keep, digits, length, status);
    EXPECT_EQ(std::string(digits, length), c.kept);
    EXPECT_EQ(status, c.status);
  }
  char sign = '-';
  // The minus is dropped only if integer and fraction digits are both zero, so the fraction 01
  // below keeps it.
  DisplayableDecimalArchitecture::normalizeNegativeZero(sign, "000", 3, "00", 2);
  EXPECT_EQ(sign, '+');
  sign = '-';
  DisplayableDecimalArchitecture::normalizeNegativeZero(sign, "000", 3, "01", 2);
  EXPECT_EQ(sign, '-');
  sign = '-';
  const char* integer = "";
  std::uint32_t integerLength = 0;
  // The pointer and length are changed in place: the empty integer part becomes a single 0, so
  // that the value still has a digit to show.
  DisplayableDecimalArchitecture::normalizeNegativeZeroKeepingDigit(true, sign, integer,
                                                                    integerLength, "0", 1);
  EXPECT_EQ(sign, '+');
  EXPECT_EQ(std::string(integer, integerLength), "0");
}

TEST(ValueArchitecturesTest, OracleNumberClearsTheUncountedTail) {
  unsigned char buffer[22];
  std::memset(buffer, 0x55, sizeof buffer);
  // The first byte counts the bytes in use after it, so bytes 1 to 3 belong to the number and 4 to
  // 21 are cleared. Byte 3 is checked because it is the last one that must survive.
  buffer[0] = 3;
  OracleNumberArchitecture().clearUnusedBytes(buffer, 22);
  EXPECT_EQ(buffer[3], 0x55);
  for (int i = 4; i < 22; ++i) EXPECT_EQ(buffer[i], 0) << i;
}

TEST(ValueArchitecturesTest, LargeObjectsTakeTheirObjectsEncoding) {
  LobValueArchitecture empty;
  // An architecture without an object is allowed: it reports the local encoding, and its clone
  // holds no object either.
  empty.setLobObject(nullptr);
  EXPECT_EQ(empty.getEncodingInfo()->getEncoding(), kEncodingLocal);
  std::unique_ptr<LobValueArchitecture> copy(dynamic_cast<LobValueArchitecture*>(empty.clone()));
  EXPECT_EQ(copy->getLobObject(), nullptr);

  ValueFormatImp fixed;
  // The raw pointer is kept because the comparison at the end of the test uses it again; the
  // format it was given to lives until then.
  auto* architecture = new LobValueArchitecture();
  architecture->setLobObject(new FakeLOBObject(true, kEncodingUtf8, "/a"));
  fixed.setArchitecture(architecture);
  fixed.setFixedLength(100, 0);
  RecordingDesignator designator;
  fixed.designateInto(designator);
  // The second argument repeats the length for a fixed format and is 0 for a variable one, as the
  // second designation shows.
  EXPECT_EQ(designator.call, "Lob(100,100,1)");
  EXPECT_TRUE(fixed.isInterpretedData());
  fixed.setVariableLength(100);
  fixed.designateInto(designator);
  EXPECT_EQ(designator.call, "Lob(100,0,1)");

  LobValueArchitecture database;
  database.setLobObject(new FakeLOBObject(false, kEncodingLocal));
  EXPECT_FALSE(database.isInterpretedData());
  EXPECT_FALSE(architecture->isSameArchitecture(database));
}

// The target's flag is asked first: in the first case kind2 is set as well, but only A results.
// Without the flag, kind1 gives A and C, and kind2 gives A and B. With none of them set and the
// same reference on both sides, A, B and C stay false.
TEST(ValueArchitecturesTest, LobConversionInfoAsksTheTargetInOrder) {
  struct Case {
    bool flag, kind1, kind2;
    bool sameReference;
    bool a, b, c;
  } cases[] = {
      {true, false, true, false, true, false, false},
      {false, true, false, false, true, false, true},
      {false, false, true, false, true, true, false},
      {false, false, false, true, false, false, false},
  };
  for (const auto& c : cases) {
    auto* source = new FakeLOBObject(true, 7, "/x");
    // The source is always /x, so the reference chosen here decides whether both sides name the
    // same object.
    auto* target = new FakeLOBObject(true, 7, c.sameReference ? "/x" : "/y");
    target->flag = c.flag;
    target->kind1 = c.kind1;
    target->kind2 = c.kind2;
    std::unique_ptr<LobConversionInfo> info(newLobConversionInfo());
    info->setUp(source, target, true);
    EXPECT_EQ(info->getFlagA(), c.a);
    EXPECT_EQ(info->getFlagB(), c.b);
    EXPECT_EQ(info->getFlagC(), c.c);
    // The true passed as third argument to setUp comes back here.
    EXPECT_TRUE(info->isTargetFixed());
  }
}

// The plain functions work with integers: setting the flag to 5 reads back as 1, so the original
// number is not kept.
TEST(LOBObjectTest, PlainFunctionsReduceTheFlag) {
  FakeLOBObject object(true, 0);
  lobobject_set_flag(&object, 5);
  EXPECT_EQ(lobobject_get_flag(&object), 1);
  // 9 does not count as an explicit encoding, so the answer is 0 even though it has just been set.
  lobobject_set_encoding(&object, 9);
  EXPECT_EQ(lobobject_has_explicit_encoding(&object), 0);
}

}  // namespace
