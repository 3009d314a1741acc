// Values of expressions at run set-up: constants, special values, unary and binary arithmetic,
// and the negation of constants.
#include <cstring>
#include <string>
#include <vector>

#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhcraeid.h"
#include "engine/definitions/vhcrval.h"
#include "engine/definitions/vhflini.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/execution/vhclonemap.h"
#include "engine/definitions/tests/ValueSetupFixture.h"

namespace {

// Turns value trees into run descriptors with create_value_for_operand and checks the type and
// length reported in the FieldProcessingInfo and the descriptor chain behind it. Some tests go on
// to call the routine stored in an arithmetic descriptor, where 42 comes with a stored result and
// 74 with one that is not finite. Others clone a chain as a worker would, and clear the clone map
// before their call ends. The last tests call vh_negate_constant directly, whose refusal is what
// turns a negation into a multiplication. Set-up code runs inside inCall, which gives 0 on
// success.
class CreateValueTest : public ValueSetupTest {};

// memcpy reads the value without requiring the constant's bytes to be aligned for an int32_t.
int32_t int32At(const void* bytes) {
  int32_t value = 0;
  std::memcpy(&value, bytes, 4);
  return value;
}

double doubleAt(const void* bytes) {
  double value = 0;
  std::memcpy(&value, bytes, 8);
  return value;
}

TEST_F(CreateValueTest, NegatingAConstantNegatesItsBytesWithoutArithmetic) {
  FieldProcessingInfo* info = nullptr;
  // Operator 5 is the unary minus. As the operand is a constant, the result remains a four-byte
  // integer constant, whereas a multiplication would have made it a double of eight bytes.
  ASSERT_EQ(inCall([&] { info = create_value_for_operand(&context_, unary(5, integer(5)), nullptr); }), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dataType, 8u);
  EXPECT_EQ(info->length, 4u);
  ASSERT_EQ(info->valueDescriptor->kind, kDescConstant);
  EXPECT_EQ(int32At(info->valueDescriptor->slot[0].pointer), -5);
}

TEST_F(CreateValueTest, NegatingAComputedValueMultipliesItByMinusOneAsADouble) {
  FieldProcessingInfo* info = nullptr;
  ASSERT_EQ(inCall([&] { info = create_value_for_operand(&context_, unary(5, valueOf(4)), nullptr); }), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dataType, 11u);
  EXPECT_EQ(info->length, 8u);
  const ProcessingDescriptor* product = info->valueDescriptor;
  // In an arithmetic descriptor slot 0 is the left operand, slot 2 the right one and slot 3 the
  // operator.
  ASSERT_EQ(product->kind, kDescArithmetic);
  EXPECT_EQ(product->slot[3].word, 2);  // multiplication
  // The page number is converted to a double; the factor is the double constant -1.0.
  const ProcessingDescriptor* left = product->slot[0].descriptor;
  ASSERT_EQ(left->kind, kDescConverted);
  EXPECT_EQ(left->dataType, 11);
  EXPECT_EQ(left->slot[1].descriptor->kind, kDescReportLine);
  const ProcessingDescriptor* factor = product->slot[2].descriptor;
  ASSERT_EQ(factor->kind, kDescConstant);
  EXPECT_EQ(doubleAt(factor->slot[0].pointer), -1.0);
}

TEST_F(CreateValueTest, NegatingAFieldMultipliesItByMinusOneAsADouble) {
  FieldProcessingInfo* info = nullptr;
  FieldProcessingInfo* field = nullptr;
  ASSERT_EQ(inCall([&] {
              FieldDefinition* amount = typedField("AMOUNT", integer(5), 6, 5);
              int32_t previous = 0;
              // The field gets its descriptor before the negation refers to it, so the reference
              // meets a field that is already set up.
              field = vh_field_descriptor_get_or_add(&context_, amount, &previous);
              info = create_value_for_operand(&context_, unary(5, reference(amount)), nullptr);
            }),
            0);
  ASSERT_NE(info, nullptr);
  // A field is not negated in place even when its value is a constant: instead of -5 in the
  // declared type 6, the result is the product of 5.0 and -1.0 in type 11.
  EXPECT_EQ(info->dataType, 11u);
  EXPECT_EQ(info->length, 8u);
  const ProcessingDescriptor* product = info->valueDescriptor;
  ASSERT_EQ(product->kind, kDescArithmetic);
  EXPECT_EQ(product->slot[3].word, 2);
  // The field's value is the constant 5: taken as a double once, at set-up.
  const ProcessingDescriptor* left = product->slot[0].descriptor;
  ASSERT_EQ(left->kind, kDescConstant);
  EXPECT_EQ(left->dataType, 11);
  EXPECT_EQ(doubleAt(left->slot[0].pointer), 5.0);
  EXPECT_EQ(doubleAt(product->slot[2].descriptor->slot[0].pointer), -1.0);
}

TEST_F(CreateValueTest, AConstantThatCannotBeNegatedIsMultiplied) {
  // Type 9 is one that vh_negate_constant refuses, so the negation falls back to the
  // multiplication used for computed values.
  static const char kBits[] = {'\x01', '\x02'};
  FieldProcessingInfo* info = nullptr;
  ASSERT_EQ(inCall([&] {
              info = create_value_for_operand(&context_, unary(5, binary(9, kBits, 2)), nullptr);
            }),
            0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->valueDescriptor->kind, kDescArithmetic);
}

TEST_F(CreateValueTest, AWorkersCopyHasItsOwnBuffersAndSharesConstants) {
  ASSERT_EQ(inCall([&] {
              FieldProcessingInfo* info =
                  create_value_for_operand(&context_, unary(5, valueOf(4)), nullptr);
              ProcessingDescriptor* product = info->valueDescriptor;
              // cloneProc copies the chain below the product as well. Whatever a worker writes
              // while computing, the result buffer, the state record and the counter, must be its
              // own; the factor -1.0 is only read, so both chains may point to the same
              // descriptor.
              ProcessingDescriptor* copy = product->cloneProc(product);
              ASSERT_NE(copy, product);
              EXPECT_NE(copy->slot[4].pointer, product->slot[4].pointer);  // result buffer
              EXPECT_NE(copy->slot[6].pointer, product->slot[6].pointer);  // state record
              EXPECT_EQ(copy->slot[2].descriptor, product->slot[2].descriptor);  // -1.0 shared
              // The counter lies two levels down, under the conversion to double, so this also
              // shows that the copying reaches the end of the chain.
              ProcessingDescriptor* counter = product->slot[0].descriptor->slot[1].descriptor;
              ProcessingDescriptor* counterCopy = copy->slot[0].descriptor->slot[1].descriptor;
              ASSERT_NE(counterCopy, counter);
              EXPECT_NE(counterCopy->slot[0].pointer, counter->slot[0].pointer);
              copy->deleteProc(copy);
              // Deleting the copy must take the counter's entry out of the clone map, or a later
              // lookup would return a descriptor that no longer exists. The original chain must
              // still hold its own counter.
              EXPECT_EQ(vhclonedmemorymap_get_clone(counter), nullptr);
              EXPECT_EQ(product->slot[0].descriptor->slot[1].descriptor, counter);
              vhclonedmemorymap_destroy();
            }),
            0);
}

TEST_F(CreateValueTest, UnaryPlusIsTheOperandUnchanged) {
  FieldProcessingInfo* info = nullptr;
  // Operator 0 with one operand is the unary plus; the constant keeps its integer type, with no
  // step added and no change to double.
  ASSERT_EQ(inCall([&] { info = create_value_for_operand(&context_, unary(0, integer(7)), nullptr); }), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dataType, 8u);
  ASSERT_EQ(info->valueDescriptor->kind, kDescConstant);
  EXPECT_EQ(int32At(info->valueDescriptor->slot[0].pointer), 7);
}

TEST_F(CreateValueTest, BinaryArithmeticWorksInDoubles) {
  FieldProcessingInfo* info = nullptr;
  ASSERT_EQ(inCall([&] {
              // Operator 1 with two operands is subtraction, here 3 minus the record number, so it
              // matters which operand stands in slot 0 and which in slot 2.
              info = create_value_for_operand(&context_, binaryNode(1, integer(3), valueOf(5)), nullptr);
            }),
            0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dataType, 11u);
  const ProcessingDescriptor* node = info->valueDescriptor;
  ASSERT_EQ(node->kind, kDescArithmetic);
  EXPECT_EQ(node->slot[3].word, 1);
  EXPECT_EQ(node->slot[0].descriptor->dataType, 11);
  EXPECT_EQ(node->slot[2].descriptor->dataType, 11);
  // The record number is not a double itself; it sits in slot 1 of the conversion that slot 2 of
  // the subtraction points to.
  EXPECT_EQ(node->slot[2].descriptor->slot[1].descriptor->kind, kDescRecordNumber);
}

// Each operator's descriptor computes in doubles; a result that is not finite leaves the result
// as it was and gives 74.
TEST_F(CreateValueTest, ArithmeticDescriptorsCarryTheirDoubleOperation) {
  const struct {
    // The operators are 0 for addition, 1 for subtraction, 2 for multiplication and 3 for
    // division. An expected -7 is the value result holds before the call: 1 / 0 and 1e300 * 1e300
    // are not finite, so it must still be there afterwards.
    int op;
    double a, b, expected;
    int status;
  } cases[] = {{0, 3, 5, 8, 42},      {1, 3, 5, -2, 42},     {2, 3, 5, 15, 42},
               {3, 1, 4, 0.25, 42},   {3, 1, 0, -7, 74},     {2, 1e300, 1e300, -7, 74}};
  for (const auto& c : cases) {
    FieldProcessingInfo* info = nullptr;
    ASSERT_EQ(inCall([&] {
                // The operands given here only serve to build the descriptor; the numbers of the
                // case go straight to its routine below.
                info = create_value_for_operand(&context_, binaryNode(c.op, integer(3), valueOf(5)),
                                                nullptr);
              }),
              0);
    const ProcessingDescriptor* node = info->valueDescriptor;
    ASSERT_NE(node->routine, nullptr) << c.op;
    // The flag tells that the routine takes two operands, which has to hold before the untyped
    // pointer is called as an ArithmeticRoutine.
    EXPECT_EQ(node->slot[kArithSlotFlags].word & kArithTwoOperand, kArithTwoOperand);
    double result = -7;
    const int status = reinterpret_cast<ArithmeticRoutine>(node->routine)(&c.a, 8, &c.b, 8,
                                                                          &result, 8, 0);
    EXPECT_EQ(status, c.status) << c.op << " " << c.a << " " << c.b;
    EXPECT_EQ(result, c.expected) << c.op << " " << c.a << " " << c.b;
  }
}

TEST_F(CreateValueTest, TextsAddedTogetherAreConcatenated) {
  FieldProcessingInfo* info = nullptr;
  ASSERT_EQ(inCall([&] {
              info = create_value_for_operand(&context_, binaryNode(0, text("abcde"), text("xyz")),
                                              nullptr);
            }),
            0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dataType, 0u);
  // The length is the sum of the two sides, 5 + 3.
  EXPECT_EQ(info->length, 8u);
  EXPECT_EQ(info->fixedLength, 1);
  EXPECT_EQ(info->varyingLength, 0);
  EXPECT_EQ(info->fieldSpan, 1);
  const ProcessingDescriptor* node = info->valueDescriptor;
  ASSERT_EQ(node->kind, kDescArithmetic);
  EXPECT_EQ(node->slot[1].word, 1);  // concatenation
  EXPECT_EQ(bytesOf(node->slot[0].descriptor), "abcde");
  EXPECT_EQ(bytesOf(node->slot[2].descriptor), "xyz");
  ASSERT_NE(node->routine, nullptr);
  // For texts the same routine slot holds a function with other parameters. This flag marks it as
  // a TextJoinRoutine and must be checked before the cast below.
  ASSERT_NE(node->slot[kArithSlotFlags].word & kArithTextJoin, 0);
  EXPECT_EQ(node->slot[kArithSlotFlags].word & kArithVaryingText, 0);
  auto join = reinterpret_cast<TextJoinRoutine>(node->routine);
  // Each side keeps its declared length: a value shorter in the record (one that ends inside
  // the field) is followed by blanks before the second one starts.
  const struct {
    // For "ab" and "xyz" the left side takes its 5 bytes as "ab" and three blanks, then the right
    // side follows, 8 bytes in all. Two empty values still give 8 blanks.
    std::string left, right, expected;
  } cases[] = {{"abcde", "xy", "abcdexy "}, {"ab", "xyz", "ab   xyz"}, {"", "xyz", "     xyz"},
               {"a", "", "a       "},      {"", "", "        "}};
  for (const auto& c : cases) {
    unsigned char* out = nullptr;
    int32_t outLength = -1;
    // join sets out to the place of the result instead of filling a buffer of the caller, so each
    // result is compared before the next call.
    EXPECT_EQ(join(info->valueDescriptor, c.left.data(), static_cast<int32_t>(c.left.size()),
                   c.right.data(), static_cast<int32_t>(c.right.size()), &out, &outLength),
              42);
    ASSERT_EQ(outLength, 8) << c.left << "+" << c.right;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), 8), c.expected)
        << c.left << "+" << c.right;
  }
}

// A concatenation of a varying value: each call gives the two texts at their lengths, in the
// first buffer while they fit, else in a larger one the descriptor keeps; a worker's copy starts
// again from a first buffer of its own.
TEST_F(CreateValueTest, VaryingTextsAreJoinedAtTheirLengthsInABufferThatGrows) {
  ASSERT_EQ(inCall([&] {
              FieldProcessingInfo* left =
                  create_value_for_operand(&context_, text("ab"), nullptr);
              // The info of a constant is changed by hand into that of a varying value of up to
              // 4000 bytes, while the right side stays fixed at 3. That is why vhcraeid is called
              // directly: it takes finished infos, not a value tree.
              left->varyingLength = 1;
              left->fixedLength = 0;
              left->length = 4000;
              FieldProcessingInfo* right =
                  create_value_for_operand(&context_, text("xyz"), nullptr);
              FieldProcessingInfo* info = vhcraeid(&context_, 0, left, right, 0);
              EXPECT_EQ(info->varyingLength, 1);
              EXPECT_EQ(info->fixedLength, 0);
              // The length of a varying result is its upper limit, 4000 + 3, and not the size of
              // the first buffer.
              EXPECT_EQ(info->length, 4003u);
              ProcessingDescriptor* node = info->valueDescriptor;
              ASSERT_NE(node->slot[kArithSlotFlags].word & kArithVaryingText, 0);
              auto join = reinterpret_cast<TextJoinRoutine>(node->routine);
              const auto* first = static_cast<unsigned char*>(node->slot[kArithSlotResult].pointer);
              // 1500 bytes are more than the 1024 of the first buffer, so a single use of this
              // text forces a larger one.
              const std::string longText(1500, 'q');
              struct Case {
                const char* what;
                std::string left;
                std::string right;
              };
              // The order of the cases matters, as they share one descriptor. The results of 5, 3
              // and 3 bytes fit the first buffer, 1503 bytes need a larger one, the 4 bytes after
              // that stay in it, and 4503 bytes outgrow it as well.
              const Case cases[] = {
                  {"both short", "ab", "xyz"},
                  {"an empty left value", "", "xyz"},
                  {"both empty but the fixed right one", "", ""},
                  {"longer than the first buffer", longText, "xyz"},
                  {"short again", "c", "xyz"},
                  {"longer than the grown buffer", longText + longText + longText, "xyz"},
              };
              // Null until a result has exceeded 1024 bytes; from then on the first buffer is not
              // expected again, whatever the length.
              const unsigned char* grown = nullptr;
              for (const Case& c : cases) {
                unsigned char* out = nullptr;
                int32_t length = -1;
                ASSERT_EQ(join(node, c.left.data(), static_cast<int32_t>(c.left.size()),
                               c.right.data(), static_cast<int32_t>(c.right.size()), &out,
                               &length),
                          42)
                    << c.what;
                // The right side is fixed: an empty value of it is blank at its length.
                const std::string want = c.left + (c.right.empty() ? std::string("   ") : c.right);
                EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(length)),
                          want)
                    << c.what;
                // Holds only before the first growth, since a short result after it no longer
                // comes from the first buffer.
                if (want.size() <= 1024 && grown == nullptr) EXPECT_EQ(out, first) << c.what;
                if (want.size() > 1024 || grown != nullptr) {
                  EXPECT_NE(out, first) << c.what;
                  grown = out;  // the larger buffer is kept for shorter values too
                }
              }
              ProcessingDescriptor* copy = node->cloneProc(node);
              ASSERT_NE(copy, node);
              // The original holds a grown buffer by now. The copy must not take over that
              // pointer, or two workers would write their results to the same memory.
              EXPECT_EQ(copy->slot[kArithSlotGrownResult].pointer, nullptr);
              unsigned char* out = nullptr;
              int32_t length = 0;
              // 1500 + 3 bytes do not fit the copy's first buffer either, so this call makes it
              // grow a buffer of its own, which the check on out tells apart from the original's.
              ASSERT_EQ(join(copy, longText.data(), 1500, "xyz", 3, &out, &length), 42);
              EXPECT_EQ(length, 1503);
              EXPECT_NE(out, node->slot[kArithSlotGrownResult].pointer);
              EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 1503), longText + "xyz");
              copy->deleteProc(copy);
              vhclonedmemorymap_destroy();
            }),
            0);
}

// A side that varies but has a fixed length (a delimited field between two offsets of one
// field) keeps that length in the join: its shorter value in a record is followed by blanks;
// a side without a fixed length is taken at its value's length.
TEST_F(CreateValueTest, AVaryingSideOfAFixedLengthKeepsItInTheJoin) {
  ASSERT_EQ(inCall([&] {
              FieldProcessingInfo* left = create_value_for_operand(&context_, text("abc"), nullptr);
              // Only the varying mark is added on the left, so its fixed length of 3 stays in
              // force; on the right the fixed length is taken away as well.
              left->varyingLength = 1;
              FieldProcessingInfo* right =
                  create_value_for_operand(&context_, text("xyz"), nullptr);
              right->varyingLength = 1;
              right->fixedLength = 0;
              FieldProcessingInfo* info = vhcraeid(&context_, 0, left, right, 0);
              EXPECT_EQ(info->varyingLength, 1);
              ProcessingDescriptor* node = info->valueDescriptor;
              auto join = reinterpret_cast<TextJoinRoutine>(node->routine);
              const struct {
                // The left side fills 3 bytes whatever its value: "x" is followed by two blanks
                // before "!", and an empty value gives three blanks before "yz". The right side
                // has no length to fill, so an empty value leaves just "abc".
                std::string left, right, expected;
              } cases[] = {{"x", "!", "x  !"}, {"", "yz", "   yz"}, {"abc", "", "abc"}};
              for (const auto& c : cases) {
                unsigned char* out = nullptr;
                int32_t length = -1;
                ASSERT_EQ(join(node, c.left.data(), static_cast<int32_t>(c.left.size()),
                               c.right.data(), static_cast<int32_t>(c.right.size()), &out,
                               &length),
                          42);
                EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(length)),
                          c.expected)
                    << c.left << "+" << c.right;
              }
            }),
            0);
}

TEST_F(CreateValueTest, TextsCanOnlyBeAdded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(inCall([&] {
                 // The same operator 1 that subtracts numbers has no meaning for texts; vhcraeid
                 // stops instead of building a descriptor.
                 create_value_for_operand(&context_, binaryNode(1, text("ab"), text("c")), nullptr);
               }),
               "2 in vhcraeid");
}

TEST_F(CreateValueTest, RecordNumbersKeepOneCounterPerTarget) {
  // Zero, one and several targets are tried, because the number of counters is taken from the
  // task's output list when the value is created.
  for (int targets : {0, 1, 3}) {
    FieldProcessingInfo* info = nullptr;
    ASSERT_EQ(inCall([&] {
                // The task is used again in each round, so its list must be emptied first;
                // otherwise the last round would find 1 + 3 = 4 targets.
                task_->outputList = OutputList{};
                for (int i = 0; i < targets; ++i) {
                  OutputEntry* output = nullptr;
                  vh_new_caller_output(&output);
                  // Each new output goes to the front of the list. Their order does not matter
                  // here, as only their number is checked.
                  output->next = task_->outputList.head;
                  task_->outputList.head = output;
                }
                info = create_value_for_operand(&context_, valueOf(5), nullptr);
              }),
              0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dataType, 9u);
    EXPECT_EQ(info->length, 8u);
    const ProcessingDescriptor* number = info->valueDescriptor;
    ASSERT_EQ(number->kind, kDescRecordNumber);
    EXPECT_EQ(number->slot[1].word, targets);
    // The counters are looked at only when there are targets; each must start at 0, since it
    // counts the records of one target.
    if (targets > 0) {
      const auto* counters = static_cast<const int32_t*>(number->slot[2].pointer);
      for (int i = 0; i < targets; ++i) EXPECT_EQ(counters[i], 0);
    }
  }
}

TEST_F(CreateValueTest, SpecialValuesHaveTheirTypesAndLengths) {
  struct Case {
    int32_t valueKind;
    int32_t descriptorKind;
    uint32_t type;
    uint32_t length;
    int32_t fixed;
  };
  // The null value is the odd one: it has no bytes, so its length is 0 and it is not marked as
  // fixed, unlike the other two.
  const std::vector<Case> cases = {
      {4, kDescReportLine, 9, 4, 1},
      {7, kDescIndicator, 8, 2, 1},
      {8, kDescNull, 20, 0, 0},
  };
  for (const Case& c : cases) {
    FieldProcessingInfo* info = nullptr;
    ASSERT_EQ(inCall([&] { info = create_value_for_operand(&context_, valueOf(c.valueKind), nullptr); }), 0);
    ASSERT_NE(info, nullptr) << c.valueKind;
    EXPECT_EQ(info->valueDescriptor->kind, c.descriptorKind) << c.valueKind;
    EXPECT_EQ(info->dataType, c.type) << c.valueKind;
    EXPECT_EQ(info->length, c.length) << c.valueKind;
    EXPECT_EQ(info->fixedLength, c.fixed) << c.valueKind;
  }
}

TEST_F(CreateValueTest, ChoicesGiveTheCallersDefault) {
  // The marker is empty and serves by its address alone: for value kind 3 the function must hand
  // back its third argument itself, neither a copy nor a new info.
  FieldProcessingInfo marker{};
  FieldProcessingInfo* info = nullptr;
  ASSERT_EQ(inCall([&] { info = create_value_for_operand(&context_, valueOf(3), &marker); }), 0);
  EXPECT_EQ(info, &marker);
}

// The checks refuse the pairing outside a join (1439) and on a join's sides (1491): outside
// joined records it is a state no task makes.
TEST_F(CreateValueTest, ThePairingOutsideJoinedRecordsStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(inCall([&] { create_value_for_operand(&context_, valueOf(6), nullptr); }),
               "2 in vhcrval");
}

TEST_F(CreateValueTest, TextConstantsAreRepeated) {
  FieldProcessingInfo* info = nullptr;
  ValueSpec* value = text("ab");
  // The count is set on the operand before the value is created, because the repeating is done
  // while the constant is made: 2 bytes taken 3 times give one constant of 6.
  static_cast<ConditionOperand*>(value->node)->repeatCount = 3;
  ASSERT_EQ(inCall([&] { info = create_value_for_operand(&context_, value, nullptr); }), 0);
  EXPECT_EQ(info->dataType, 0u);
  EXPECT_EQ(info->length, 6u);
  EXPECT_EQ(bytesOf(info->valueDescriptor), "ababab");
}

TEST_F(CreateValueTest, AnArithmeticNodeOfAnotherArityStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ValueSpec* value = unary(5, integer(1));
  // The node is built as a unary one and its arity changed afterwards, which gives a mismatch that
  // the helpers do not produce themselves.
  static_cast<ArithmeticNode*>(value->node)->nodeArity = 2;
  EXPECT_DEATH(inCall([&] { create_value_for_operand(&context_, value, nullptr); }),
               "1 in vhaeini");
}

// ---- vh_negate_constant ----

struct Negated {
  int result;
  int32_t type;
  std::string bytes;
};

// Wraps vh_negate_constant so that a case can compare plain values. The outputs start with values
// that a successful call has to replace, and the length passed is that of the given bytes.
Negated negate(const std::string& bytes, int32_t type, const void* settings = nullptr) {
  void* out = nullptr;
  int32_t outType = -1;
  // Starting from a pointer that is not null makes the check below meaningful: the settings must
  // be cleared by the call, on a refusal as well as on success.
  void* outSettings = reinterpret_cast<void*>(1);
  int32_t outLength = -1;
  int result = vh_negate_constant(bytes.data(), type, settings, static_cast<int32_t>(bytes.size()),
                                  &out, &outType, &outSettings, &outLength);
  EXPECT_EQ(outSettings, nullptr);
  // After a refusal neither the bytes nor their length are read; the result then carries an empty
  // text.
  if (result == 0) return {0, outType, ""};
  return {result, outType, std::string(static_cast<const char*>(out), static_cast<size_t>(outLength))};
}

// These give the bytes in the machine's own order, so the expected values match the constants
// whatever that order is.
std::string int32Bytes(int32_t value) { return std::string(reinterpret_cast<char*>(&value), 4); }
std::string doubleBytes(double value) { return std::string(reinterpret_cast<char*>(&value), 8); }

TEST_F(CreateValueTest, EditedNumericTextsChangeTheirSign) {
  struct Case {
    std::string text;
    std::string negated;
  };
  // Leading white space and a plus sign are dropped before the minus is put in front, and a minus
  // already there is removed instead. The text is not checked for digits, so an empty one becomes
  // a lone minus.
  const std::vector<Case> cases = {
      {"  +12", "-12"}, {"12", "-12"}, {"-12", "12"}, {"\t\n-3.5", "3.5"}, {"", "-"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(inCall([&] {
                Negated n = negate(c.text, 16);
                EXPECT_EQ(n.result, 1) << c.text;
                EXPECT_EQ(n.type, 16) << c.text;
                EXPECT_EQ(n.bytes, c.negated) << c.text;
              }),
              0);
  }
}

TEST_F(CreateValueTest, NumbersAreNegatedByType) {
  struct Case {
    const char* what;
    std::string bytes;
    int32_t type;
    int result;
    std::string negated;
  };
  // The smallest integer is refused because its positive counterpart does not fit in 32 bits. A
  // packed number has its sign in the last half byte: C is plus, D minus and F unsigned, so 12 3C
  // becomes 12 3D; zero keeps C, and a 7 there is no sign. Texts with a zero byte are given their
  // length, since they would end at it otherwise.
  const std::vector<Case> cases = {
      {"integer", int32Bytes(5), 8, 1, int32Bytes(-5)},
      {"negative integer", int32Bytes(-17), 8, 1, int32Bytes(17)},
      {"smallest integer", int32Bytes(INT32_MIN), 8, 0, ""},
      {"two-byte integer", std::string("\x05\x00", 2), 8, 0, ""},
      {"double", doubleBytes(2.5), 11, 1, doubleBytes(-2.5)},
      {"packed +123", std::string("\x12\x3C", 2), 6, 1, std::string("\x12\x3D", 2)},
      {"packed -123", std::string("\x12\x3D", 2), 6, 1, std::string("\x12\x3C", 2)},
      {"packed unsigned F", std::string("\x12\x3F", 2), 6, 1, std::string("\x12\x3D", 2)},
      {"packed zero stays positive", std::string("\x00\x0C", 2), 6, 1, std::string("\x00\x0C", 2)},
      {"packed invalid sign", std::string("\x12\x37", 2), 6, 0, ""},
      {"unsigned integer", int32Bytes(5), 9, 0, ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(inCall([&] {
                Negated n = negate(c.bytes, c.type);
                EXPECT_EQ(n.result, c.result) << c.what;
                // A refusal promises no type or bytes, so only its result is compared.
                if (c.result == 1) {
                  EXPECT_EQ(n.type, c.type) << c.what;
                  EXPECT_EQ(n.bytes, c.negated) << c.what;
                }
              }),
              0);
  }
}

TEST_F(CreateValueTest, AConstantWithFormatSettingsIsNotNegated) {
  int32_t settings = 1;
  // The same integer without settings is negated in the test above, so the refusal here comes from
  // the settings alone.
  ASSERT_EQ(inCall([&] { EXPECT_EQ(negate(int32Bytes(5), 8, &settings).result, 0); }), 0);
}

}  // namespace
