// Ordering a condition's evaluation tree by depth: which conditions qualify, and the order and
// depth of the trees that do.
#include "engine/definitions/vhopmzb.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhcndin.h"

namespace {

// Condition and value records of one test, kept at fixed addresses.
class Conditions {
 public:
  ValueSpec* constant() { return value(1, nullptr); }
  ValueSpec* nullValue() { return value(8, nullptr); }
  ValueSpec* function() { return value(9, nullptr); }
  // A field value is three linked records: the ValueSpec points to a ValueNode, whose target is
  // the FieldDefinition. Only kind 3 stores fieldValue; for another kind the argument is ignored.
  // Nested value fields are built by passing one field(3, ...) to another.
  ValueSpec* field(int32_t kind, ValueSpec* fieldValue = nullptr) {
    FieldDefinition& f = fields_.emplace_back();
    f.kind = kind;
    if (kind == 3) f.value.value = fieldValue;
    ValueNode& node = valueNodes_.emplace_back();
    node.target = &f;
    node.referenceKind = 1;
    node.resolutionState = 1;
    return value(0, &node);
  }
  // Either operand may be null: the arithmetic case below gives its inner sum no right operand and
  // still expects the condition to qualify.
  ValueSpec* sum(ValueSpec* left, ValueSpec* right) {
    ArithmeticNode& node = arithmetic_.emplace_back();
    node.left = left;
    node.right = right;
    return value(2, &node);
  }
  ValueSpec* choice(ValueSpec* whenTrue, ValueSpec* whenFalse) {
    ConditionalValue& node = choices_.emplace_back();
    node.whenTrue = whenTrue;
    node.whenFalse = whenFalse;
    return value(3, &node);
  }
  // A comparison of two values; a flagged first operand is a source-number test.
  ConditionNode* compare(ValueSpec* left, ValueSpec* right) { return node(4, left, right); }
  // The left operand is a function value, which disqualifies an ordinary comparison. Flag 1 on it
  // is all that sets this node apart from compare(function(), right), so the two table rows
  // together show that the flag decides.
  ConditionNode* sourceTest(ValueSpec* right) {
    ValueSpec* left = function();
    left->valueFlags = 1;
    return node(4, left, right);
  }
  ConditionNode* single(ValueSpec* value) { return node(1, value, nullptr); }
  ConditionNode* both(ConditionNode* a, ConditionNode* b) { return node(2, a, b); }
  ConditionNode* either(ConditionNode* a, ConditionNode* b) { return node(3, a, b); }
  // The reference node holds the NamedCondition as its left operand and the real condition hangs
  // one step further down, so a walk has to follow the name to judge it.
  ConditionNode* named(ConditionNode* inner) {
    NamedCondition& n = named_.emplace_back();
    n.condition = inner;
    ConditionNode* reference = node(5, &n, nullptr);
    reference->reference.resolution = 1;
    return reference;
  }
  // The operands are untyped, so the caller must match them to the kind: for kind 4 the right one
  // is cast to ValueSpec without a check and stored in rightValue, while the other kinds keep it
  // in right.
  ConditionNode* node(int32_t kind, void* left, void* right) {
    ConditionNode& n = nodes_.emplace_back();
    n.nodeKind = kind;
    n.left = left;
    if (kind == 4) {
      n.rightValue = static_cast<ValueSpec*>(right);
    } else {
      n.right = right;
    }
    return &n;
  }

 private:
  ValueSpec* value(int32_t kind, void* node) {
    ValueSpec& v = values_.emplace_back();
    v.valueKind = kind;
    v.node = node;
    return &v;
  }
  // A deque does not move its elements when it grows at the end, so the pointers handed out stay
  // valid while later records are added; a vector could reallocate and leave them dangling.
  std::deque<ValueSpec> values_;
  std::deque<FieldDefinition> fields_;
  std::deque<ValueNode> valueNodes_;
  std::deque<ArithmeticNode> arithmetic_;
  std::deque<ConditionalValue> choices_;
  std::deque<NamedCondition> named_;
  std::deque<ConditionNode> nodes_;
};

// Evaluation trees written as text: a leaf is a letter ("a"), a NOT node "!x", AND "(x&y)" and
// OR "(x|y)". The nodes live in the deque.
class Trees {
 public:
  ConditionEvalNode* parse(const std::string& text) {
    size_t at = 0;
    return parse(text, &at);
  }
  static std::string show(const ConditionEvalNode* node) {
    switch (node->kind) {
      case kEvalLeaf:
        return std::string(1, static_cast<char>(reinterpret_cast<uintptr_t>(node->first)));
      case kEvalNot:
        return "!" + std::string(1, static_cast<char>(reinterpret_cast<uintptr_t>(node->first)));
      default:
        return "(" + show(static_cast<const ConditionEvalNode*>(node->first)) +
               (node->kind == kEvalAnd ? "&" : "|") + show(node->second) + ")";
    }
  }

 private:
  // Each call consumes one operand and leaves the position just behind it. For "(a|b)" the call
  // takes '(' at 0, a nested call takes 'a' at 1, '|' at 2 picks kEvalOr, 'b' is at 3 and ')' at 4
  // is skipped, giving position 5. The text is not checked, so it must be well formed.
  ConditionEvalNode* parse(const std::string& text, size_t* at) {
    ConditionEvalNode& node = nodes_.emplace_back();
    const char c = text[(*at)++];
    if (c == '(') {
      node.first = parse(text, at);
      node.kind = text[(*at)++] == '&' ? kEvalAnd : kEvalOr;
      node.second = parse(text, at);
      ++*at;  // ')'
    } else if (c == '!') {
      // A NOT node stands for its whole operand: the letter after "!" names it.
      node.kind = kEvalNot;
      // The letter's code itself is stored as the pointer value, so first must not be dereferenced
      // for leaf and NOT nodes; show casts it back.
      node.first = reinterpret_cast<void*>(static_cast<uintptr_t>(text[(*at)++]));
    } else {
      node.kind = kEvalLeaf;
      node.first = reinterpret_cast<void*>(static_cast<uintptr_t>(c));
    }
    return &node;
  }
  std::deque<ConditionEvalNode> nodes_;
};

// Leaves and NOT nodes have depth 0, and a binary node is one deeper than its deeper child. In
// "(a|(b&c))" the right child has depth 1 against 0, so the children swap and the result is 2.
TEST(ConditionOrder, TheDeeperChildGoesFirstAndTheDepthIsReturned) {
  struct Case {
    const char* tree;
    const char* ordered;
    int32_t depth;
  };
  const Case cases[] = {
      {"a", "a", 0},
      {"!n", "!n", 0},
      {"(a&b)", "(a&b)", 1},
      {"(a|(b&c))", "((b&c)|a)", 2},
      {"((a&b)|c)", "((a&b)|c)", 2},
      {"(!n&(b|c))", "((b|c)&!n)", 2},
      {"((a|b)&(c&(d|e)))", "(((d|e)&c)&(a|b))", 3},
      {"(a&(b|(c&(d|e))))", "((((d|e)&c)|b)&a)", 4},
      {"((a|b)&(c|d))", "((a|b)&(c|d))", 2},  // equal depths keep their order
  };
  Conditions conditions;
  ConditionNode* plain = conditions.compare(conditions.field(2), conditions.constant());
  for (const Case& c : cases) {
    Trees trees;
    ConditionEvalNode* tree = trees.parse(c.tree);
    // The call rearranges the tree in place, so its text has to be taken afterwards.
    EXPECT_EQ(vhopmzb_order(plain, tree), c.depth) << c.tree;
    EXPECT_EQ(Trees::show(tree), c.ordered) << c.tree;
  }
}

TEST(ConditionOrder, OnlyConditionsWhoseOperandsQualifyAreReordered) {
  Conditions k;
  ValueSpec* layoutField = k.field(2);
  struct Case {
    const char* what;
    ConditionNode* condition;
    bool qualifies;
  };
  const Case cases[] = {
      {"a field against a constant", k.compare(layoutField, k.constant()), true},
      {"AND and OR of comparisons",
       k.either(k.compare(layoutField, k.constant()),
                k.both(k.compare(k.constant(), layoutField), k.compare(layoutField, layoutField))),
       true},
      {"a single value", k.single(layoutField), false},
      {"a single value under an OR",
       k.either(k.compare(layoutField, k.constant()), k.single(layoutField)), false},
      {"the null value", k.compare(layoutField, k.nullValue()), false},
      {"a function call on the left", k.compare(k.function(), k.constant()), false},
      {"a source-number test, whatever its first operand", k.sourceTest(k.constant()), true},
      {"a value field over a field", k.compare(k.field(3, layoutField), k.constant()), true},
      {"a value field over a function call", k.compare(k.field(3, k.function()), k.constant()),
       false},
      {"a value field over a value field over the null value",
       k.compare(k.field(3, k.field(3, k.nullValue())), k.constant()), false},
      {"arithmetic of fields and constants",
       k.compare(k.sum(layoutField, k.sum(k.constant(), nullptr)), k.constant()), true},
      {"arithmetic with a function call",
       k.compare(k.sum(layoutField, k.function()), k.constant()), false},
      {"a choice of a field and a constant",
       k.compare(k.choice(layoutField, k.constant()), k.constant()), true},
      {"a choice with the null value", k.compare(k.choice(layoutField, k.nullValue()), layoutField),
       false},
      {"a named condition that qualifies", k.named(k.compare(layoutField, k.constant())), true},
      {"a named condition over a single value", k.named(k.single(layoutField)), false},
  };
  for (const Case& c : cases) {
    Trees trees;
    ConditionEvalNode* tree = trees.parse("(a|(b&c))");
    // The tree is the same in each row and has depth 2, so a result of 0 can only mean that the
    // condition was turned down, and then the children must still be in their original order.
    EXPECT_EQ(vhopmzb_order(c.condition, tree), c.qualifies ? 2 : 0) << c.what;
    EXPECT_EQ(Trees::show(tree), c.qualifies ? "((b&c)|a)" : "(a|(b&c))") << c.what;
  }
}

TEST(ConditionOrderDeathTest, AnUnknownConditionNodeKindIsAnInternalError) {
  Conditions k;
  ConditionNode* unknown = k.node(6, nullptr, nullptr);
  Trees trees;
  // The unknown node is the second operand of an AND whose first operand qualifies, so the walk
  // has to get past a good comparison to reach it.
  EXPECT_DEATH(vhopmzb_order(k.both(k.compare(k.field(2), k.constant()), unknown),
                             trees.parse("a")),
               "VHOPMZB");
}

}  // namespace
