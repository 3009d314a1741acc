// Small shared routines: numeric texts with an exponent, date/time component keywords, the caller
// part of a source and the bit test.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdefsml.h"

namespace {

using SmallDefinitionRoutinesTest = InvocationTest;

// Each convertible text goes through the routine twice, first with a buffer and a last argument of
// 0, then with a null buffer and a last argument of 1. Both calls must report the same length, so
// a caller can measure first and size its buffer from the answer.
TEST_F(SmallDefinitionRoutinesTest, ExponentTextsAreWrittenOutInFull) {
  struct Case {
    const char* text;
    const char* expected;  // null: not convertible
  };
  // The exponent moves the decimal point: 1.5E-3 moves it three places left and gives 0.0015.
  // Surplus zeros go, so 0012.500 becomes 12.5. With a zero exponent, .5 keeps its missing leading
  // digit while 0.5 keeps its zero. A bare 1E counts as exponent zero, but 1E/ is refused because
  // the character after the marker is no digit.
  const std::vector<Case> cases = {
      {"1.5E3", "1500"},   {"1.5E-3", "0.0015"}, {"12E-1", "1.2"},   {"12E+1", "120"},
      {"0012.500", "12.5"}, {"0.0", "0"},        {"1200", "1200"},  {".5E0", ".5"},
      {"0.5E0", "0.5"},    {"5E-1", "0.5"},      {"1E/", nullptr},  {"1E", "1"},
      {"1E70000", nullptr}, {"1E-70000", nullptr},
  };
  for (const Case& c : cases) {
    char out[64] = {};
    int32_t length = -1;
    const int answer = vh_expand_exponent_text(c.text, static_cast<int32_t>(std::strlen(c.text)),
                                               out, &length, 0);
    // For a refused text the answer alone is checked; the length and the buffer are not looked at.
    if (c.expected == nullptr) {
      EXPECT_EQ(answer, 0) << c.text;
      continue;
    }
    // This has to stop the test on failure: a length still at -1 would turn into a huge size_t in
    // the string built next.
    ASSERT_EQ(answer, 1) << c.text;
    EXPECT_EQ(std::string(out, static_cast<size_t>(length)), c.expected) << c.text;
    int32_t measured = -1;
    EXPECT_EQ(vh_expand_exponent_text(c.text, static_cast<int32_t>(std::strlen(c.text)), nullptr,
                                      &measured, 1),
              1);
    EXPECT_EQ(measured, length) << c.text;
  }
}

TEST_F(SmallDefinitionRoutinesTest, ResultsLongerThanTheLongestEditedNumericAreRefused) {
  int32_t length = 0;
  // 1E300 is a 1 followed by 300 zeros, hence 301 characters. No buffer is needed for that, since
  // the call only measures.
  EXPECT_EQ(vh_expand_exponent_text("1E300", 5, nullptr, &length, 1), 1);
  EXPECT_EQ(length, 301);
  char settings = 0;
  // The context now points at a local variable, so the pointer must be put back to null before the
  // test returns.
  vhctx()->conversionSettings = &settings;  // the longest edited numeric is then 256
  EXPECT_EQ(vh_expand_exponent_text("1E300", 5, nullptr, &length, 1), 0);
  // 1E254 has 255 characters and passes, while 1E255 has 256 and fails. A result as long as the
  // limit is therefore already too long.
  EXPECT_EQ(vh_expand_exponent_text("1E254", 5, nullptr, &length, 1), 1);
  EXPECT_EQ(vh_expand_exponent_text("1E255", 5, nullptr, &length, 1), 0);
  vhctx()->conversionSettings = nullptr;
}

TEST(SmallDefinitionRoutines, DateTimeComponentKeywords) {
  struct Case {
    const char* word;
    int32_t mask;
  };
  // The masks are sums of bits: TIME is 48 + 64 + 128 = 240, and HOUR covers two bits, 16 and 32.
  // Case does not matter, as month shows. The whole word must match, so DAYS gives 0 although it
  // starts with DAY.
  const std::vector<Case> cases = {{"DAY", 1},     {"month", 4},    {"YEAR", 8},
                                   {"DATE", 15},   {"HOUR", 48},    {"MINUTE", 64},
                                   {"SECOND", 128}, {"TIME", 240},  {"WEEK", 0},
                                   {"DAYS", 0}};
  for (const Case& c : cases) {
    // The record wants a writable pointer, so the const is cast away; the text is a string literal
    // and must not be written through it.
    CountedText word{static_cast<int32_t>(std::strlen(c.word)), const_cast<char*>(c.word)};
    EXPECT_EQ(vhisdckw(&word), c.mask) << c.word;
  }
}

TEST(SmallDefinitionRoutines, SeveralBits) {
  struct Case {
    int64_t word;
    int answer;
  };
  // 12 is 8 + 4 and answers 1, while 8 is a single bit and answers 0. A negative word answers 0
  // however many bits it has set, as -3 shows.
  for (const Case& c : std::vector<Case>{{8, 0}, {12, 1}, {0, 0}, {-3, 0}, {1, 0}, {3, 1}}) {
    EXPECT_EQ(vh_has_several_bits(c.word), c.answer) << c.word;
  }
}

TEST_F(SmallDefinitionRoutinesTest, OnlyACallerSourceHasACallerPart) {
  InputEntry* caller = nullptr;
  vh_new_caller_input(&caller);
  ASSERT_NE(vhrcs_caller_part(caller), nullptr);
  // A newly made caller source already carries format 9, without any further setup.
  EXPECT_EQ(vhrcs_caller_part(caller)->callerFormat, 9);
  InputEntry* file = nullptr;
  vh_new_file_input(&file, nullptr);
  // The answer for another kind of source is null, so it has to be tested before it is followed.
  EXPECT_EQ(vhrcs_caller_part(file), nullptr);
}

}  // namespace

namespace {

// Outputs with one selection each over comparisons of fields.
class SelectionDispatchTest : public InvocationTest {
 public:  // the case table's builders use the helpers
  // Builds the chain that leads from a condition to its field: node, value specification, value,
  // field. The records live in the fixture's deques, so the returned pointer stays good while more
  // are added.
  ConditionNode* comparison(int32_t comparator, void* field) {
    values_.push_back(ValueNode{});
    values_.back().target = field;
    specs_.push_back(ValueSpec{0, 0, 0, &values_.back()});
    nodes_.push_back(ConditionNode{});
    ConditionNode* node = &nodes_.back();
    node->nodeKind = 4;
    node->comparator = comparator;
    node->left = &specs_.back();
    return node;
  }
  ConditionNode* both(ConditionNode* a, ConditionNode* b) {
    nodes_.push_back(ConditionNode{});
    ConditionNode* node = &nodes_.back();
    // Node kind 2 joins two conditions with AND; kind 4, used above, is a single comparison.
    node->nodeKind = 2;
    node->left = a;
    node->right = b;
    return node;
  }
  // An output selecting by the condition (none: an output without a selection).
  void output(ConditionNode* condition, int32_t action = 0, bool second = false) {
    // Appends one output to the task's list. The second flag chains an empty selection item behind
    // the first, which is enough to give the output two selections.
    outputs_.push_back(OutputEntry{});
    OutputEntry* entry = &outputs_.back();
    if (condition != nullptr) {
      selections_.push_back(SelectionItem{});
      entry->selections = &selections_.back();
      entry->selections->action = action;
      entry->selections->condition = condition;
      if (second) {
        selections_.push_back(SelectionItem{});
        entry->selections->nextSelection = &selections_.back();
      }
    }
    // A null tail means an empty list, so the new entry becomes the head as well; otherwise it is
    // linked behind the old tail.
    if (task_.outputList.tail != nullptr) task_.outputList.tail->next = entry;
    else task_.outputList.head = entry;
    task_.outputList.tail = entry;
  }
  TaskDefinition task_{};
  // These are deques because push_back on a deque leaves earlier elements where they are. The
  // nodes point at one another, and a growing vector would move them and leave those pointers
  // dangling.
  std::deque<ValueNode> values_;
  std::deque<ValueSpec> specs_;
  std::deque<ConditionNode> nodes_;
  std::deque<SelectionItem> selections_;
  std::deque<OutputEntry> outputs_;
  // The conditions receive the addresses of these two members, which is what makes them two
  // different fields.
  int fieldA_ = 0;
  int fieldB_ = 0;
};

TEST_F(SelectionDispatchTest, RangesAndEqualitiesOfOneFieldCanBeDispatched) {
  output(comparison(1, &fieldA_));
  output(nullptr);
  output(both(comparison(7, &fieldA_), comparison(6, &fieldA_)));
  // The answer matches the two outputs that select. The output without a selection between them is
  // not counted and does not spoil the result.
  EXPECT_EQ(vh_selection_dispatch_outputs(&task_), 2);
}

TEST_F(SelectionDispatchTest, AnyOutputThatDoesNotFitMakesItZero) {
  struct Case {
    const char* what;
    std::function<void(SelectionDispatchTest*)> build;
  };
  const std::vector<Case> cases = {
      {"another field", [](SelectionDispatchTest* t) {
         t->output(t->comparison(1, &t->fieldA_));
         t->output(t->comparison(5, &t->fieldB_));
       }},
      {"not equal", [](SelectionDispatchTest* t) { t->output(t->comparison(2, &t->fieldA_)); }},
      {"an omit", [](SelectionDispatchTest* t) { t->output(t->comparison(1, &t->fieldA_), 2); }},
      {"two selections",
       [](SelectionDispatchTest* t) { t->output(t->comparison(1, &t->fieldA_), 0, true); }},
      {"equality inside an AND", [](SelectionDispatchTest* t) {
         // Both comparisons are on the same field, so it is the equality, comparator 1, that rules
         // this out; the test above joins comparators 7 and 6 in the same way and is accepted.
         t->output(t->both(t->comparison(1, &t->fieldA_), t->comparison(5, &t->fieldA_)));
       }},
      {"no output selects", [](SelectionDispatchTest* t) { t->output(nullptr); }},
  };
  for (const Case& c : cases) {
    // A fresh task empties the output list. Without it, each case would append to the outputs of
    // the cases before it, and an earlier misfit would go on forcing the answer to zero.
    task_ = TaskDefinition{};
    c.build(this);
    EXPECT_EQ(vh_selection_dispatch_outputs(&task_), 0) << c.what;
  }
}

}  // namespace
