// Constant images, packed multiplication and decimal scaling, and engine-made operands.
#include <cstring>
#include <string>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhctvini.h"
#include "engine/conversions/vhvalopnd.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/conversions/vhpackmul.h"

namespace {

// Two upper-case digits per byte, high half first, so a packed number reads as its digits followed
// by its sign letter.
std::string hex(const void* bytes, int32_t length) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (int32_t i = 0; i < length; ++i) {
    const auto b = static_cast<const unsigned char*>(bytes)[i];
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(PackedMultiply, ProductsSignsAndOverflow) {
  struct Case {
    // Packed operands hold one digit per half-byte, with the sign in the last one: C for plus, D
    // for minus. 12 3C is therefore +123. An operand containing a zero byte needs an explicit
    // length, or the string would end there.
    std::string a, b;
    // A target of n bytes holds 2n - 1 digits beside the sign. Two bytes hold three digits, so 999
    // x 999 = 998001 is refused, while 5535 fits the seven digits of four bytes.
    int32_t outLength;
    int ok;
    std::string product;
  } cases[] = {
      {"\x12\x3C", "\x04\x5C", 4, 1, "0005535C"},        // 123 x 45
      {"\x12\x3D", "\x04\x5C", 4, 1, "0005535D"},        // -123 x 45
      {"\x12\x3D", "\x04\x5D", 4, 1, "0005535C"},        // both negative
      {std::string("\x00\x0D", 2), "\x04\x5C", 3, 1, "00000C"},  // zero keeps a plus sign
      {"\x99\x9C", "\x99\x9C", 2, 0, "000C"},            // 998001 does not fit 3 digits
      {"\x1A\x3C", "\x04\x5C", 4, 0, "0000000C"},        // a bad half-byte
  };
  for (const auto& c : cases) {
    unsigned char out[8];
    EXPECT_EQ(vh_packed_multiply(c.a.data(), static_cast<int32_t>(c.a.size()), c.b.data(),
                                 static_cast<int32_t>(c.b.size()), out, c.outLength),
              c.ok)
        << c.product;
    // The target is compared after a refusal too: it must then hold a valid packed zero of full
    // length, not a partial product.
    EXPECT_EQ(hex(out, c.outLength), c.product);
  }
}

using PackedOutputMultiply = DefinitionsTest;

// The output side's multiplication reports an overflow as 29, never a silent zero.
TEST_F(PackedOutputMultiply, AnOverflowIsReportedNotZero) {
  unsigned char out[4];
  int code = 0;
  // A product that fits is stored: 42, nothing raised.
  CallOutcome outcome = call([&](StateRecord*) {
    // The first member decides whether a failure is raised. Raising ends the invocation, so such
    // calls run inside call(), which turns the raised condition into an error number.
    ConversionStatus status{1, -1, -1};
    code = vhipdml("\x12\x3C", 2, "\x04\x5C", 2, out, 4, &status);
  });
  EXPECT_EQ(code, 42);
  EXPECT_EQ(hex(out, 4), "0005535C");
  EXPECT_EQ(outcome.result.errorNumber, 0);
  // Not asked to raise: the answer is 29 and the target zero.
  ConversionStatus quiet{0, -1, -1};
  // With raising switched off the function returns normally, so it can be called directly and the
  // caller has to look at the returned 29.
  EXPECT_EQ(vhipdml("\x99\x9C", 2, "\x99\x9C", 2, out, 2, &quiet), 29);
  EXPECT_EQ(hex(out, 2), "000C");
  // Asked: 29 is raised and the call ends with error number 1029.
  outcome = call([&](StateRecord*) {
    ConversionStatus status{1, -1, -1};
    vhipdml("\x99\x9C", 2, "\x99\x9C", 2, out, 2, &status);
  });
  EXPECT_EQ(outcome.result.errorNumber, 1029);
}

TEST(DecimalScaleUp, MultipliesDigitStringsBelowThirtyTwoDigits) {
  struct Case {
    std::string digits;
    // The product drops leading zeros, so 00012 x 1000 is "12000" and an all-zero text gives a
    // single "0". The digit limit applies to the input, not to the product: the row of nines is
    // accepted although its result is two digits longer.
    int64_t factor;
    int ok;
    std::string product;
  } cases[] = {
      {"00012", 1000, 1, "12000"},
      {"0000", 10, 1, "0"},
      {"9999999999999999999999999999999", 100, 1, "999999999999999999999999999999900"},
      {"12345678901234567890123456789012", 10, 0, ""},  // 32 digits
      {"12a", 10, 0, ""},
  };
  for (const auto& c : cases) {
    char out[64];
    int32_t n = -1;
    EXPECT_EQ(vh_decimal_scale_up(c.digits.data(), static_cast<int32_t>(c.digits.size()),
                                  c.factor, out, &n),
              c.ok)
        << c.digits;
    // A refused text has no product to compare, so the output and its length are read only after
    // success.
    if (c.ok != 0) EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.product);
  }
}

class ConstantImageTest : public DefinitionsTest {};

TEST_F(ConstantImageTest, BitStringsLargeIntegersAndExponents) {
  // For a bit string the first value word points to the characters and the second is their count.
  // Three repeats of 101 make 101101101, which packs from the high bit into B6 and 80. The
  // returned length counts the 9 bits, not the 2 bytes.
  ConditionOperand bits{};
  bits.constantKind = 2;
  bits.repeatCount = 3;
  bits.valueWords[0] = reinterpret_cast<uintptr_t>("101");
  bits.valueWords[1] = 3;
  void* bytes = nullptr;
  int32_t length = 0, type = 0, bitFlag = 0;
  // The assertion stops the test on a raised error, because the image pointer and length may not
  // have been set then.
  ASSERT_EQ(call([&](StateRecord*) { vhctvini(&bits, &bytes, &length, &type, &bitFlag); })
                .result.errorNumber,
            0);
  EXPECT_EQ(type, 19);
  EXPECT_EQ(bitFlag, 1);
  EXPECT_EQ(length, 9);
  EXPECT_EQ(hex(bytes, 2), "B680");  // 101101101 then zero bits

  // A large integer is passed as a pointer to its 16 packed bytes, here +123, and its image has to
  // equal them byte for byte.
  static const unsigned char packed[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x3C};
  ConditionOperand large{};
  large.constantKind = 4;
  large.valueWords[0] = reinterpret_cast<uintptr_t>(packed);
  ASSERT_EQ(call([&](StateRecord*) { vhctvini(&large, &bytes, &length, &type, &bitFlag); })
                .result.errorNumber,
            0);
  EXPECT_EQ(type, 6);
  EXPECT_EQ(length, 16);
  EXPECT_EQ(hex(bytes, 16), hex(packed, 16));

  // Here the word order is the reverse of the bit string's: the length comes first and the pointer
  // second. The exponent is worked out, so 1.25E2 turns into the plain digits 125.
  ConditionOperand number{};
  number.constantKind = 5;
  number.valueWords[0] = 6;
  number.valueWords[1] = reinterpret_cast<uintptr_t>("1.25E2");
  ASSERT_EQ(call([&](StateRecord*) { vhctvini(&number, &bytes, &length, &type, &bitFlag); })
                .result.errorNumber,
            0);
  EXPECT_EQ(type, 16);
  EXPECT_EQ(std::string(static_cast<const char*>(bytes), static_cast<size_t>(length)), "125");
}

TEST_F(ConstantImageTest, OperandsReferToTheirFields) {
  FieldDefinition field{};
  ValueSpec* byName = vhgvnfds(&field, nullptr);
  EXPECT_EQ(byName->valueKind, 0);
  EXPECT_EQ(static_cast<ValueNode*>(byName->node)->referenceKind, 2);
  // The first argument becomes the node's operator. A valueKind of 2 says that node is an
  // ArithmeticNode, whereas the single reference above has kind 0 and a ValueNode, so the kind has
  // to be checked before the cast.
  ValueSpec* pair = vh_make_field_pair_value(2, &field, nullptr, &field, nullptr);
  ASSERT_EQ(pair->valueKind, 2);
  const auto* product = static_cast<const ArithmeticNode*>(pair->node);
  EXPECT_EQ(product->op, 2);
  EXPECT_EQ(static_cast<ValueNode*>(product->left->node)->target, &field);
  ConditionNode* truth = vh_make_int_condition(7);
  ASSERT_EQ(truth->nodeKind, 1);
  // The integer sits two levels down: the condition's left side is a ValueSpec, whose node is the
  // constant operand that keeps 7 in its first value word.
  EXPECT_EQ(static_cast<ConditionOperand*>(static_cast<ValueSpec*>(truth->left)->node)
                ->valueWords[0],
            7u);
}

}  // namespace
