// Join output filters: the side selections derived from the output's selection, checked against
// an evaluation of the conditions over every joined pair of small records.
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/tests/ValueBuilders.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhjnflt.h"
#include "engine/definitions/vhjoinrec.h"

namespace {

// A record of one side: field -> integer value.
using Record = std::map<const FieldDefinition*, int>;

// Two join sides, each with one join key, feed a single output. A test builds a condition tree and
// passes it to optimiseAndCompare(), which lists the surviving pairs before and after the
// optimiser runs and expects the same list. The small evaluator in holds() works on the condition
// trees directly, so the expected result does not depend on the optimiser.
class JoinFilterTest : public DefinitionsTest {
 protected:
  // Both switches are cleared first, so that a value inherited from the environment cannot turn
  // off what the tests examine.
  void SetUp() override {
    DefinitionsTest::SetUp();
    ::unsetenv("VARNHOLT_NO_JOIN_FILTERING_OPT");
    ::unsetenv("VARNHOLT_NO_JOINKEY_FILTERING_OPT");
    a_ = layout();
    b_ = layout();
    k1_ = layout();
    k2_ = layout();
    // The order matters: the first side added gets number 1 and is the left one, the second gets
    // number 2.
    addSide(k1_);
    addSide(k2_);
    vh_new_file_output(&output_, nullptr);
    task_->outputList.head = task_->outputList.tail = output_;
  }
  // Some tests set these variables, and the environment belongs to the whole process, so they are
  // cleared again for the tests that follow.
  void TearDown() override {
    ::unsetenv("VARNHOLT_NO_JOIN_FILTERING_OPT");
    ::unsetenv("VARNHOLT_NO_JOINKEY_FILTERING_OPT");
    DefinitionsTest::TearDown();
  }

  static FieldDefinition* layout() {
    FieldDefinition* field = nullptr;
    vh_new_layout_field(&field);
    return field;
  }
  void addSide(FieldDefinition* key) {
    JoinSide* side = nullptr;
    vh_new_join_side(&side);
    JoinField* field = nullptr;
    vh_new_join_field(&field);
    field->field = key;
    field->referenceKind = 1;
    field->checkedField = key;
    side->firstJoinField = side->lastJoinField = field;
    // The number is read off the tail before the tail moves on at the end. It tells only first
    // from later, so the fixture holds for two sides at most.
    side->sideNumber = task_->joinSidesTail == nullptr ? 1 : 2;
    if (task_->joinSidesTail != nullptr)
      task_->joinSidesTail->next = side;
    else
      task_->joinSides = side;
    task_->joinSidesTail = side;
  }

  // side.field = value
  static ConditionNode* equals(int32_t side, FieldDefinition* field, int value) {
    ValueSpec* reference = newFieldReference(field);
    // The side number is what lets holds() pick the left or right record for this reference.
    static_cast<ValueNode*>(reference->node)->joinSide = side;
    ConditionNode* node = nullptr;
    vh_new_condition_node(&node);
    node->nodeKind = 4;
    // holds() does not look at the comparator and treats every comparison as equality, so a
    // condition with another comparator would need an addition there.
    node->comparator = 1;
    node->left = reference;
    node->rightValue = newIntegerConstant(value);
    return node;
  }
  // The kind is 2 for AND and 3 for OR, as holds() reads them.
  static ConditionNode* both(int32_t kind, ConditionNode* left, ConditionNode* right) {
    ConditionNode* node = nullptr;
    vh_new_condition_node(&node);
    node->nodeKind = kind;
    node->left = left;
    node->right = right;
    return node;
  }
  void select(int32_t action, ConditionNode* condition) {
    NamedCondition* named = nullptr;
    vh_new_named_condition(&named);
    named->condition = condition;
    named->checkState = 1;
    SelectionItem* item = static_cast<SelectionItem*>(vhgtmps(sizeof(SelectionItem)));
    // Action 0 keeps the records that meet the condition; the tests use 2 to drop them.
    item->action = action;
    item->condition = named;
    item->resolution = 1;
    // The item is both first and last, so a second call replaces the selection instead of adding
    // to it.
    output_->selections = output_->lastSelection = item;
  }

  // Evaluates a condition for a pair: references with a join side read that side's record,
  // references without one read `own` (a side filter's record).
  static bool holds(const ConditionNode* node, const Record& left, const Record& right,
                    const Record* own) {
    switch (node->nodeKind) {
      case 2:
        return holds(static_cast<ConditionNode*>(node->left), left, right, own) &&
               holds(static_cast<ConditionNode*>(node->right), left, right, own);
      case 3:
        return holds(static_cast<ConditionNode*>(node->left), left, right, own) ||
               holds(static_cast<ConditionNode*>(node->right), left, right, own);
      case 5: {
        const auto* named = static_cast<NamedCondition*>(node->left);
        const bool r = holds(named->condition, left, right, own);
        // The negation belongs to the reference, not to the named condition, so one condition can
        // be used both plainly and negated.
        return node->reference.negated != 0 ? !r : r;
      }
      case 4: {
        const auto* reference = static_cast<ValueNode*>(static_cast<ValueSpec*>(node->left)->node);
        const auto* field = static_cast<const FieldDefinition*>(reference->target);
        const Record& record = reference->joinSide == 1 ? left
                               : reference->joinSide == 2 ? right
                                                          : *own;
        const auto* constant = static_cast<ConditionOperand*>(node->rightValue->node);
        // at() throws when the record lacks the field, so a filter placed on the wrong side fails
        // the test instead of quietly comparing a default 0.
        return record.at(field) == static_cast<int>(constant->valueWords[0]);
      }
      default:
        // The failure is recorded but the run goes on, so false is returned just to have a result.
        ADD_FAILURE() << "node kind " << node->nodeKind;
        return false;
    }
  }
  static bool passes(const OutputSelection* selection, const Record& record) {
    // A side without a selection lets each of its records through.
    if (selection == nullptr) return true;
    // The same record stands for left, right and own, so a side filter's references find it
    // whether or not they still carry a side number.
    const bool r = holds(static_cast<NamedCondition*>(selection->condition)->condition, record,
                         record, &record);
    return selection->action == 0 ? r : !r;
  }

  // Which joined pairs (equal join keys) reach the output.
  std::vector<std::string> output(const ConditionNode* condition, int32_t action,
                                  bool withSideFilters) {
    std::vector<std::string> kept;
    // Two values for each field give 2 * 2 * 2 = 8 pairs. The constants in the tests match one
    // value of a field and miss the other, so each comparison is seen both true and false. The key
    // k goes into both records, which makes each pair a joined one.
    for (int a : {4, 5}) for (int b : {7, 8}) for (int k : {5, 6}) {
      Record left{{a_, a}, {k1_, k}};
      Record right{{b_, b}, {k2_, k}};
      // Side filters act on single records, so a pair is lost as soon as either of its records
      // fails.
      if (withSideFilters && (!passes(task_->joinSides->selections, left) ||
                              !passes(task_->joinSidesTail->selections, right)))
        continue;
      if (condition != nullptr) {
        const bool r = holds(condition, left, right, nullptr);
        // An include skips the pair when r is false, an omit when r is true. With action 2 and r
        // true, false != true holds and the pair is dropped.
        if ((action == 0) != r) continue;
      }
      kept.push_back(std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(k));
    }
    return kept;
  }

  // Runs the optimiser and checks that the side filters with what is left of the output's
  // selection keep exactly the pairs the selection alone keeps. Returns whether sides filter.
  int32_t optimiseAndCompare(int32_t action, ConditionNode* condition) {
    select(action, condition);
    // The expected pairs are worked out before the optimiser runs, since it may change the
    // selection or its condition tree.
    const std::vector<std::string> expected = output(condition, action, false);
    int32_t filtered = 0;
    vhJoinOutputFilterOptimizer(task_, &filtered);
    // No selection left means that the side filters must do the whole job, and a null condition
    // makes output() keep each pair they pass.
    const ConditionNode* kept =
        output_->selections == nullptr
            ? nullptr
            : static_cast<NamedCondition*>(output_->selections->condition)->condition;
    // What remains is evaluated with the original action. The loops visit pairs in a fixed order,
    // so the two lists can be compared directly.
    EXPECT_EQ(output(kept, action, true), expected);
    return filtered;
  }

  FieldDefinition* a_ = nullptr;
  FieldDefinition* b_ = nullptr;
  FieldDefinition* k1_ = nullptr;
  FieldDefinition* k2_ = nullptr;
  OutputEntry* output_ = nullptr;
};

TEST_F(JoinFilterTest, IncludeOfAnAndGivesEachSideItsPartAndKeepsTheOutputSelection) {
  // Only 5/7/5 and 5/7/6 survive. The left side can drop a = 4 and the right side b = 8 without
  // losing either.
  EXPECT_EQ(optimiseAndCompare(0, both(2, equals(1, a_, 5), equals(2, b_, 7))), 1);
  ASSERT_NE(task_->joinSides->selections, nullptr);
  ASSERT_NE(task_->joinSidesTail->selections, nullptr);
  EXPECT_EQ(task_->joinSides->selections->action, 0);
  EXPECT_NE(output_->selections, nullptr);  // neither side's part is exact
}

TEST_F(JoinFilterTest, IncludeOfAnOrGivesNoSideCondition) {
  // A left record with a = 4 still reaches the output when it joins b = 7, so neither side may
  // drop anything by itself.
  EXPECT_EQ(optimiseAndCompare(0, both(3, equals(1, a_, 5), equals(2, b_, 7))), 0);
  EXPECT_EQ(task_->joinSides->selections, nullptr);
  EXPECT_EQ(task_->joinSidesTail->selections, nullptr);
}

TEST_F(JoinFilterTest, OmitOfAnOrOmitsOnEachSide) {
  // For an omit the OR can be split: a = 5 alone is enough to lose the pair, and so is b = 7. What
  // remains is 4/8/5 and 4/8/6.
  EXPECT_EQ(optimiseAndCompare(2, both(3, equals(1, a_, 5), equals(2, b_, 7))), 1);
  ASSERT_NE(task_->joinSides->selections, nullptr);
  EXPECT_EQ(task_->joinSides->selections->action, 2);
  EXPECT_NE(output_->selections, nullptr);
}

TEST_F(JoinFilterTest, AJoinKeyConditionIsExactOnBothSidesAndTheOutputSelectionGoes) {
  // Joined records have equal keys, so k1 = 5 on the left implies k2 = 5 on the right and both
  // sides can filter on it. No pair with key 6 is then left for the output selection to remove.
  EXPECT_EQ(optimiseAndCompare(0, equals(1, k1_, 5)), 1);
  ASSERT_NE(task_->joinSidesTail->selections, nullptr);
  const auto* right = static_cast<NamedCondition*>(task_->joinSidesTail->selections->condition);
  const auto* reference =
      static_cast<ValueNode*>(static_cast<ValueSpec*>(right->condition->left)->node);
  EXPECT_EQ(reference->target, k2_);  // the right side's own key field
  EXPECT_EQ(output_->selections, nullptr);
}

TEST_F(JoinFilterTest, WithoutJoinKeysTheOtherSideGetsNothingAndTheSelectionStays) {
  ::setenv("VARNHOLT_NO_JOINKEY_FILTERING_OPT", "1", 1);
  // The result is still 1, because the left side filters on its own field even when the condition
  // is not carried over to the other key.
  EXPECT_EQ(optimiseAndCompare(0, equals(1, k1_, 5)), 1);
  EXPECT_NE(task_->joinSides->selections, nullptr);
  EXPECT_EQ(task_->joinSidesTail->selections, nullptr);
  EXPECT_NE(output_->selections, nullptr);
}

TEST_F(JoinFilterTest, SwitchedOffNothingChanges) {
  ::setenv("VARNHOLT_NO_JOIN_FILTERING_OPT", "1", 1);
  // The comparison inside still runs, so this also shows that the untouched selection gives the
  // same pairs.
  EXPECT_EQ(optimiseAndCompare(0, both(2, equals(1, a_, 5), equals(2, b_, 7))), 0);
  EXPECT_EQ(task_->joinSides->selections, nullptr);
  EXPECT_EQ(task_->joinSidesTail->selections, nullptr);
}

TEST_F(JoinFilterTest, NestedNamedConditionsAndNegationKeepTheResult) {
  // include NOT (L.A = 5 OR R.B = 7) AND L.K = 6, written through a negated named condition.
  NamedCondition* inner = nullptr;
  vh_new_named_condition(&inner);
  // The OR sits under a negation, so a side filter must turn it round: NOT (a = 5 OR b = 7) needs
  // a = 4 and b = 8. Together with key 6, only 4/8/6 is left.
  inner->condition = both(3, equals(1, a_, 5), equals(2, b_, 7));
  inner->checkState = 1;
  ConditionNode* reference = nullptr;
  vh_new_condition_node(&reference);
  reference->nodeKind = 5;
  reference->left = inner;
  reference->reference.resolution = 1;
  reference->reference.negated = 1;
  EXPECT_EQ(optimiseAndCompare(0, both(2, reference, equals(1, k1_, 6))), 1);
}

}  // namespace
