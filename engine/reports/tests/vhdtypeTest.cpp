// The report data types: legal lengths, zeros and ones, arithmetic through the engine's routines,
// the per-invocation manager, and the stops of operations a member does not have.
#include "engine/reports/vhdtype.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/reports/vhdatatypemanager.h"
#include "engine/reports/vhdtedt.h"
#include "engine/reports/vhnumdt.h"

namespace TALVANE_UNITY_ID {

// Runs body inside an invocation whose run context (and so data-type manager) is set up.
void inInvocation(const std::function<void()>& body) {
  int handle = 0;
  callMapped([&](StateRecord*) { body(); }, StatePair{0, 7}, &handle);
  // Ending the invocation drops its state, so the next body starts with a new manager;
  // TheManagerMakesOneObjectPerKind relies on this.
  endAllInvocations();
}

// A value holding a copy of the bytes.
struct Bytes : TLiteral {
  // The length comes from the string, not from a terminator, so packed and integer values may
  // contain zero bytes.
  Bytes(TDataType* type, const std::string& bytes)
      : TLiteral(type, bytes.data(), static_cast<int32_t>(bytes.size())) {}
  std::string text() const { return std::string(data(), static_cast<size_t>(length())); }
};

// Four bytes in the host's order, as the integer types hold them.
std::string u32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string f32(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST(ReportDataTypes, LegalLengthsByKind) {
  struct Case {
    int kind;
    int32_t length;
    bool legal;
  } cases[] = {
      {kTypeLeadingSeparate, 1, false}, {kTypeLeadingSeparate, 2, true},
      {kTypeLeadingSeparate, 32, true}, {kTypeLeadingSeparate, 33, false},
      {kTypeTrailingSeparate, 1, false}, {kTypeUnsignedDecimal, 31, true},
      {kTypeUnsignedDecimal, 32, false}, {kTypeTrailingEmbedded, 0, false},
      {kTypePacked, 16, true}, {kTypePacked, 17, false},
      {kTypeSignedInteger, 32767, true}, {kTypeSignedInteger, 32768, false},
      {kTypeUnsignedInteger, 0, false}, {kTypeFloat, 4, true}, {kTypeFloat, 16, true},
      {kTypeFloat, 12, false}, {kTypeDouble, 8, true}, {kTypeDouble, 4, false},
      {kTypeAlternateFloat, 8, true}, {kTypeAlternateFloat, 16, false},
      {kTypeDatetime, 8, true}, {kTypeDatetime, 4, false}, {kTypeDatetime, 16, false},
      {kTypeEditedNumeric, 65535, true}, {kTypeCharacter, 65535, true},
      {kTypeCharacter, 65536, false}, {kTypeBit, 65535, true}, {kTypeBit, 0, false},
      {kTypeUndefined, 1, false}, {kTypeUndefined, 8, false},
  };
  inInvocation([&] {
    // The cases sit on both sides of the limits. A separate sign takes one byte, so 32 bytes leave
    // 31 digits, the same as unsigned decimal's 31; 16 packed bytes also hold 31 digits and a
    // sign.
    for (const Case& c : cases) {
      EXPECT_EQ(vhdtmgr_get_type(c.kind)->isValidLength(c.length), c.legal)
          << "kind " << c.kind << " length " << c.length;
    }
  });
}

TEST(ReportDataTypes, ExtendedLimitsAreReadWhenTheTypeIsMade) {
  inInvocation([] {
    static int settings = 0;
    void* saved = vhctx()->conversionSettings;
    // Must be set before the three objects below are constructed, since they read their limits
    // then and not at each check.
    vhctx()->conversionSettings = &settings;
    // Made directly rather than through the manager, which would hand out its one object for the
    // kind, perhaps made under other settings.
    TLeadingSeparateSign separate;
    TEditedNumeric edited;
    TCharacter character;
    // Put back before the checks, so the limits seen below can only come from construction. They
    // differ from those in LegalLengthsByKind: separate sign rises from 32 to 256, edited numeric
    // falls from 65535 to 256, and character no longer takes 32768.
    vhctx()->conversionSettings = saved;
    EXPECT_TRUE(separate.isValidLength(256));
    EXPECT_FALSE(separate.isValidLength(257));
    EXPECT_TRUE(edited.isValidLength(256));
    EXPECT_FALSE(edited.isValidLength(257));
    EXPECT_FALSE(character.isValidLength(32768));
  });
}

TEST(ReportDataTypes, ZerosAndOnes) {
  struct Case {
    int kind;
    int32_t length;
    std::string zero;
  } cases[] = {
      {kTypeTrailingEmbedded, 5, "0000{"},
      {kTypeLeadingEmbedded, 3, "{00"},
      {kTypePacked, 3, std::string("\x00\x00\x0c", 3)},
      {kTypeLeadingSeparate, 4, "+000"},
      {kTypeTrailingSeparate, 4, "000+"},
      {kTypeUnsignedDecimal, 3, "000"},
      {kTypeTrailingEmbedded2, 3, "000"},
      {kTypeLeadingEmbedded2, 3, "000"},
      {kTypeEditedNumeric, 4, "+000"},
      {kTypeSignedInteger, 4, std::string(4, '\0')},
      {kTypeDouble, 8, std::string(8, '\0')},
  };
  // In the expected zeros, { is the digit 0 carrying a plus sign, at whichever end the sign is
  // embedded, and the packed zero ends in the plus sign c.
  inInvocation([&] {
    for (const Case& c : cases) {
      TDataType* type = vhdtmgr_get_type(c.kind);
      // Filled with 'x' so that a byte setZero fails to write shows up in the comparison.
      Bytes value(type, std::string(static_cast<size_t>(c.length), 'x'));
      EXPECT_EQ(type->setZero(value).length(), c.length);
      EXPECT_EQ(value.text(), c.zero) << "kind " << c.kind;
    }
    TDataType* count = vhdtmgr_get_type(kTypeUnsignedInteger);
    Bytes one(count, "xxxx");
    count->setOne(one);
    // The one is a binary integer with its lowest byte first, not a digit character.
    EXPECT_EQ(one.text(), std::string("\x01\x00\x00\x00", 4));
  });
}

TEST(ReportDataTypes, AddCompareAndDivideInPlace) {
  inInvocation([] {
    TDataType* separate = vhdtmgr_get_type(kTypeLeadingSeparate);
    TDataType* count = vhdtmgr_get_type(kTypeUnsignedInteger);
    Bytes total(separate, "+000");
    for (const char* addend : {"+005", "+007", "+009"}) {
      // The sum replaces the left operand and the result is only a status, 0 for success: 0 + 5 +
      // 7 + 9 leaves +021 in total.
      EXPECT_EQ(separate->add(total, Bytes(separate, addend)), 0);
    }
    EXPECT_EQ(total.text(), "+021");
    // The comparison goes by value. As plain bytes '+' sorts before '-', so +021 would wrongly
    // come out below -100.
    EXPECT_EQ(separate->compare(total, Bytes(separate, "-100")), 1);
    EXPECT_EQ(separate->compare(Bytes(separate, "-100"), total), -1);
    EXPECT_EQ(separate->compare(total, Bytes(separate, "+021")), 0);
    // The divisor is a binary unsigned integer whatever the dividend's type, as a count of lines
    // is: 21 / 3 leaves +007 in place, keeping the four bytes.
    EXPECT_TRUE(separate->divide(total, Bytes(count, u32(3))));
    EXPECT_EQ(total.text(), "+007");
    // A carry out of the left is a failed add.
    Bytes full(separate, "+99");
    // 99 + 1 = 100 needs a third digit and the left operand has two. Callers must test the status,
    // since the field cannot hold the sum.
    EXPECT_NE(separate->add(full, Bytes(separate, "+01")), 0);

    TDataType* single = vhdtmgr_get_type(kTypeFloat);
    EXPECT_EQ(single->compare(Bytes(single, f32(1.5f)), Bytes(single, f32(2.5f))), -1);

    TDataType* packed = vhdtmgr_get_type(kTypePacked);
    // 123 + (-7) = 116: the last half byte is the sign, c for plus and d for minus, and the sum
    // keeps the left operand's three bytes.
    Bytes sum(packed, std::string("\x00\x12\x3c", 3));
    EXPECT_EQ(packed->add(sum, Bytes(packed, std::string("\x00\x00\x7d", 3))), 0);
    EXPECT_EQ(sum.text(), std::string("\x00\x11\x6c", 3));

    TDataType* unsignedInt = vhdtmgr_get_type(kTypeUnsignedInteger);
    Bytes n(unsignedInt, u32(4));
    EXPECT_EQ(unsignedInt->add(n, Bytes(unsignedInt, u32(9))), 0);
    EXPECT_EQ(n.text(), u32(13));
    EXPECT_EQ(unsignedInt->compare(n, Bytes(unsignedInt, u32(3))), 1);
  });
}

// The forms the engine has no arithmetic for give no value; the run goes on.
TEST(ReportDataTypes, FormsWithoutArithmeticFailWithoutStopping) {
  inInvocation([] {
    TDataType* single = vhdtmgr_get_type(kTypeFloat);
    Bytes wide(single, std::string(8, '\0'));
    EXPECT_NE(single->add(wide, wide), 0);
    // Without a comparison the answer is 0, the same as for equal values, so a caller cannot tell
    // the two apart by the result.
    EXPECT_EQ(single->compare(wide, wide), 0);
    TDataType* alternate = vhdtmgr_get_type(kTypeAlternateFloat);
    Bytes a(alternate, std::string(4, '\0'));
    EXPECT_NE(alternate->add(a, a), 0);
    // Lets a caller find out beforehand, without trying an add and testing its status.
    EXPECT_FALSE(alternate->canAdd());
    TDataType* signedInt = vhdtmgr_get_type(kTypeSignedInteger);
    // Support depends on the length as well as the kind: the same type adds four-byte integers but
    // has no arithmetic for twelve bytes.
    Bytes longInt(signedInt, std::string(12, '\0'));
    EXPECT_NE(signedInt->add(longInt, longInt), 0);
    EXPECT_EQ(signedInt->compare(longInt, longInt), 0);
    EXPECT_FALSE(vhdtmgr_get_type(kTypeDatetime)->canAdd());
    // Packed values can be added but not compared, which is why a packed maximum in TAggregateTest
    // ends with its flag set.
    EXPECT_FALSE(vhdtmgr_get_type(kTypePacked)->canCompare());
    EXPECT_TRUE(vhdtmgr_get_type(kTypeEditedNumeric)->canDivide());
  });
}

TEST(ReportDataTypes, TheManagerMakesOneObjectPerKind) {
  inInvocation([] {
    TDataTypeManager* manager = vhdatatypemanager_get();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->count, 10);
    TDataType* bit = vhdtmgr_get_type(kTypeBit);
    // One request took count from 10 to 20, so it does not count requests or types in use; kind 19
    // lay beyond the first ten.
    EXPECT_EQ(manager->count, 20);
    EXPECT_NE(dynamic_cast<TBit*>(bit), nullptr);
    // Asking again gives the same pointer, so values of one kind share a single type object within
    // the invocation.
    EXPECT_EQ(vhdtmgr_get_type(kTypeBit), bit);
    EXPECT_EQ(bit->kind, 19u);
    EXPECT_EQ(vhdtmgr_get_type(kTypeDatetime)->lengthHint, 8u);
    EXPECT_EQ(vhdtmgr_get_type(kTypeFloat)->lengthHint, 4u);
  });
  // The growth to 20 stayed with the first invocation; this one has a manager of its own, back at
  // 10.
  inInvocation([] { EXPECT_EQ(vhdatatypemanager_get()->count, 10); });
}

using ReportDataTypesDeathTest = ::testing::Test;

TEST_F(ReportDataTypesDeathTest, BrokenInvariantsStopWithTheirSourceAndCase) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A named kind can be refused too, and it stops at another case than the number 20 below, so the
  // message tells them apart.
  EXPECT_DEATH(inInvocation([] { vhdtmgr_get_type(kTypePositiveLiteral); }), "331 in vhdtmgr");
  EXPECT_DEATH(inInvocation([] { vhdtmgr_get_type(20); }), "366 in vhdtmgr");
  EXPECT_DEATH(inInvocation([] {
                 TDataType* separate = vhdtmgr_get_type(kTypeLeadingSeparate);
                 Bytes v(separate, "+001");
                 // This type has a zero but no one, so callers that may meet it must not call
                 // setOne blindly.
                 separate->setOne(v);
               }),
               "136 in vhdtype");
  EXPECT_DEATH(inInvocation([] {
                 TDataType* digits = vhdtmgr_get_type(kTypeUnsignedDecimal);
                 Bytes v(digits, "006");
                 // The stop is not about the numbers, as 6 / 2 = 3 would fit in the field; this
                 // type is not divided by such an operand at all.
                 digits->divide(v, Bytes(vhdtmgr_get_type(kTypeSignedInteger), u32(2)));
               }),
               "402 in vhunsdec");
}

}  // namespace TALVANE_UNITY_ID
