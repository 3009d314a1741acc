// The statement /CONDITION; see vhsacnd.h. Rule numbers are those of grammars/condition.y; the
// value productions from rule 44 on are the shared ones of vhsaexp.
#include "engine/language/vhsacnd.h"

#include "engine/api/vherrframe.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhcndopnd.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhsaexp.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhscan.h"
#include "engine/language/vhsymb.h"

namespace {

// Turns the reductions of one /CONDITION statement into a tree of ConditionNodes and hangs it on
// the task. The parser calls vhsacnd from the leaves upward: value rules build operands through
// vhsa_expression, comparisons and pairing tests become nodes, AND and OR join nodes, and rule 6
// names the finished tree and appends it. Partial results travel as ParserValues on the parser's
// stack, top being the rule's last symbol. A phrase without a record stands for a refused part,
// and the helpers hand this absence upward instead of building half a node.
constexpr std::int32_t kSymbolCondition = 1;
constexpr int kConditionFirstValueRule = 44;
constexpr int kConditionLastRule = 84;

using R = ExpressionRule;
// The shared productions of rules 44-84, in rule order.
constexpr ExpressionRule kConditionValueRules[] = {
    R::kNothing, R::kCloseError,                                        // 44 45 close_parenthesis
    R::kPassOn, R::kAddWithOperator, R::kPlusCode, R::kMinusCode,       // 46-49
    R::kPassOn, R::kMultiply, R::kDivide,                               // 50-52 term
    R::kField, R::kSideField, R::kNumber, R::kString, R::kRepeatedString,  // 53-57 factor
    R::kBits, R::kRepeatedBits, R::kNull, R::kPassOn, R::kSigned,       // 58-62
    R::kParenthesized, R::kFactorError,                                 // 63 64
    R::kPlusCode, R::kMinusCode,                                        // 65 66 sign
    R::kFunctionCall,                                                   // 67
    R::kWordReference, R::kKeywordReference, R::kKeywordReference,      // 68-70 field_reference
    R::kKeywordReference,                                               // 71
    R::kSide1, R::kSide1, R::kSide2, R::kSide2,                         // 72-75 side
    R::kPassOn, R::kKeywordReference, R::kKeywordReference,             // 76-78 function_name
    R::kNothing, R::kOpenError,                                         // 79 80 function_open
    R::kNoArguments, R::kPassOn, R::kFirstArgument, R::kNextArgument,   // 81-84
};
// Compares counts, 84 - 44 + 1 = 41 entries, but cannot see two entries swapped; a reordered
// grammar needs the same move in the table.
static_assert(sizeof kConditionValueRules / sizeof kConditionValueRules[0] ==
              kConditionLastRule - kConditionFirstValueRule + 1);

int setNode(ParserValue* result, ConditionNode* node) {
  vhsa_set_pointer(result, node);
  return kAnswerContinue;
}

// AND (2) or OR (3) of two sub-conditions; a side without a value (after a reported fault)
// leaves the other side alone, so that no node ever holds a missing sub-condition.
int junction(std::int32_t kind, const ParserValue* left, const ParserValue* right,
             ParserValue* result) {
  auto* l = vhsa_record_of<ConditionNode>(left);
  auto* r = vhsa_record_of<ConditionNode>(right);
  if (l == nullptr || r == nullptr) return setNode(result, l != nullptr ? l : r);
  ConditionNode* node = nullptr;
  vh_new_condition_node(&node);
  node->nodeKind = kind;
  // left holds a sub-condition in kinds 2 and 3 but a ValueSpec in kinds 1 and 4, so nodeKind has
  // to be checked before the pointer is used.
  node->left = l;
  node->right = r;
  return setNode(result, node);
}

// A comparison of two operands; none when an operand has no value.
int comparison(const ParserValue* left, const ParserValue* op, const ParserValue* right,
               const SourceLocation* opAt, ParserValue* result) {
  auto* l = vhsa_record_of<ValueSpec>(left);
  auto* r = vhsa_record_of<ValueSpec>(right);
  if (l == nullptr || r == nullptr) return setNode(result, nullptr);
  ConditionNode* node = nullptr;
  vh_new_condition_node(&node);
  node->nodeKind = 4;
  // A refused operator carries no code; the comparison is still built, with comparator 0, a number
  // no operator rule gives.
  node->comparator = op->kind == kPhraseCode ? op->first.integer : 0;
  node->left = l;
  node->rightValue = r;
  node->comparisonLocation = vhsa_position(opAt);
  return setNode(result, node);
}

// n is 1 or 2 for records present on that side alone, 3 for paired ones; the builder gets just the
// number, so the source position is added afterwards.
ConditionNode* pairing(std::int32_t n, const SourceLocation* at) {
  ConditionNode* node = vh_join_pairing_condition(n);
  node->comparisonLocation = vhsa_position(at);
  return node;
}

// Keeps statement order. A null tail means an empty list; if the tail were not moved, the next
// append would overwrite a link and drop this condition.
void appendCondition(TaskDefinition* task, NamedCondition* condition) {
  if (task->namedConditionsTail == nullptr) task->namedConditions = condition;
  else task->namedConditionsTail->next = condition;
  task->namedConditionsTail = condition;
}

}  // namespace

// The order of the steps matters: the range test guards the table index, the frame rules are
// answered first, rules from 44 go to the shared value code, and the switch gets the rest.
int vhsacnd(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kConditionLastRule) vhinterr("vhsacnd", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  if (rule >= kConditionFirstValueRule) {
    // Rule 53, for example, takes entry 53 - 44 = 9, which is kField.
    return vhsa_expression(kConditionValueRules[rule - kConditionFirstValueRule], top, at,
                           reportErrors, result);
  }
  switch (rule) {
    case 6: {  // condition_definition: condition_name or_condition
      vhsa_set_none(result);
      NamedCondition* condition = nullptr;
      vh_new_named_condition(&condition);
      // State 2 stays unless the statement has both a word as its name and a tree; then it drops
      // to 0 below. The condition joins the task's list either way.
      condition->checkState = 2;
      condition->location = vhsa_position(at - 1);
      condition->condition = vhsa_record_of<ConditionNode>(top);
      const ParserValue* name = top - 1;
      if (name->kind == kValueWord) {
        // A condition without a value (after a reported fault) stays unchecked and unused.
        if (condition->condition != nullptr) condition->checkState = 0;
        std::int32_t level = 1;
        vhsymb_define(vhsa_length(name), vhsa_text(name), condition, kSymbolCondition, &level);
        condition->nameLength = vhsa_length(name);
        condition->name = vhsa_text(name);
      }
      appendCondition(task, condition);
      return kAnswerContinue;
    }
    case 7:  // condition_name: WORD
      return vhsa_simple_name(top, at, reportErrors, result);
    case 8:
      return vhsa_error_rule(120, reportErrors, at, result);
    case 9: case 11: case 13: case 15: case 24: case 26: case 27:  // a single sub-phrase
      *result = *top;
      return kAnswerContinue;
    case 10: return junction(3, top - 2, top, result);
    case 12: return junction(2, top - 2, top, result);
    case 14:  // condition_factor: NOT named_condition_reference
      // The mark goes on the reference node made by rule 17, so it negates this one use and leaves
      // the named condition as it is.
      if (auto* node = vhsa_record_of<ConditionNode>(top); node != nullptr)
        node->reference.negated = 1;
      *result = *top;
      return kAnswerContinue;
    // Parentheses leave no node behind; grouping survives as the tree's shape: (A OR B) AND C is a
    // kind 2 node whose left is a kind 3 node.
    case 16:  // condition_factor: '(' or_condition close_parenthesis
      *result = *(top - 1);
      return kAnswerContinue;
    case 17: {  // named_condition_reference: CONDITION condition_name
      if (top->kind != kValueWord) return setNode(result, nullptr);
      return setNode(result, condition_new_reference(vhsymref_from_operand(top),
                                                        vhsa_position(at)));
    }
    case 18: {  // condition_primary: expression -- a value used as a condition
      auto* value = vhsa_record_of<ValueSpec>(top);
      if (value == nullptr) return setNode(result, nullptr);
      ConditionNode* node = nullptr;
      vh_new_condition_node(&node);
      node->nodeKind = 1;
      node->left = value;
      node->comparisonLocation = vhsa_position(at);
      return setNode(result, node);
    }
    case 19:  // comparand comparison_operator comparand
      return comparison(top - 2, top - 1, top, at - 1, result);
    case 20: {  // ALIAS alias_operator condition_name
      // An alias test becomes an ordinary comparison, source number on the left and alias on the
      // right; two local phrase values let comparison be used unchanged.
      if (top->kind != kValueWord) return setNode(result, nullptr);
      ParserValue source{};
      vhsa_set_pointer(&source, vh_new_source_number_operand());
      ParserValue alias{};
      vhsa_set_pointer(&alias, vh_new_alias_operand(vhsymref_from_operand(top)));
      return comparison(&source, top - 1, &alias, at - 1, result);
    }
    case 21:  // comparand regex_expected match_operator comparand
      // The empty regex_expected phrase takes a stack place of its own at top - 2, which puts the
      // left operand at top - 3.
      return comparison(top - 3, top - 1, top, at - 1, result);
    case 22:  // PAIRED
      return setNode(result, pairing(3, at));
    case 23: {  // UNPAIRED: from side 1 only or from side 2 only
      ParserValue one{};
      ParserValue two{};
      vhsa_set_pointer(&one, pairing(1, at));
      vhsa_set_pointer(&two, pairing(2, at));
      return junction(3, &one, &two, result);
    }
    case 25:  // unpaired_side: side UNPAIRED
      return setNode(result, pairing((top - 1)->first.integer, at));
    case 28: {  // match_pattern: REGULAR_EXPRESSION
      // The length is in the low half of first; the high half goes to vhregex_new_literal
      // untouched. An empty pattern is refused before an operand is made.
      const std::int32_t length = top->first.halves.low;
      if (length <= 0) {
        vhsa_set_none(result);
        vhsa_report(917, reportErrors, at);
        return kAnswerError;
      }
      ValueSpec* operand = vh_new_regex_operand();
      operand->node = vhregex_new_literal(top->second.text, length, top->first.halves.high,
                                          vhsa_position(at));
      vhsa_set_pointer(result, operand);
      return kAnswerContinue;
    }
    // These codes end up in the node's comparator. They do not simply rise with the rule numbers:
    // LE gives 8, and GE, the next rule, gives 7.
    case 29: return vhsa_answer_code(result, 1);   // EQ
    case 30: return vhsa_answer_code(result, 2);   // NE
    case 31: return vhsa_answer_code(result, 5);   // GT
    case 32: return vhsa_answer_code(result, 6);   // LT
    case 33: return vhsa_answer_code(result, 8);   // LE
    case 34: return vhsa_answer_code(result, 7);   // GE
    case 35: return vhsa_answer_code(result, 9);   // CT
    case 36: return vhsa_answer_code(result, 10);  // NC
    case 37: return vhsa_error_rule(94, reportErrors, at, result);
    // ALIAS EQ and NE share codes 9 and 10 with CT and NC, not 1 and 2 with EQ and NE, so code
    // that handles those two comparators also meets alias operands.
    case 38: return vhsa_answer_code(result, 9);   // ALIAS EQ
    case 39: return vhsa_answer_code(result, 10);  // ALIAS NE
    case 40: return vhsa_error_rule(94, reportErrors, at, result);
    case 41:  // regex_expected: the next token is read as a regular expression
      // The lexer must be switched before it reads the pattern, so an empty phrase in front of the
      // match operator carries this call.
      vhlxa_expect_regex();
      vhsa_set_none(result);
      return kAnswerContinue;
    case 42: return vhsa_answer_code(result, 11);  // MT
    default: return vhsa_answer_code(result, 12);  // 43 NM
  }
}
