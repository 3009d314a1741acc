// /DERIVEDFIELD, /CONVERTEDFIELD and /CONDITION inside whole task texts through the definition
// call (the first error ends the call), and the value fields and condition trees they build.
#include <gtest/gtest.h>

#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/language/tests/TaskTextFixture.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/tests/StatementCallHarness.h"
#include "engine/language/vhsacaf.h"
#include "engine/functions/VHFunctionNode.h"
#include "include/talvane/varn.h"

namespace TALVANE_UNITY_ID {

// The tests pass a whole text to define() and then walk the records that task() returns. Those
// records are held by the invocation, so they have to be read before endAllInvocations() or
// TearDown() ends it.
class ValueStatements : public TaskTextTest {};

// The parameter is untyped because the records keep their references as plain pointers, so the
// caller must know from the node's kind that a NameReference is there. The reference must not be
// null. The text is copied by its stored length, without relying on a closing zero byte.
std::string nameOf(const void* reference) {
  const auto* name = static_cast<const NameReference*>(reference);
  return std::string(name->text, static_cast<size_t>(name->length));
}

// The field name a value refers to, or "?".
std::string fieldOf(const ValueSpec* value) {
  // Only kind 0 is read as a ValueNode with a name as its target. Constants, arithmetic and
  // function calls carry other kinds and other node types, so they must answer "?" before the cast
  // is reached.
  if (value == nullptr || value->valueKind != 0) return "?";
  return nameOf(static_cast<const ValueNode*>(value->node)->target);
}

// A condition tree written out: (a OR b), (a AND b), field=code=field, V(value), C(name).
std::string shape(const ConditionNode* node) {
  // A missing child is written as "null", so a broken tree shows up as a text difference in the
  // failure message and does not crash the test.
  if (node == nullptr) return "null";
  switch (node->nodeKind) {
    // What left points at depends on nodeKind: a ValueSpec for 1 and 4, another ConditionNode for
    // 2 and 3, a NameReference for 5. The kind therefore has to be known before left is cast.
    case 1: return "V(" + fieldOf(static_cast<const ValueSpec*>(node->left)) + ")";
    case 2:
    case 3:
      return "(" + shape(static_cast<const ConditionNode*>(node->left)) +
             (node->nodeKind == 2 ? " AND " : " OR ") +
             shape(static_cast<const ConditionNode*>(node->right)) + ")";
    case 4:
      // The comparator is printed as its stored number, so "a GT b" becomes "a=5=b". An operand
      // that is not a plain field becomes "?", so a comparison with a constant does not show the
      // constant.
      return fieldOf(static_cast<const ValueSpec*>(node->left)) + "=" +
             std::to_string(node->comparator) + "=" + fieldOf(node->rightValue);
    case 5:
      // Negation is printed for condition references alone; a negated flag on a node of another
      // kind would not be seen in the result.
      return std::string(node->reference.negated != 0 ? "!" : "") + "C(" + nameOf(node->left) + ")";
    default: return "kind" + std::to_string(node->nodeKind);
  }
}

TEST_F(ValueStatements, TaskTextsAndTheirErrorNumbers) {
  struct Case {
    const char* text;
    int errorNumber;
  };
  // Several rows differ in one detail to pin down which rule fires. Three arguments to Mod give
  // 2892, not the 2886 of an unknown function, and "mod" in small letters is accepted, so the name
  // is found whatever its case. A missing opening parenthesis gives 1105 and a missing closing one
  // 1100, in fields and conditions alike. NOT is accepted before CONDITION but gives 1281 before a
  // plain comparison.
  const Case cases[] = {
      {"/DERIVEDFIELD n RECORDNUMBER", 1232},
      {"/DERIVEDFIELD n RECORDNUMBER 10 EN", 0},
      {"/DERIVEDFIELD n PAGENUMBER 4 UINTEGER", 0},
      {"/DERIVEDFIELD x FUNCTIONCALL nosuch(a)", 2886},
      {"/DERIVEDFIELD x FUNCTIONCALL Mod(a, b, c)", 2892},
      {"/DERIVEDFIELD x FUNCTIONCALL mod(a, 7)", 0},
      {"/DERIVEDFIELD x FUNCTIONCALL Mod a, 7)", 1105},
      {"/DERIVEDFIELD s name SUBSTRING 0", 1128},
      {"/DERIVEDFIELD s name SUBSTRING 3 5", 0},
      {"/DERIVEDFIELD s name SUBSTRING 1.5", 1235},
      {"/DERIVEDFIELD s 0 'x' 3 CHARACTER", 1633},
      {"/DERIVEDFIELD s 2.5 'x' 3 CHARACTER", 1235},
      {"/DERIVEDFIELD s 3 'x' 3 CHARACTER", 0},
      {"/DERIVEDFIELD s 0 B\"01\"", 1653},
      {"/DERIVEDFIELD s B\"\"", 1207},
      {"/DERIVEDFIELD a.b 1", 1472},
      {"/DERIVEDFIELD f IF c THEN 1 0", 1233},
      {"/DERIVEDFIELD f IF c 1 ELSE 0", 1239},
      {"/DERIVEDFIELD f IF c THEN 1 ELSE 0 1 CHARACTER", 0},
      {"/DERIVEDFIELD f a EXTRACT //", 1917},
      {"/DERIVEDFIELD f a EXTRACT /(x)/ 'plain'", 1916},
      {"/DERIVEDFIELD f a EXTRACT 'x'", 1918},
      {"/DERIVEDFIELD f a 4 BIGENDIAN CHARACTER", 1961},
      {"/DERIVEDFIELD f a 0 CHARACTER", 1119},
      {"/DERIVEDFIELD f a 70000 BITS", 1113},
      {"/DERIVEDFIELD f a 10 EN 9 2", 1557},
      {"/DERIVEDFIELD f a + * b", 1281},
      {"/DERIVEDFIELD f (a + b", 1100},
      {"/DERIVEDFIELD f TODAY", 1105},
      {"/DERIVEDFIELD f TODAY (YEAR-MM0) UPPER", 0},
      {"/DERIVEDFIELD f a SUBSTRING 2 VIEWAS", 1132},
      {"/DERIVEDFIELD f a 5", 0},
      {"/DERIVEDFIELD f a 5 CHARACTER ASCII", 0},
      {"/DERIVEDFIELD f a EN 10 COMPRESSED", 0},
      {"/DERIVEDFIELD f a 4 INTEGER", 0},
      {"/DERIVEDFIELD f (a + b) * 2 8 EN 6/2", 0},
      {"/DERIVEDFIELD f a (ZZ9.99)", 0},
      {"/DERIVEDFIELD f a TRUNCATE", 0},
      {"/DERIVEDFIELD f a EXTRACT /(x+)-(y)/ '\\2\\1' VIEWAS EN", 0},
      {"/CONVERTEDFIELD n RECORDNUMBER", 1232},
      {"/CONDITION c a MT //", 1917},
      {"/CONDITION c a < > b", 1281},
      {"/CONDITION c (a EQ b", 1100},
      {"/CONDITION c a FOO b", 1094},
      {"/CONDITION c CONDITION x.y", 1472},
      {"/CONDITION c ALIAS GT x", 1094},
      {"/CONDITION c NOT a EQ b", 1281},
      {"/CONDITION a.b x EQ 1", 1472},
      {"/CONDITION c a MT /x+/ AND NOT CONDITION d OR SIDE2 UNPAIRED", 0},
  };
  for (const Case& c : cases) {
    // The returned value is left unchecked because the error number tells both outcomes apart. An
    // accepted text that follows a refused one must read 0, so an old number may not linger.
    define(c.text);
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    endAllInvocations();
  }
}

TEST_F(ValueStatements, ConditionPrecedenceAndOperators) {
  struct Case {
    const char* text;
    const char* shape;
  };
  // In the first row AND binds tighter than OR, so the OR is the root and the AND its right child;
  // the parentheses of the second row turn this round. The rows after that fix the stored
  // comparator numbers for words and signs, for example 2 for NE, 6 for < and 8 for !>.
  const Case cases[] = {
      {"/CONDITION c a EQ x OR b EQ y AND d EQ z", "(a=1=x OR (b=1=y AND d=1=z))"},
      {"/CONDITION c (a EQ x OR b EQ y) AND d EQ z", "((a=1=x OR b=1=y) AND d=1=z)"},
      {"/CONDITION c a NE b", "a=2=b"},
      {"/CONDITION c a GT b", "a=5=b"},
      {"/CONDITION c a < b", "a=6=b"},
      {"/CONDITION c a >= b", "a=7=b"},
      {"/CONDITION c a !> b", "a=8=b"},
      {"/CONDITION c a CT b", "a=9=b"},
      {"/CONDITION c a NC b", "a=10=b"},
      {"/CONDITION c flag", "V(flag)"},
      {"/CONDITION c NOT CONDITION big AND CONDITION small", "(!C(big) AND C(small))"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(define(c.text), 0) << c.text;
    const NamedCondition* named = task()->namedConditions;
    ASSERT_NE(named, nullptr) << c.text;
    EXPECT_EQ(std::string(named->name, static_cast<size_t>(named->nameLength)), "c");
    // Defining a condition leaves it unchecked. The checks come with the run, as
    // ChecksBeforeARunSeeTheParsedRecords shows.
    EXPECT_EQ(named->checkState, 0);
    EXPECT_EQ(shape(named->condition), c.shape) << c.text;
    endAllInvocations();
  }
}

// An opening parenthesis after the condition's name can start a grouped condition or a grouped
// expression, and only the later tokens tell which. Here the root must be a comparison with
// comparator 5 (GT). Its left side is a product, op 2, whose own left side is the sum from the
// parentheses, op 0.
TEST_F(ValueStatements, ParenthesizedExpressionBeforeAComparison) {
  ASSERT_EQ(define("/CONDITION c (a + b) * 2 GT 10"), 0);
  const ConditionNode* node = task()->namedConditions->condition;
  ASSERT_EQ(node->nodeKind, 4);
  EXPECT_EQ(node->comparator, 5);
  const auto* product = static_cast<const ValueSpec*>(node->left);
  // The kind is asserted, not just expected, because node is untyped and the cast below would read
  // a wrong record if the kind differed.
  ASSERT_EQ(product->valueKind, 2);
  const auto* times = static_cast<const ArithmeticNode*>(product->node);
  EXPECT_EQ(times->op, 2);
  ASSERT_EQ(times->left->valueKind, 2);
  EXPECT_EQ(static_cast<const ArithmeticNode*>(times->left->node)->op, 0);
}

TEST_F(ValueStatements, JoinPairingAliasAndRegularExpression) {
  ASSERT_EQ(define("/CONDITION c UNPAIRED /CONDITION d SIDE2 UNPAIRED /CONDITION e PAIRED "
                   "/CONDITION f ALIAS NE src /CONDITION g a NM /b.*/"),
            0);
  // The list keeps the order of the text, so following next visits c, d, e, f and g in turn.
  const NamedCondition* named = task()->namedConditions;
  // A pairing test is stored as an ordinary comparison: comparator 1, a left value of kind 6, and
  // a constant whose first word holds the pairing number. The lambda returns that word. It uses
  // EXPECT because the ASSERT macros need a function that returns void.
  auto pairedWith = [](const ConditionNode* node) {
    EXPECT_EQ(node->nodeKind, 4);
    EXPECT_EQ(node->comparator, 1);
    EXPECT_EQ(static_cast<const ValueSpec*>(node->left)->valueKind, 6);
    const auto* constant = static_cast<const ConditionOperand*>(node->rightValue->node);
    return static_cast<int>(constant->valueWords[0]);
  };
  // UNPAIRED without a side becomes an OR of two comparisons, one with 1 and one with 2. SIDE2
  // UNPAIRED gives the single comparison with 2, and PAIRED the one with 3.
  const ConditionNode* either = named->condition;
  ASSERT_EQ(either->nodeKind, 3);
  EXPECT_EQ(pairedWith(static_cast<const ConditionNode*>(either->left)), 1);
  EXPECT_EQ(pairedWith(static_cast<const ConditionNode*>(either->right)), 2);
  named = named->next;
  EXPECT_EQ(pairedWith(named->condition), 2);
  named = named->next;
  EXPECT_EQ(pairedWith(named->condition), 3);
  named = named->next;
  // ALIAS NE is stored as comparator 10, the number NC has between fields, and not as the 2 of NE.
  // The right value is marked with valueFlags 2, and its node is then the NameReference itself,
  // without the ValueNode that fieldOf() expects.
  EXPECT_EQ(named->condition->comparator, 10);
  EXPECT_EQ(static_cast<const ValueSpec*>(named->condition->left)->valueFlags, 1);
  EXPECT_EQ(named->condition->rightValue->valueFlags, 2);
  EXPECT_EQ(nameOf(named->condition->rightValue->node), "src");
  named = named->next;
  EXPECT_EQ(named->condition->comparator, 12);
  ASSERT_EQ(named->condition->rightValue->valueFlags, 3);
  const auto* regex = static_cast<const RegexOperand*>(named->condition->rightValue->node);
  EXPECT_EQ(std::string(regex->pattern, static_cast<size_t>(regex->patternLength)), "b.*");
}

TEST_F(ValueStatements, DerivedFieldRecords) {
  ASSERT_EQ(define("/DERIVEDFIELD total a + b * 2 EN 12 9/2 "
                   "/CONVERTEDFIELD flag IF big THEN 1 ELSE 0 1 CHARACTER "
                   "/DERIVEDFIELD s name SUBSTRING 3 5 "
                   "/DERIVEDFIELD r 3 'ab' 6 CHARACTER TRUNCATE "
                   "/DERIVEDFIELD m - q "
                   "/DERIVEDFIELD fn FUNCTIONCALL Pow(a, 2)"),
            0);
  // Derived and converted fields share one list in text order, linked through
  // value.nextValueField. The test moves through all six records and ends by checking that the
  // last link is null.
  const FieldDefinition* field = task()->valueFields;
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(std::string(field->name.data, static_cast<size_t>(field->name.length)), "total");
  EXPECT_EQ(field->value.dataType, 16);
  EXPECT_EQ(field->value.length, 12);
  // In "EN 12 9/2" the 12 is the length, and 9/2 gives the digits and the decimals.
  EXPECT_EQ(field->value.digits, 9);
  EXPECT_EQ(field->value.decimals, 2);
  const ValueSpec* sum = field->value.value;
  // "a + b * 2" must keep the product below the sum: the root has op 0 with a on the left, and its
  // right child has op 2 with b and the numeric constant.
  ASSERT_EQ(sum->valueKind, 2);
  const auto* plus = static_cast<const ArithmeticNode*>(sum->node);
  EXPECT_EQ(plus->op, 0);
  EXPECT_EQ(fieldOf(plus->left), "a");
  ASSERT_EQ(plus->right->valueKind, 2);
  const auto* times = static_cast<const ArithmeticNode*>(plus->right->node);
  EXPECT_EQ(times->op, 2);
  EXPECT_EQ(fieldOf(times->left), "b");
  ASSERT_EQ(times->right->valueKind, 1);
  EXPECT_EQ(static_cast<const ConditionOperand*>(times->right->node)->constantKind, 3);

  field = field->value.nextValueField;
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value.dataType, 0);
  EXPECT_EQ(field->value.length, 1);
  ASSERT_EQ(field->value.value->valueKind, 3);
  const auto* choice = static_cast<const ConditionalValue*>(field->value.value->node);
  // The condition is kept by name. No condition "big" is defined in this text and the definition
  // still succeeds, so the name is not looked up while parsing.
  EXPECT_EQ(nameOf(choice->condition), "big");
  EXPECT_EQ(choice->whenTrue->valueKind, 1);
  EXPECT_EQ(choice->whenFalse->valueKind, 1);

  field = field->value.nextValueField;
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value.derivationKind, 7);
  const auto* range = static_cast<const SubstringRange*>(field->value.derivationArgument);
  EXPECT_EQ(range->start, 3);
  EXPECT_EQ(range->length, 5);

  field = field->value.nextValueField;
  ASSERT_NE(field, nullptr);
  const auto* repeated = static_cast<const ConditionOperand*>(field->value.value->node);
  EXPECT_EQ(repeated->constantKind, 1);
  // The repetition is kept as a count beside the constant: 3 'ab' is one string constant with
  // repeatCount 3.
  EXPECT_EQ(repeated->repeatCount, 3);
  EXPECT_EQ(field->value.derivationKind, 1);
  // For derivation kind 1 the argument is a small number stored in the pointer itself, while for
  // kind 7 it points at a SubstringRange. Code must look at derivationKind before it follows the
  // pointer.
  EXPECT_EQ(reinterpret_cast<intptr_t>(field->value.derivationArgument), 2);

  field = field->value.nextValueField;
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(field->value.value->valueKind, 2);
  const auto* minus = static_cast<const ArithmeticNode*>(field->value.value->node);
  // A leading minus is a node of its own, with one operand held in left and op 5.
  EXPECT_EQ(minus->nodeArity, 1);
  EXPECT_EQ(minus->op, 5);
  EXPECT_EQ(fieldOf(minus->left), "q");

  field = field->value.nextValueField;
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(field->value.value->valueKind, 9);
  const auto* call = static_cast<const VHFunctionNode*>(field->value.value->node);
  EXPECT_STREQ(call->getName(), "Pow");
  EXPECT_EQ(call->getArgumentCount(), 2);
  EXPECT_EQ(field->value.nextValueField, nullptr);
}

TEST_F(ValueStatements, CollatingSequencesAndViewTypesOfDerivedFields) {
  ASSERT_EQ(define("/DERIVEDFIELD f a 5 CHARACTER EBCDIC "
                   "/DERIVEDFIELD g a SUBSTRING 1 4 VIEWAS DATETIME (YEAR) "
                   "/DERIVEDFIELD h a 3 seq"),
            0);
  const FieldDefinition* f = task()->valueFields;
  ASSERT_NE(f, nullptr);
  // A built-in sequence such as EBCDIC is stored as a number. A name the parser does not know,
  // such as seq in the third field, is stored as a reference with collationKind 2.
  EXPECT_EQ(f->value.collationNumber, 2);
  EXPECT_EQ(f->value.length, 5);
  const FieldDefinition* g = f->value.nextValueField;
  ASSERT_NE(g, nullptr);
  // The type after VIEWAS and the substring are kept side by side, so neither replaces the other
  // in the record.
  EXPECT_EQ(g->value.dataType, 15);
  EXPECT_EQ(g->value.derivationKind, 7);
  const FieldDefinition* h = g->value.nextValueField;
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->value.collationKind, 2);
  EXPECT_EQ(nameOf(h->value.collatingSequence), "seq");
}

// The definition call stops at the first fault, so what the parser keeps after a fault can only be
// seen by running the statement's grammar directly with reportAll set.
class ValueStatementParse : public StatementCallTest {};

// Reported on the command path, where the parse goes on: the field keeps the call, without its
// arguments.
TEST_F(ValueStatementParse, TooManyArgumentsKeepTheCallWithoutArguments) {
  const VHFunctionNode* call = nullptr;
  int messages = 0;
  parse("/DERIVEDFIELD x FUNCTIONCALL Mod(a, b, c) 5 EN", vhgrammar_derived_and_converted_fields_init,
        vhsacaf,
        [&](TaskDefinition* task) {
          ASSERT_NE(task->valueFields, nullptr);
          ASSERT_EQ(task->valueFields->value.value->valueKind, 9);
          call = static_cast<const VHFunctionNode*>(task->valueFields->value.value->node);
          // parse() stores the message number before it calls this lambda, so it can be read here.
          // It is the message's own number, 1892; the definition call reports the same fault as
          // 1892 + 1000 = 2892.
          messages = lastMessage_;
        },
        true);
  // A failed ASSERT inside the lambda leaves only the lambda, so the pointer is tested again
  // before it is used.
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->getArgumentCount(), 0);
  EXPECT_EQ(messages, 1892);
}

// Task texts whose conditions and value fields parse, run into the checks before a run: the run
// ends with the first check's error number.
TEST_F(ValueStatements, ChecksBeforeARunSeeTheParsedRecords) {
  struct Case {
    const char* text;
    int errorNumber;
  };
  // These faults need more than the grammar: the types of both operands, whether a name exists, a
  // condition that refers to itself, or the inside of a pattern. That is why define() accepts each
  // text and the number appears only after varn_run().
  const Case cases[] = {
      {"/FIELDS a 1 4 CHARACTER, n 5 4 INTEGER /CONDITION c a EQ n /INFILE in 80 "
       "/OUTFILE out /INCLUDE c", 1289},
      {"/FIELDS a 1 4 CHARACTER /CONDITION c nosuch EQ 'x' /INFILE in 80 /OUTFILE out "
       "/INCLUDE c", 1297},
      {"/FIELDS a 1 4 CHARACTER /CONDITION c a /INFILE in 80 /OUTFILE out /INCLUDE c", 3700},
      {"/FIELDS a 1 4 CHARACTER /CONDITION c CONDITION c /INFILE in 80 /OUTFILE out "
       "/INCLUDE c", 1358},
      {"/FIELDS a 1 4 CHARACTER /CONDITION c a MT /a(/ /INFILE in 80 /OUTFILE out /INCLUDE c", 1969},
      {"/FIELDS a 1 4 CHARACTER /DERIVEDFIELD d a + 1 /CONDITION c d EQ 2 /INFILE in 80 "
       "/OUTFILE out /INCLUDE c", 2450},
      // Checks that pass reach the run, which ends at the input that does not exist (EOPEN).
      {"/FIELDS n 1 4 INTEGER /DERIVEDFIELD d n * 2 - 1 /CONDITION c d GT 2 OR n EQ 0 "
       "/INFILE in 80 /OUTFILE out /INCLUDE c", 1012},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(define(c.text), 0) << c.text << " " << varn_get_error_number();
    varn_run(handle_);
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    endAllInvocations();
  }
}

}  // namespace TALVANE_UNITY_ID
