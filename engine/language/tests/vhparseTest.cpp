// The parser driver over a small statement grammar (tests/grammars/toy.y): default reductions,
// error recovery and the report flag, the keyword retry, nested parses and the stack limit.
#include "engine/language/vhparse.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/language/tests/ScriptedLexer.h"
#include "engine/language/vhgrammar.h"

// Drives vhparse with scripted tokens in place of real text. A short string is turned into tokens
// whose locations are their positions in the script, the parser reduces by the toy grammar, and
// the action logs what it sees in a record and returns answers that steer the parse; the tests
// then compare the logs. Later tests nest a toy parse inside a task parse on one shared lexer, and
// push the parser's stacks up to and past their largest size, where the error comes back as a
// number from the call harness.
void vhgrammar_toy_init(GrammarDescriptor* descriptor);

namespace {

// Rules of toy.y in its order.
enum ToyRule {
  // These numbers must follow the grammar's rule order, which the parser passes to the action. The
  // action also marks each phrase with kind 100 plus its rule, so a change in the order shows up
  // in the expected kinds as well.
  kStatement = 1,
  kOperands = 2,
  kOperandsError = 3,
  kFirstOperand = 4,
  kNextOperand = 5,
  kWordOperand = 6,
  kNumberOperand = 7,
  kOptionWord = 8,
  kOptionError = 9,
  kParenthesised = 10,
  kNestWord = 11,
  kNestDeeper = 12,
  kNoTrailingErrors = 13,
  kTrailingError = 14,
  kEndByKeyword = 15,
  kEndOfText = 16,
};

// Must be the code that the toy grammar uses for its option keyword, or "OPTION = value" would not
// be recognised.
constexpr int kOption = 400;
constexpr int kOtherKeyword = 401;  // a keyword the grammar never uses

// Reads a script: lower-case words are words, digits numbers, OPTION and OTHER option keywords,
// KEY a statement keyword, END the end of text, BAD and NEG token codes outside the grammar,
// anything else a character.
void read(ScriptedLexer& lexer, const std::string& text) {
  std::istringstream in(text);
  std::string item;
  // Items are split at white space, so punctuation has to stand alone. "OPTION = 5" gives three
  // tokens at positions 0, 1 and 2, and these positions are the numbers that the tests expect as
  // messages.
  while (in >> item) {
    if (item == "END") {
      lexer.add(258);
    } else if (item == "KEY") {
      lexer.add(259, kValueStatementKeyword);
    } else if (item == "OPTION") {
      lexer.addSpelled(kOption, kValueOptionKeyword, item);
    } else if (item == "OTHER") {
      lexer.addSpelled(kOtherKeyword, kValueOptionKeyword, item);
    } else if (item == "BAD") {
      lexer.add(9999);
    } else if (item == "NEG") {
      lexer.add(-7);
    } else if (std::isdigit(static_cast<unsigned char>(item[0]))) {
      lexer.add(260, kValueInteger);
    } else if (std::islower(static_cast<unsigned char>(item[0]))) {
      lexer.addSpelled(262, kValueWord, item);
    } else {
      // Only the first character counts, so an upper-case item not listed above becomes the token
      // of its first letter.
      lexer.add(static_cast<unsigned char>(item[0]));
    }
  }
}

struct WordSeen {
  int kind;
  // What the lexer delivered. When a keyword is retried as a word, kind becomes kValueWord while
  // this stays kValueOptionKeyword, which is how the tests recognise a retry.
  int lexerKind;
  std::string spelling;
};

// What the toy grammar's action saw.
struct ToyRecord {
  // Must be set before the parse, because the action for the start rule pushes a token back
  // through it.
  ScriptedLexer* lexer = nullptr;
  std::map<int, int> answers;  // rule -> answer; 2 otherwise
  // Rule numbers begin at 1, so the default 0 stops nowhere.
  int stopAt = 0;              // a rule whose reduction stops the parse
  std::vector<int> rules;
  std::vector<int> messages;   // token indices at which an error production reported
  std::vector<WordSeen> words;
  std::vector<int> optionKinds;  // kind of the option keyword of each OPTION = WORD
  int badPairs = 0;              // nesting whose parentheses do not pair up
  int depth = 0;
  std::vector<int> statementKinds;  // the start rule's three symbols' value kinds
  int operandsColumn = -1;          // the start rule's first symbol's location
  int emptyRuleBelowKind = -1;      // what an empty rule sees at valueTop
};

std::string spelling(const ParserValue& value) {
  return std::string(value.second.text, value.first.integer);
}

int toyAction(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
              int* reportErrors, ParserValue* result, void*, void*) {
  auto* record = static_cast<ToyRecord*>(target);
  record->rules.push_back(rule);
  // The parser must hand in an empty result. The action then fills in a kind that names the rule
  // and the integer of the phrase's last symbol.
  EXPECT_EQ(result->kind, kValueNone);
  result->kind = 100 + rule;
  result->first.integer = valueTop->first.integer;
  switch (rule) {
    case kStatement:
      // The last symbol of a rule is at index 0 and earlier ones lie below it, so a rule of three
      // symbols has its first at -2.
      record->statementKinds = {valueTop[-2].kind, valueTop[-1].kind, valueTop[0].kind};
      record->operandsColumn = locationTop[-2].startColumn;
      // The parse has already consumed the terminator, so it is handed back for whoever reads this
      // lexer next. Its code is chosen by the value's kind: 6 goes back as 259, anything else as
      // 258. This works because the two terminator rules copy the token's own value instead of
      // keeping 100 plus the rule.
      record->lexer->pushBack(valueTop[0], locationTop[0], valueTop[0].kind == 6 ? 259 : 258);
      return kActionStop;
    case kOperandsError:
    case kOptionError:
    case kTrailingError:
      // The first error production of a burst records its position and clears the flag, so that
      // further ones stay silent until the parser sets it again.
      if (*reportErrors != 0) {
        record->messages.push_back(locationTop->startColumn);
        *reportErrors = 0;
      }
      break;
    case kWordOperand:
      record->words.push_back({valueTop->kind, valueTop->lexerKind, spelling(*valueTop)});
      break;
    case kOptionWord:
      record->words.push_back({valueTop->kind, valueTop->lexerKind, spelling(*valueTop)});
      // The rule is OPTION = WORD, so the keyword lies two entries below the word.
      record->optionKinds.push_back(valueTop[-2].kind);
      break;
    case kNestWord:
      // The innermost nest is reduced first, so counting starts over here and grows by one with
      // each pair of parentheses around it.
      record->depth = 0;
      break;
    case kEndByKeyword:
    case kEndOfText:
      *result = *valueTop;  // the terminator's own value
      break;
    case kNestDeeper:
    case kParenthesised:
      // The matching parentheses: the n-th "(" from the inside pairs with the n-th ")".
      ++record->depth;
      if (valueTop[-1].kind != 100 + kNestWord && valueTop[-1].kind != 100 + kNestDeeper) {
        ++record->badPairs;
      }
      // For a parenthesis both the column and the integer are its position in the script. In "( (
      // w ) )" the inner pair stands at 1 and 3, a distance of 2 at depth 1, and the outer pair at
      // 0 and 4, a distance of 4 at depth 2. An entry lost or shifted while the stacks grow breaks
      // one of these equations.
      if (locationTop[-2].startColumn != valueTop[-2].first.integer) ++record->badPairs;
      if (valueTop[0].first.integer - valueTop[-2].first.integer != 2 * record->depth) {
        ++record->badPairs;
      }
      break;
    case kNoTrailingErrors:
      // An empty rule has no symbols of its own, so the top is whatever was pushed before it.
      record->emptyRuleBelowKind = valueTop->kind;
      break;
    default:
      break;
  }
  // Tested after the rule was logged, so the rule that stopped the parse is the last one in the
  // record.
  if (rule == record->stopAt) return kActionStop;
  auto answer = record->answers.find(rule);
  return answer == record->answers.end() ? 2 : answer->second;
}

class ToyParse : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    vhgrammar_toy_init(&grammar_);
  }

  ToyRecord parse(const std::string& text, int retry = kRetryWord,
                  std::map<int, int> answers = {}, int stopAt = 0) {
    // A new lexer starts its call count at zero. It is a member so that tests can ask for the
    // count after the parse.
    lexer_ = ScriptedLexer();
    read(lexer_, text);
    ToyRecord record;
    record.lexer = &lexer_;
    record.answers = std::move(answers);
    record.stopAt = stopAt;
    vhparse(&record, &lexer_, nullptr, &grammar_, ScriptedLexer::lex, toyAction, retry);
    return record;
  }

  GrammarDescriptor grammar_{};
  ScriptedLexer lexer_;
};

TEST_F(ToyParse, TheStartRuleSeesItsSymbolsBelowTheTopAndEndsTheParse) {
  ToyRecord record = parse("a b END");
  EXPECT_EQ(record.rules, (std::vector<int>{kWordOperand, kFirstOperand, kWordOperand,
                                            kNextOperand, kOperands, kNoTrailingErrors,
                                            kEndOfText, kStatement}));
  // The first two kinds were made by the action from rule numbers; the third is the end token's
  // own kind, passed on by the end-of-text rule.
  EXPECT_EQ(record.statementKinds,
            (std::vector<int>{100 + kOperands, 100 + kNoTrailingErrors, kValueCharacter}));
  EXPECT_EQ(record.operandsColumn, 0) << "a phrase keeps the location of its first token";
  EXPECT_EQ(record.emptyRuleBelowKind, 100 + kOperands) << "an empty rule sees the entry below";
  EXPECT_TRUE(record.messages.empty());
}

TEST_F(ToyParse, AStateWithOnlyADefaultReductionReducesWithoutReading) {
  struct Case {
    int stopAt;
    int lexerCalls;
  };
  const Case cases[] = {
      {kWordOperand, 1},   // "a" shifted; its state only reduces
      {kFirstOperand, 1},  // so does the state of a first operand
      {kOperands, 2},      // operand_list needs the look-ahead to choose
  };
  // Stopping at the rule freezes the lexer's count at that moment, which shows how many tokens had
  // been read when the reduction took place.
  for (const auto& c : cases) {
    ToyRecord record = parse("a END", kRetryWord, {}, c.stopAt);
    EXPECT_EQ(record.rules.back(), c.stopAt);
    EXPECT_EQ(lexer_.calls(), c.lexerCalls) << "stop at rule " << c.stopAt;
  }
}

TEST_F(ToyParse, OneErrorBurstGivesOneMessageUntilThreeTokensAreShifted) {
  struct Case {
    const char* text;
    std::map<int, int> answers;
    std::vector<int> messages;
  };
  // The token in error is consumed by the recovery and does not count as a shift. In the first row
  // the error at 2 is followed by OPTION and "=", two shifts, so the 7 at position 5 stays silent.
  // In the second row "a" makes it three, and the 7 at position 6 is reported. An action that
  // returns kActionError starts the same quiet phase without a message of its own; one that
  // returns kActionEndRecovery ends it early.
  const Case cases[] = {
      {"OPTION = 5 OPTION = 7 END", {}, {2}},  // two shifts between the errors
      {"OPTION = 5 a OPTION = 7 END", {}, {2, 6}},  // three shifts
      {"OPTION = 5 = z END", {}, {2}},  // the trailing errors follow at once
      {"OPTION = 5 = z END", {{kFirstOperand, kActionEndRecovery}}, {2, 3}},
      {"0 OPTION = 5 END", {{kNumberOperand, kActionError}}, {}},  // an action's own error
      {"0 a OPTION = 5 END", {{kNumberOperand, kActionError}}, {4}},
      {") a b END", {}, {0}},
      {"a BAD END", {}, {1}},  // a code above the grammar's tokens
      {"a NEG END", {}, {1}},  // a negative code
  };
  for (const auto& c : cases) {
    ToyRecord record = parse(c.text, kRetryWord, c.answers);
    EXPECT_EQ(record.messages, c.messages) << c.text;
    EXPECT_EQ(record.rules.back(), kStatement) << c.text << ": the statement still ends";
  }
}

TEST_F(ToyParse, EndOfTextWhereAnOperandIsExpectedIsConsumedByErrorThenEndsTheStatement) {
  ToyRecord record = parse("OPTION = END");
  EXPECT_EQ(record.messages, (std::vector<int>{2}));
  // Guards the index below, since size() - 2 would wrap around for a shorter log.
  ASSERT_GE(record.rules.size(), 2u);
  EXPECT_EQ(record.rules[record.rules.size() - 2], kEndOfText);
  EXPECT_EQ(record.rules.back(), kStatement);
  EXPECT_EQ(lexer_.calls(), 4) << "the end of text is read twice";
}

TEST_F(ToyParse, AnOptionKeywordIsAWordWhereOnlyAWordIsExpected) {
  struct Case {
    const char* text;
    int retry;
    std::vector<std::string> words;
    std::vector<int> messages;
  };
  // Without the retry the same keyword is an error at its own position: 2 in "OPTION = OPTION" and
  // 0 in "OTHER".
  const Case cases[] = {
      {"OPTION = OPTION END", kRetryWord, {"OPTION"}, {}},
      {"OPTION = OPTION END", kNoRetry, {}, {2}},
      {"OTHER END", kRetryWord, {"OTHER"}, {}},
      {"OTHER END", kNoRetry, {}, {0}},
      {"OPTION = OTHER END", kRetryWord, {"OTHER"}, {}},
  };
  for (const auto& c : cases) {
    ToyRecord record = parse(c.text, c.retry);
    std::vector<std::string> spellings;
    // For the rows without a retry this loop has no words to visit; the comparison with the empty
    // list covers them.
    for (const auto& word : record.words) {
      spellings.push_back(word.spelling);
      EXPECT_EQ(word.kind, kValueWord) << c.text;
      EXPECT_EQ(word.lexerKind, kValueOptionKeyword) << c.text;
    }
    EXPECT_EQ(spellings, c.words) << c.text << " retry " << c.retry;
    EXPECT_EQ(record.messages, c.messages) << c.text << " retry " << c.retry;
  }
}

TEST_F(ToyParse, AnOptionKeywordWhereTheGrammarExpectsItStaysAKeyword) {
  // The counterpart of the retry: a keyword that the grammar can use is taken as it is, even
  // though retrying is switched on.
  ToyRecord record = parse("OPTION = value END");
  EXPECT_EQ(record.optionKinds, (std::vector<int>{kValueOptionKeyword}));
  ASSERT_EQ(record.words.size(), 1u);
  EXPECT_EQ(record.words[0].kind, kValueWord);
  EXPECT_EQ(record.words[0].lexerKind, kValueWord);
}

// A task level over the toy grammar as its statement grammar: each statement keyword runs a
// nested parse on the same lexer, which hands its terminator back.
struct NestedRecord {
  ScriptedLexer* lexer;
  const GrammarDescriptor* statement;
  std::vector<std::string> events;
  ToyRecord inner;
};

int outerAction(void* target, int rule, ParserValue* valueTop, SourceLocation*, int*,
                ParserValue*, void* reader, void*) {
  auto* record = static_cast<NestedRecord*>(target);
  record->events.push_back("task " + std::to_string(rule));
  // Rule 5 is reduced before the statement's first operand has been read, so the nested parse
  // starts exactly there. Had the task parser already taken a look-ahead, that token would be
  // missing from the statement.
  if (rule == 5) {
    // One inner record serves all statements; without clearing it, the words of the first
    // statement would be logged again with the second.
    record->inner.rules.clear();
    record->inner.words.clear();
    record->inner.lexer = record->lexer;
    vhparse(&record->inner, reader, nullptr, record->statement, ScriptedLexer::lex, toyAction,
            kRetryWord);
    for (const auto& word : record->inner.words) record->events.push_back("word " + word.spelling);
    record->events.push_back("statement " + std::to_string(record->inner.rules.back()));
  }
  return rule == 1 ? kActionStop : 2;
}

TEST_F(ToyParse, AStatementParseHandsTheNextKeywordToTheTaskParse) {
  GrammarDescriptor task{};
  vhgrammar_task_init(&task);
  ScriptedLexer lexer;
  read(lexer, "KEY a b KEY c END");
  NestedRecord record{&lexer, &grammar_, {}, {}};
  // The first statement reads "a b" and the second KEY, then pushes KEY back, and the task parse
  // reads it again as the start of the next statement. The final END travels the same way and lets
  // the task reduce its rule 1.
  vhparse(&record, &lexer, nullptr, &task, ScriptedLexer::lex, outerAction, kRetryWord);
  EXPECT_EQ(record.events,
            (std::vector<std::string>{"task 2", "task 5", "word a", "word b", "statement 1",
                                      "task 7", "task 4", "task 3", "task 5", "word c",
                                      "statement 1", "task 7", "task 4", "task 3", "task 1"}));
}

// Nesting n parentheses deep needs n + 3 stack entries at most: the bottom, each "(", and the
// innermost nest with its ")".
ToyRecord parseNested(const GrammarDescriptor& grammar, int depth, ScriptedLexer& lexer) {
  lexer = ScriptedLexer();
  for (int i = 0; i < depth; ++i) lexer.add('(');
  lexer.addSpelled(262, kValueWord, "w");
  for (int i = 0; i < depth; ++i) lexer.add(')');
  lexer.add(258);
  ToyRecord record;
  record.lexer = &lexer;
  vhparse(&record, &lexer, nullptr, &grammar, ScriptedLexer::lex, toyAction, kRetryWord);
  return record;
}

TEST_F(ToyParse, DeepNestingGrowsTheStacksAndKeepsEveryEntry) {
  // The stacks start with 100 entries. Depth 97 needs exactly 100, 98 needs 101 and forces the
  // first growth, 5000 passes through several doublings, and the last value fills the largest
  // stack completely.
  for (int depth : {97, 98, 5000, kLargestParseStack - 3}) {
    ToyRecord record = parseNested(grammar_, depth, lexer_);
    EXPECT_EQ(record.depth, depth);
    EXPECT_EQ(record.badPairs, 0) << depth;
    EXPECT_TRUE(record.messages.empty());
    EXPECT_EQ(record.rules.back(), kStatement);
  }
}

class ParseStackLimit : public ::testing::Test {
 protected:
  // The tests of this fixture open an invocation through callMapped and do not end it themselves.
  void TearDown() override { endAllInvocations(); }
};

TEST_F(ParseStackLimit, APushBeyondTheLargestStackEndsTheTaskWith2932) {
  struct Case {
    int depth;
    int errorNumber;
  };
  const Case cases[] = {
      {kLargestParseStack - 3, 0},     // exactly the largest stack
      {kLargestParseStack - 2, 3932},  // one entry more
  };
  for (const auto& c : cases) {
    int handle = 0;
    ToyRecord record;
    CallOutcome outcome = callMapped(
        [&](StateRecord*) {
          GrammarDescriptor grammar{};
          vhgrammar_toy_init(&grammar);
          ScriptedLexer lexer;
          record = parseNested(grammar, c.depth, lexer);
        },
        StatePair{0, 7}, &handle);
    EXPECT_EQ(outcome.result.errorNumber, c.errorNumber) << c.depth;
    // When the limit is exceeded the error leaves the parse before the record is assigned, so its
    // contents mean something only in the row that succeeds.
    if (c.errorNumber == 0) {
      EXPECT_EQ(record.badPairs, 0);
    }
  }
}

TEST_F(ParseStackLimit, StacksGrowByDoublingToTheLargestAndKeepTheirContents) {
  int handle = 0;
  std::vector<int> capacities;
  bool kept = true;
  CallOutcome outcome = callMapped(
      [&](StateRecord*) {
        // The first stacks belong to the caller. Growing replaces the three pointers and the
        // capacity, so all access below goes through the pointers and not through these arrays.
        std::int16_t initialStates[kInitialParseStack];
        ParserValue initialValues[kInitialParseStack];
        SourceLocation initialLocations[kInitialParseStack];
        std::int16_t* states = initialStates;
        ParserValue* values = initialValues;
        SourceLocation* locations = initialLocations;
        std::int32_t capacity = kInitialParseStack;
        std::int32_t filled = 0;
        for (;;) {
          // Only the new part is filled; the older entries must have been carried over by the
          // growth. Values are derived from the index, so a lost or misplaced entry is noticed.
          for (; filled < capacity; ++filled) {
            states[filled] = static_cast<std::int16_t>(filled);
            values[filled] = ParserValue{};
            values[filled].first.integer = 3 * filled;
            locations[filled] = SourceLocation{nullptr, filled, nullptr, filled + 1};
          }
          if (vhparse_stacks_grow(&states, &values, &locations, &capacity) != 42) break;
          capacities.push_back(capacity);
          for (int i = 0; i < filled; ++i) {
            kept = kept && states[i] == i && values[i].first.integer == 3 * i &&
                   locations[i].startColumn == i && locations[i].endColumn == i + 1;
          }
        }
      },
      StatePair{0, 7}, &handle);
  // Each step doubles the size until 6400, where 12800 would exceed the limit and 10000 is taken
  // instead. The next attempt produces the error number checked below.
  EXPECT_EQ(capacities, (std::vector<int>{200, 400, 800, 1600, 3200, 6400, 10000}));
  EXPECT_TRUE(kept);
  EXPECT_EQ(outcome.result.errorNumber, 3932);
}

}  // namespace
