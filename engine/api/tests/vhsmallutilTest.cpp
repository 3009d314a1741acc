// Small engine utilities: the identifier allocator of an invocation, join-side membership and
// name references from parser operands, and the blank-padded copy.
#include "engine/api/vhsmallutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/Generic/Utilities/IndexableIDAllocator.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhparse.h"

namespace {

class SmallUtilities : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }
  int handle_ = 0;
};

// Identifiers run from 1 to 10000. After that each further call here answers 0, which therefore
// stands for "none left" and is not handed out as an identifier.
TEST_F(SmallUtilities, TheIdentifierAllocatorCountsToTenThousandThenAnswersZero) {
  std::vector<unsigned> tail;
  unsigned first = 0;
  int counted = 0;
  callMapped(
      [&](StateRecord*) {
        IndexableIDAllocator* ids = vhidalloc_new();
        first = ids->allocateID();
        counted = 1;
        // The first identifier was taken above, so the loop asks 9999 times, and counted reaches
        // 10000 only if every answer is the expected one.
        for (unsigned expected = 2; expected <= 10000; ++expected)
          if (ids->allocateID() == expected) ++counted;
        for (int i = 0; i < 3; ++i) tail.push_back(ids->allocateID());
        // The invocation's collector owns it: ending the invocation frees it (checked by the
        // leak checker of the sanitizer build).
      },
      StatePair{0, 7}, &handle_);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(counted, 10000);
  EXPECT_EQ(tail, (std::vector<unsigned>{0, 0, 0}));
}

// Side one lists left and both, side two lists right and both. The shared tail is possible because
// nothing follows it. An input found in both lists gets the answer of the last side, 2, and a task
// without join sides answers 0.
TEST(JoinSideMembership, FirstSideIsOneLastSideIsTwoOtherSourcesZero) {
  InputEntry left{}, right{}, both{}, other{};
  JoinSide sides[2]{};
  sides[0].inputs.head = &left;
  left.next = &both;
  sides[0].inputs.tail = &both;
  sides[0].next = &sides[1];
  sides[1].inputs.head = &right;
  TaskDefinition task{};
  struct Case {
    const InputEntry* source;
    int expected;
  };
  // "both" sits in the first side's list; put it in the second side's too by sharing the tail.
  right.next = &both;
  sides[1].inputs.tail = &both;
  task.joinSides = &sides[0];
  task.joinSidesTail = &sides[1];
  const Case cases[] = {{&left, 1}, {&right, 2}, {&both, 2}, {&other, 0}};
  for (const Case& c : cases) EXPECT_EQ(vhjoin_source_side(&task, c.source), c.expected);
  TaskDefinition noJoin{};
  EXPECT_EQ(vhjoin_source_side(&noJoin, &left), 0);
}

// A word operand carries its length in first and its text in second. The new reference points to
// that same text, so the text must outlive it. An operand of kind kValueNone hands back the
// reference it already holds, and an integer operand gives null even though its first value is
// also 5: the kind decides, not the value.
TEST_F(SmallUtilities, NameReferencesFromWordsAndHeldReferences) {
  callMapped(
      [&](StateRecord*) {
        ParserValue word{};
        word.kind = kValueWord;
        word.first.integer = 5;
        word.second.text = "TOTAL";
        NameReference* made = vhsymref_from_operand(&word);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->length, 5);
        EXPECT_EQ(made->text, word.second.text);
        EXPECT_EQ(made->state, 0);

        ParserValue held{};
        held.kind = kValueNone;
        held.first.pointer = made;
        EXPECT_EQ(vhsymref_from_operand(&held), made);

        ParserValue number{};
        number.kind = kValueInteger;
        number.first.integer = 5;
        EXPECT_EQ(vhsymref_from_operand(&number), nullptr);
      },
      StatePair{0, 7}, &handle_);
}

// A length of -1 is treated like an empty text and gives blanks only, and a target length of 0
// writes nothing. The result is 42 whether the text was cut, padded or copied whole.
TEST(BlankPaddedCopy, CutsOrPadsToTheTargetLength) {
  struct Case {
    const char* text;
    int32_t length;
    int32_t targetLength;
    const char* expected;
  };
  const Case cases[] = {
      {"AB", 2, 4, "AB  "},   {"ABCDEF", 6, 4, "ABCD"}, {"ABCD", 4, 4, "ABCD"},
      {"", 0, 3, "   "},      {"AB", -1, 2, "  "},     {"AB", 2, 0, ""},
  };
  for (const Case& c : cases) {
    // Eight bytes leave room for the check one past the longest target, which is 4.
    char target[8];
    std::memset(target, 'x', sizeof target);
    EXPECT_EQ(vh_copy_blank_padded(c.text, c.length, target, c.targetLength), 42) << c.text;
    EXPECT_EQ(std::string(target, static_cast<size_t>(c.targetLength)), c.expected) << c.text;
    // Nothing past the target is written.
    EXPECT_EQ(target[c.targetLength], 'x') << c.text;
  }
}

}  // namespace
