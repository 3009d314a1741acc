// Condition evaluation trees over character fields and constants: comparisons, null values,
// short circuits, reordering, caching per side and worker copies.
#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "engine/definitions/tests/RecordConditionFixture.h"
#include "engine/api/vhsmallutil.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/vhcmpnod.h"
#include "engine/definitions/vhcndin.h"
#include "engine/definitions/vhcndopnd.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/conversions/vhrvfld.h"

namespace {

// Builds condition trees from hand-made condition nodes and evaluates them against short records
// held in strings. A test links operands into ConditionNode objects, vhcndin turns these into a
// ConditionEvalNode tree, and vhcondition_evaluate answers 1 or 0 for one record. Engine calls go
// through inCall, whose return value of 0 means that the call ended without a message. The tests
// share context_, which carries the slot allocator while one is set. Later tests look at the built
// tree itself: its order, its cache slots, the compare routine chosen and what a clone shares with
// its master.
class ConditionTest : public RecordConditionTest {
 protected:
  void SetUp() override {
    ValueSetupTest::SetUp();
    // Records are ten bytes long: a_ covers bytes 1 to 3 and b_ bytes 4 to 6. The data "abcxyz"
    // with four blanks therefore gives a_ the value abc and b_ the value xyz.
    useRecords(10);
    a_ = field(1, 3);
    b_ = field(4, 3);
  }
  // Kind 2 joins the operands with AND and kind 3 with OR. The operands are linked, not copied, so
  // a node passed to two calls is shared by both conditions.
  static ConditionNode* both(int32_t kind, ConditionNode* l, ConditionNode* r) {
    ConditionNode* node = nullptr;
    vh_new_condition_node(&node);
    node->nodeKind = kind;
    node->left = l;
    node->right = r;
    return node;
  }
  static ValueSpec* nullValue() { return newValue(8, nullptr); }
  // A negated reference to a named condition holding the condition.
  static ConditionNode* negatedNamed(ConditionNode* condition) {
    NamedCondition* named = nullptr;
    vh_new_named_condition(&named);
    named->condition = condition;
    ConditionNode* reference = nullptr;
    vh_new_condition_node(&reference);
    reference->nodeKind = 5;
    // The left operand is the NamedCondition, not the condition inside it; the builder has to go
    // through the named condition to reach the comparison.
    reference->left = named;
    reference->reference.resolution = 1;
    reference->reference.negated = 1;
    return reference;
  }

  // Builds the tree in a call; returns the message number (0 when built).
  int build(ConditionNode* condition, ConditionEvalNode** tree) {
    return inCall([&] {
      *tree = vhcndin(context_, condition);
      // Every tree made here is reordered as well, so a test that looks at first and second sees
      // the order after reordering, which can differ from the written one.
      vh_reorder_condition(*tree);
    });
  }
  int holds(ConditionEvalNode* tree, const std::string& data) {
    // The record points into data without copying it. Its last member is the number of the source
    // it came from, here source 0.
    ComparedRecord record{reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int32_t>(data.size()), 0};
    // Neither answer is -1, so an evaluation that ends before storing its result cannot pass for a
    // 0 or a 1.
    int result = -1;
    EXPECT_EQ(inCall([&] { result = vhcondition_evaluate(tree, &record, nullptr); }), 0);
    return result;
  }

  FieldDefinition* a_ = nullptr;
  FieldDefinition* b_ = nullptr;
};

TEST_F(ConditionTest, ComparisonsOfAFieldWithTextConstants) {
  struct Case {
    // Operator numbers: 1 equal, 2 not equal, 5 greater, 6 less, 7 greater or equal, 8 less or
    // equal, 9 contains, 10 does not contain.
    int32_t op;
    const char* constant;
    const char* record;
    int expected;
  };
  const std::vector<Case> cases = {
      {1, "abc", "abcxyz    ", 1}, {2, "abc", "abcxyz    ", 0}, {1, "abd", "abcxyz    ", 0},
      {5, "abb", "abcxyz    ", 1}, {6, "abb", "abcxyz    ", 0}, {7, "abc", "abcxyz    ", 1},
      {8, "abb", "abcxyz    ", 0},
      {1, "abcde", "abcxyz    ", 1},  // a longer constant is cut to the field's three bytes
      {1, "ab", "ab xyz    ", 1},     // a shorter one compares as padded with blanks
      {1, "ab", "abcxyz    ", 0},
      {9, "bc", "abcxyz    ", 1},     // contains
      {10, "bc", "abcxyz    ", 0},
      {1, "abc", "ab", 0},            // a record that ends inside the field
  };
  for (const Case& c : cases) {
    ConditionEvalNode* tree = nullptr;
    ASSERT_EQ(build(compare(a_, c.op, newTextConstant(c.constant, 0)), &tree), 0);
    EXPECT_EQ(holds(tree, c.record), c.expected)
        << "op " << c.op << " '" << c.constant << "' on '" << c.record << "'";
  }
}

// ALIAS EQ holds for the records of the named source and of the sources its wildcard expanded
// into (same written number); ALIAS NE for every other record.
TEST_F(ConditionTest, AnAliasTestHoldsForTheRecordsOfItsSources) {
  InputEntry sources[4] = {};
  for (int32_t i = 0; i < 4; ++i) {
    sources[i].number = i;
    // The written numbers are 0, 1, 2 and 2, so naming source 2 also takes in source 3, while
    // sources 0 and 1 stand alone.
    sources[i].writtenNumber = i < 2 ? i : 2;  // sources 2 and 3 come from one written name
    sources[i].next = i < 3 ? &sources[i + 1] : nullptr;
  }
  // In these tests 9 is the equal form and 10 the not equal form. With source 2 named, 9 expects
  // 0, 0, 1, 1 for records of sources 0 to 3; with source 1 named, 10 expects 1, 0, 1, 1.
  const struct {
    int32_t op;
    int32_t named;
    int expected[4];
  } cases[] = {{9, 1, {0, 1, 0, 0}}, {10, 1, {1, 0, 1, 1}}, {9, 2, {0, 0, 1, 1}},
               {10, 0, {0, 1, 1, 1}}};
  for (const auto& c : cases) {
    ConditionNode* node = nullptr;
    vh_new_condition_node(&node);
    node->nodeKind = 4;
    node->comparator = c.op;
    node->left = vh_new_source_number_operand();
    node->rightValue = vh_new_alias_operand(nullptr);
    // The operand refers to the entry in the local array, so the array has to stay in place for as
    // long as the tree is evaluated.
    node->rightValue->node = &sources[c.named];
    ConditionEvalNode* tree = nullptr;
    ASSERT_EQ(build(node, &tree), 0);
    // All four records hold the same bytes, so a difference in the answers can come only from the
    // source number.
    for (uint16_t source = 0; source < 4; ++source) {
      const std::string data = "abcxyz    ";
      ComparedRecord record{reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<int32_t>(data.size()), source};
      int result = -1;
      EXPECT_EQ(inCall([&] { result = vhcondition_evaluate(tree, &record, nullptr); }), 0);
      EXPECT_EQ(result, c.expected[source])
          << "operator " << c.op << ", source " << c.named << ", record of source " << source;
    }
  }
}

TEST_F(ConditionTest, TheNullValueIsEqualOnlyToANullValue) {
  for (int32_t op : {1, 2, 5}) {
    ConditionEvalNode* tree = nullptr;
    ASSERT_EQ(build(compare(a_, op, nullValue()), &tree), 0);
    // A field with a value is neither equal to the null value nor greater than it; of the three
    // operators only 2, not equal, holds.
    EXPECT_EQ(holds(tree, "abcxyz    "), op == 2 ? 1 : 0) << op;
  }
}

TEST_F(ConditionTest, AndOrStopAtTheDecidingOperandAndTheShallowerGoesFirst) {
  // The second operand reads its value through a descriptor whose evaluation ends the call:
  // a condition that evaluates it fails the test.
  auto poisonSecond = [](ConditionEvalNode* tree) {
    // The second operand is a leaf of the evaluation tree, and its first member is the comparison.
    // The descriptor is swapped after the build, so building and reordering have seen an ordinary
    // field.
    auto* leaf = static_cast<ComparisonNode*>(tree->second->first);
    leaf->leftValue = vh_new_processing_descriptor(kDescFunction);
  };
  ConditionEvalNode* tree = nullptr;
  // Both comparisons are false for this record, so whichever goes first already decides the AND as
  // 0.
  ASSERT_EQ(build(both(2, compare(a_, 1, newTextConstant("abd", 0)),
                       compare(b_, 1, newTextConstant("zzz", 0))),
                  &tree),
            0);
  poisonSecond(tree);
  EXPECT_EQ(holds(tree, "abcxyz    "), 0);
  // Only the comparison with abc is true. Two leaves are equally deep, so reordering must keep
  // their written order; were they swapped, the false one would go first and the poisoned one
  // would be evaluated.
  ASSERT_EQ(build(both(3, compare(a_, 1, newTextConstant("abc", 0)),
                       compare(b_, 1, newTextConstant("zzz", 0))),
                  &tree),
            0);
  poisonSecond(tree);
  EXPECT_EQ(holds(tree, "abcxyz    "), 1);

  // (A = abc AND B = xyz) OR B = qqq: the comparison moves before the nested AND.
  ConditionNode* nested = both(2, compare(a_, 1, newTextConstant("abc", 0)),
                               compare(b_, 1, newTextConstant("xyz", 0)));
  ASSERT_EQ(build(both(3, nested, compare(b_, 1, newTextConstant("qqq", 0))), &tree), 0);
  EXPECT_EQ(static_cast<ConditionEvalNode*>(tree->first)->kind, kEvalLeaf);
  EXPECT_EQ(tree->second->kind, kEvalAnd);
  // The first record fails qqq but meets both parts of the AND. The second has xyq in b_, so both
  // sides fail. The third meets qqq at once, and the AND is not needed.
  EXPECT_EQ(holds(tree, "abcxyz    "), 1);
  EXPECT_EQ(holds(tree, "abcxyq    "), 0);
  EXPECT_EQ(holds(tree, "zzzqqq    "), 1);
}

TEST_F(ConditionTest, ANegatedNamedConditionAndTheSideCache) {
  ConditionNode* reference = negatedNamed(compare(a_, 1, newTextConstant("abc", 0)));
  int selection = 0;
  CachedCondition* first = nullptr;
  CachedCondition* second = nullptr;
  ASSERT_EQ(inCall([&] {
              // Both calls pass the same selection and the same reference, and the second has to
              // return the object made by the first instead of building another tree.
              first = vhcnini(context_, &selection, reference);
              second = vhcnini(context_, &selection, reference);
            }),
            0);
  EXPECT_EQ(first, second);  // built once per side
  EXPECT_EQ(first->tree->kind, kEvalNot);
  EXPECT_EQ(holds(first->tree, "abcxyz    "), 0);
  EXPECT_EQ(holds(first->tree, "abdxyz    "), 1);
}

TEST_F(ConditionTest, EveryNodeOfTheSideGetsItsOwnCacheSlot) {
  // Gathers the slot of each node from the root down. A lambda cannot name itself, so it receives
  // itself as the last argument in order to recurse.
  auto collect = [](const ConditionEvalNode* node, std::vector<uint32_t>* slots,
                    auto&& self) -> void {
    if (node == nullptr) return;
    slots->push_back(node->companion);
    // The operand of a NOT is a ConditionNegation that holds the negated tree, not an evaluation
    // node, so it takes its own cast and one more step.
    if (node->kind == kEvalNot) {
      self(static_cast<const ConditionNegation*>(node->first)->negated, slots, self);
    } else if (node->kind == kEvalAnd || node->kind == kEvalOr) {
      self(static_cast<const ConditionEvalNode*>(node->first), slots, self);
      self(node->second, slots, self);
    }
  };
  ConditionNode* reference = negatedNamed(compare(b_, 1, newTextConstant("qqq", 0)));
  // Makes new AND and OR nodes on each call but uses the same negated reference, so two trees
  // built from it share part of their source and must still get separate slots.
  auto condition = [&] {
    return both(3, both(2, compare(a_, 1, newTextConstant("abc", 0)),
                        compare(b_, 1, newTextConstant("xyz", 0))),
                reference);
  };
  // Without an allocator nothing is numbered.
  ConditionEvalNode* plain = nullptr;
  ASSERT_EQ(build(condition(), &plain), 0);
  std::vector<uint32_t> slots;
  collect(plain, &slots, collect);
  // Six nodes: the OR, the AND with its two leaves, the NOT and the leaf below it.
  EXPECT_EQ(slots, std::vector<uint32_t>(6, 0));

  ConditionEvalNode* first = nullptr;
  ConditionEvalNode* second = nullptr;
  // From here on, building a tree also numbers its nodes, because the context now has an
  // allocator.
  ASSERT_EQ(inCall([&] { context_->identifiers = vhidalloc_new(); }), 0);
  ASSERT_EQ(build(condition(), &first), 0);
  ASSERT_EQ(build(condition(), &second), 0);
  slots.clear();
  collect(first, &slots, collect);
  collect(second, &slots, collect);
  std::vector<uint32_t> sorted = slots;
  // Sorted because the order in which nodes are numbered is not fixed here. Two trees of six nodes
  // must use exactly the slots 1 to 12, without a gap or a repeat.
  std::sort(sorted.begin(), sorted.end());
  std::vector<uint32_t> expected(12);
  for (uint32_t i = 0; i < 12; ++i) expected[i] = i + 1;
  EXPECT_EQ(sorted, expected);  // distinct across the side's trees, none left at 0

  // A node keeps the slot it has.
  const uint32_t kept = first->companion;
  // Numbering a node a second time must not move it to another slot.
  ASSERT_EQ(inCall([&] { vhcndin_number_node(context_, first); }), 0);
  EXPECT_EQ(first->companion, kept);

  // Evaluated through one record's result cache the trees answer as without it.
  uint64_t known[1] = {0};
  uint64_t results[1] = {0};
  // One 64-bit word for the known flags and one for the results give 64 slots, enough for slots 1
  // to 12.
  ConditionResultCache cache{known, results, 64};
  // The condition is (a_ = abc AND b_ = xyz) OR NOT b_ = qqq. Only abcqqq fails it: the AND is
  // false and the negation is false too. The other three records answer 1.
  for (const std::string data : {"abcxyz    ", "abcqqq    ", "zzzxyz    ", "zzzabc    "}) {
    // A cached result belongs to one record, so the known flags are cleared before the next. The
    // old result bits may stay, since a slot not marked as known has to be evaluated again.
    known[0] = 0;
    ComparedRecord record{reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int32_t>(data.size()), 0};
    int cachedFirst = -1;
    int cachedSecond = -1;
    ASSERT_EQ(inCall([&] {
                // Both trees use the same cache for the same record. Distinct slots keep the
                // second from picking up a result that the first stored for a different
                // comparison.
                cachedFirst = vhcondition_evaluate(first, &record, &cache);
                cachedSecond = vhcondition_evaluate(second, &record, &cache);
              }),
              0);
    EXPECT_EQ(cachedFirst, holds(plain, data)) << data;
    EXPECT_EQ(cachedSecond, cachedFirst) << data;
  }
  context_->identifiers = nullptr;
}

TEST_F(ConditionTest, UnderALocaleAShorterConstantUsesThePaddedLocaleCompare) {
  if (std::setlocale(LC_COLLATE, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8";
  const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "de_DE.UTF-8");
  ConditionEvalNode* tree = nullptr;
  ASSERT_EQ(build(compare(a_, 1, newTextConstant("ab", 0)), &tree), 0);
  const auto* node = static_cast<const ComparisonNode*>(tree->first);
  // The constant ab is shorter than the three-byte field, and this locale has collating rules, so
  // the build must choose the padded locale compare over a byte compare.
  EXPECT_EQ(node->mode, 2u);
  EXPECT_EQ(node->routine, reinterpret_cast<void*>(&vh_locale_compare_padded));
  EXPECT_EQ(holds(tree, "ab xyz    "), 1);
  std::setlocale(LC_CTYPE, ctype.c_str());
}

// A locale without collating rules orders as bytes: a shorter constant is filled and compared as
// bytes there, and every comparison answers as the padded locale compare of that locale does
// (bytes above 127, NUL, a tab below the fill, the fill itself); a locale with rules keeps its
// own order.
TEST_F(ConditionTest, UnderALocaleThatOrdersAsBytesTheFilledCompareAnswersAsTheLocale) {
  // Copied into strings because a later setlocale call may overwrite the text its earlier result
  // points to.
  const std::string collate = std::setlocale(LC_COLLATE, nullptr);
  const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
  struct Locale {
    const char* name;
    int bytes;
  };
  const std::vector<Locale> locales = {
      {"C", 1}, {"POSIX", 1}, {"C.UTF-8", 1}, {"de_DE.UTF-8", 0}};
  const std::vector<std::string> constants = {"a", "B", "", "\xc3\xa9", std::string("a\0", 2)};
  // Each value is exactly three bytes, the length of a_. A tab shows why the fill matters: against
  // the constant a, filled to a and two blanks, the field a, tab, blank is lower as bytes, because
  // 9 is below 32.
  const std::vector<std::string> fields = {
      "a  ",      "a\t ",     "a\tb", std::string("a\0 ", 3), std::string("\0\0\0", 3),
      "B  ",      "b  ",      "   ",  "\xc3\xa9 ",            "\xc3\xa9\x80", "\x7f  ",
      "aa ",      "A  ",      "\xff\xff\xff"};
  const unsigned char fill = ' ';
  void* fillSlot = nullptr;
  // The fill byte travels inside the pointer-sized parameter itself, in its first byte, and is not
  // pointed to. Copying it with memcpy puts it there whatever the byte order of the machine.
  std::memcpy(&fillSlot, &fill, 1);
  int ran = 0;
  for (const Locale& locale : locales) {
    // A locale that is not installed is passed over; setlocale then returns null and leaves the
    // current one in force.
    if (std::setlocale(LC_COLLATE, locale.name) == nullptr) continue;
    std::setlocale(LC_CTYPE, locale.name);
    ++ran;
    EXPECT_EQ(vh_locale_collates_bytes(), locale.bytes) << locale.name;
    for (int32_t op : {1, 2, 5, 6, 7, 8}) {
      for (const std::string& constant : constants) {
        ConditionEvalNode* tree = nullptr;
        ValueSpec* right = newTextConstant(constant.data(), 0);
        auto* operand = static_cast<ConditionOperand*>(right->node);
        // The length is set by hand because a text constant made from a C string ends at the first
        // NUL. Without this, the constant of a and NUL would count as one byte instead of two.
        operand->valueWords[1] = constant.size();
        ASSERT_EQ(build(compare(a_, op, right), &tree), 0);
        for (const std::string& field : fields) {
          const int32_t l1 = 3;
          const auto l2 = static_cast<int32_t>(constant.size());
          // The compare gets the address of the slot, so each call starts from a fresh copy
          // holding the fill byte.
          void* slot = fillSlot;
          // The direct call is the reference: field length 3, the constant at its own length, and
          // the sign of the result turned into the answer of each operator.
          const int r = vh_locale_compare_padded(
              reinterpret_cast<const unsigned char*>(field.data()),
              reinterpret_cast<const unsigned char*>(constant.data()), &l1, &l2, &slot);
          const int expected = op == 1   ? r == 0
                               : op == 2 ? r != 0
                               : op == 5 ? r > 0
                               : op == 6 ? r < 0
                               : op == 7 ? r >= 0
                                         : r <= 0;
          EXPECT_EQ(holds(tree, field + "xyz    "), expected ? 1 : 0)
              << locale.name << " op " << op << " constant of " << constant.size()
              << " bytes, field byte 0 " << static_cast<int>(static_cast<unsigned char>(field[0]))
              << ", byte 1 " << static_cast<int>(static_cast<unsigned char>(field[1]));
        }
      }
    }
  }
  // Restored before the skip below, which leaves the test at once and would otherwise hand the
  // last locale on to later tests in the process.
  std::setlocale(LC_COLLATE, collate.c_str());
  std::setlocale(LC_CTYPE, ctype.c_str());
  if (ran < 2) GTEST_SKIP() << "fewer than two of the locales are installed";
}

TEST_F(ConditionTest, NumbersCompareByValue) {
  FieldDefinition* packed = field(1, 3);
  packed->layout.positionPart->positional.dataType = 6;  // packed decimal, 5 digits
  // Packed digits take half a byte each and the last half byte is the sign, C for plus and D for
  // minus: 01 23 4C is +01234. Compared as plain bytes, the minus value would come out above the
  // plus value, so the cases below fail unless the numbers are decoded.
  const std::string plus("\x01\x23\x4C       ", 10);   // +1234
  const std::string minus("\x01\x23\x4D       ", 10);  // -1234
  struct Case {
    int32_t op;
    int32_t constant;
    int onPlus;
    int onMinus;
  };
  // Less than 0 holds only for -1234, and less or equal 1234 holds for both records, by equality
  // for the first and by sign for the second.
  const std::vector<Case> cases = {
      {5, 1000, 1, 0}, {1, 1234, 1, 0}, {6, 0, 0, 1}, {8, 1234, 1, 1}, {2, 1234, 0, 1},
  };
  for (const Case& c : cases) {
    ConditionEvalNode* tree = nullptr;
    ASSERT_EQ(build(compare(packed, c.op, newIntegerConstant(c.constant)), &tree), 0) << c.op;
    EXPECT_EQ(holds(tree, plus), c.onPlus) << "op " << c.op << " " << c.constant;
    EXPECT_EQ(holds(tree, minus), c.onMinus) << "op " << c.op << " " << c.constant;
  }
}

TEST_F(ConditionTest, ANumberAloneHoldsWhenItIsNotZero) {
  FieldDefinition* packed = field(1, 2);
  packed->layout.positionPart->positional.dataType = 6;
  ConditionNode* single = nullptr;
  vh_new_condition_node(&single);
  // Kind 1 is a single operand without an operator or a right side.
  single->nodeKind = 1;
  single->left = newFieldReference(packed);
  ConditionEvalNode* tree = nullptr;
  ASSERT_EQ(build(single, &tree), 0);
  // The length 10 is passed explicitly because the data begins with a NUL byte, at which a plain C
  // string would end.
  EXPECT_EQ(holds(tree, std::string("\x00\x5C        ", 10)), 1);  // +5
  EXPECT_EQ(holds(tree, std::string("\x00\x0C        ", 10)), 0);  // +0
  // Minus zero differs from plus zero only in its sign half byte, so the test for zero has to look
  // at the value and not at the bytes.
  EXPECT_EQ(holds(tree, std::string("\x00\x0D        ", 10)), 0);  // -0
}

TEST_F(ConditionTest, WorkersCopyTheTreeAndReleaseOnlyTheirCopies) {
  ConditionEvalNode* tree = nullptr;
  ASSERT_EQ(build(both(2, compare(a_, 1, newTextConstant("abc", 0)),
                       compare(b_, 1, newTextConstant("xyz", 0))),
                  &tree),
            0);
  // Each round releases its copy before the next one is made, so a release that also freed
  // something of the master would show in the evaluation that ends the round or in the next clone.
  for (int worker = 0; worker < 3; ++worker) {
    ConditionEvalNode* copy = nullptr;
    ASSERT_EQ(inCall([&] { copy = tree->clone(tree); }), 0);
    ASSERT_NE(copy, tree);
    EXPECT_NE(copy->first, tree->first);
    const auto* leaf = static_cast<ConditionEvalNode*>(copy->first);
    const auto* comparison = static_cast<const ComparisonNode*>(leaf->first);
    // The way to a comparison is root, leaf, comparison, and all three must be new objects in the
    // copy.
    const auto* master = static_cast<const ComparisonNode*>(
        static_cast<ConditionEvalNode*>(tree->first)->first);
    EXPECT_NE(comparison, master);
    EXPECT_NE(comparison->leftValue, master->leftValue);    // the field's descriptor is copied
    EXPECT_EQ(comparison->rightValue, master->rightValue);  // the constant is shared
    EXPECT_EQ(holds(copy, "abcxyz    "), 1);
    ASSERT_EQ(inCall([&] { copy->destroy(copy); }), 0);
    EXPECT_EQ(holds(tree, "abcxyz    "), 1);  // the master is intact
  }
}

// The operand holder of a negated named condition: a worker's copy holds the worker's copy of
// the held condition and answers as the master does; releasing it leaves the master intact. A
// holder without a condition copies to one without.
TEST_F(ConditionTest, WorkersCopyTheHolderOfANegatedCondition) {
  ConditionEvalNode* tree = nullptr;
  ASSERT_EQ(build(negatedNamed(compare(a_, 1, newTextConstant("abc", 0))), &tree), 0);
  ASSERT_EQ(tree->kind, kEvalNot);
  const auto* master = static_cast<const ConditionNegation*>(tree->first);
  EXPECT_EQ(master->flag, 1);
  for (int worker = 0; worker < 2; ++worker) {
    ConditionEvalNode* copy = nullptr;
    ASSERT_EQ(inCall([&] { copy = tree->clone(tree); }), 0);
    const auto* holder = static_cast<const ConditionNegation*>(copy->first);
    EXPECT_NE(holder, master);
    // A new holder alone is not enough: if it still pointed to the master's condition, releasing
    // the copy would release that condition too.
    EXPECT_NE(holder->negated, master->negated);
    EXPECT_EQ(holds(copy, "abcxyz    "), 0);
    EXPECT_EQ(holds(copy, "abdxyz    "), 1);
    ASSERT_EQ(inCall([&] { copy->destroy(copy); }), 0);
  }
  EXPECT_EQ(holds(tree, "abdxyz    "), 1);
  ASSERT_EQ(inCall([&] {
              // With nothing held, cloning and releasing must both accept a null condition, and
              // the copy has to stay empty.
              ConditionNegation* empty = condition_new_operand_holder();
              ConditionNegation* copy = empty->clone(empty);
              EXPECT_NE(copy, empty);
              EXPECT_EQ(copy->negated, nullptr);
              copy->destroy(copy);
            }),
            0);
}

}  // namespace
