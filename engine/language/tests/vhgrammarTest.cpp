// Grammar files against the catalogue, and the table conversion against reference tables of the
// task grammar written in the classic yacc numbering.
#include "engine/language/vhgrammar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// "/PADBYTE" -> "padbyte", "date mask" -> "date_mask".
std::string fileNameOf(const std::string& grammar) {
  std::string name;
  for (char c : grammar) {
    // The slash is dropped, not replaced, so "/PADBYTE" and "PADBYTE" would give the same file
    // name.
    if (c == '/') continue;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    name += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

TEST(GrammarCatalogue, EveryGrammarFileHasTheCataloguedSizes) {
  int checked = 0;
  // The list ends with a null pointer. The walk goes from generated grammars to the catalogue, so
  // a catalogued grammar without a generated one is not reported.
  for (const GeneratedGrammar* const* generated = vhgrammar_generated(); *generated != nullptr;
       ++generated) {
    const GeneratedGrammar& grammar = **generated;
    const GrammarCatalogueEntry* entry = nullptr;
    for (int i = 0; i < vhgrammar_catalogue_size; ++i) {
      if (fileNameOf(vhgrammar_catalogue[i].grammar) == grammar.file) entry = &vhgrammar_catalogue[i];
    }
    ASSERT_NE(entry, nullptr) << grammar.file << ".y names no catalogued grammar";
    GrammarDescriptor descriptor{};
    grammar.setup(&descriptor);
    // States count from 0 and the accepting state is the highest: final state 11 means 12 states.
    EXPECT_EQ(descriptor.finalState + 1, entry->states) << grammar.file;
    EXPECT_EQ(descriptor.terminalCount, entry->terminals) << grammar.file;
    EXPECT_EQ(grammar.rules, entry->rules) << grammar.file;
    // Terminals are numbered first, then nonterminals, and the undefined symbol follows the last
    // of them: 10 - 5 = 5 nonterminals in the task grammar.
    EXPECT_EQ(descriptor.undefinedSymbol - descriptor.terminalCount, entry->nonterminals)
        << grammar.file;
    ++checked;
  }
  // With an empty list the loop would check nothing and still pass.
  EXPECT_GE(checked, 1) << "the task grammar is built from its file";
}

// The task grammar's tables in the classic yacc numbering, where the accepting state is the
// highest state and "no explicit action" is -32768.
constexpr std::int16_t F = kNoActions;
// Indexed by token code, 0 to the highest token 259; filled in by referenceTaskGrammar.
std::int16_t referenceTranslate[260];
// Rules count from 1, so entry 0 is a filler here and in the lengths. Rules 2 and 7 have length 0:
// they reduce without taking a symbol off the stack.
const std::int16_t referenceRuleLhs[] = {0, 5, 6, 6, 7, 8, 8, 9, 9};
const std::int16_t referenceRuleLength[] = {0, 2, 0, 2, 2, 1, 1, 0, 2};
// Indexed by state, where 0 means no default. State 0 reduces by the empty rule 2 before it needs
// a token.
const std::int16_t referenceDefaultReduction[] = {2, 0, 6, 1, 5, 3, 7, 0, 8, 0, 0, 0};
const std::int16_t referenceDefaultGoto[] = {9, 1, 5, 6, 7};
const std::int16_t referenceGotoBase[] = {F, F, F, F, F};
// Base plus symbol indexes the table, and the entry counts if the check array holds that symbol.
// State 1 with symbol 4: -1 + 4 = 3, check 4, table 4, so shift to state 4, which reduces by rule
// 5. A negative entry such as -4 reduces by rule 4.
const std::int16_t referenceActionBase[] = {F, -1, F, F, F, F, F, 3, F, 1, 5, F};
const std::int16_t referenceTable[] = {2, 10, 3, 4, 8, 11, -4, -4};
const std::int16_t referenceCheck[] = {1, 0, 3, 4, 1, 0, 3, 4};

GrammarDescriptor referenceTaskGrammar() {
  // Codes without an entry of their own become symbol 2, the undefined token.
  for (auto& symbol : referenceTranslate) symbol = 2;
  referenceTranslate[0] = 0;
  referenceTranslate[256] = 1;
  referenceTranslate[258] = 3;
  referenceTranslate[259] = 4;
  GrammarDescriptor d{};
  d.translate = referenceTranslate;
  d.ruleLhs = referenceRuleLhs;
  d.ruleLength = referenceRuleLength;
  d.defaultReduction = referenceDefaultReduction;
  d.defaultGoto = referenceDefaultGoto;
  d.actionBase = referenceActionBase;
  d.gotoBase = referenceGotoBase;
  d.table = referenceTable;
  d.check = referenceCheck;
  d.finalState = 11;
  d.terminalCount = 5;
  d.highestToken = 259;
  d.undefinedSymbol = 10;
  d.lastIndex = 7;
  return d;
}

// Hands out a sequence of token codes, then its tail code forever (a capped number of times).
struct TokenRun {
  std::vector<int> codes;
  int tail;
  std::size_t next = 0;
  // Counts the tokens asked for, so a parser that reads ahead at a different moment is noticed
  // even when the reductions agree.
  int calls = 0;
  std::vector<std::string> trace;
  int keywordAnswer;
  int endAnswer;
};

int runLexer(void* reader, void*, ParserValue* value, SourceLocation* location) {
  auto* run = static_cast<TokenRun*>(reader);
  ++run->calls;
  // Taken before the position advances; it becomes the value's number and the start column, which
  // lets the trace tell which token a reduction saw.
  int index = static_cast<int>(run->next);
  int code = run->next < run->codes.size() ? run->codes[run->next++] : run->tail;
  // Ends a parse that would go on asking for the tail forever.
  if (run->calls > 200) code = 0;
  *value = ParserValue{};
  value->kind = code == 259 ? kValueStatementKeyword : code == 400 ? kValueOptionKeyword
                                                                    : kValueCharacter;
  value->lexerKind = value->kind;
  value->first.integer = index;
  *location = SourceLocation{nullptr, index, nullptr, index + 1};
  return code;
}

int runAction(void*, int rule, ParserValue* valueTop, SourceLocation* locationTop,
              int* reportErrors, ParserValue* result, void* reader, void*) {
  auto* run = static_cast<TokenRun*>(reader);
  run->trace.push_back(std::to_string(rule) + " report " + std::to_string(*reportErrors) +
                       " top " + std::to_string(valueTop->kind) + "/" +
                       std::to_string(valueTop->first.integer) + " at " +
                       std::to_string(locationTop->startColumn));
  // Rule 5 leaves 25/5, so later trace lines show whether a reduced value or a token was on top.
  result->kind = 20 + rule;
  result->first.integer = rule;
  // These two rules take the error symbol; clearing the flag here lets the trace show how both
  // parsers carry it on.
  if (rule == 6 || rule == 8) *reportErrors = 0;
  if (rule == 5) return run->keywordAnswer;
  if (rule == 1) return run->endAnswer;
  return 2;
}

TEST(GrammarTables, TheTaskGrammarFileParsesLikeTheReferenceTables) {
  GrammarDescriptor reference = referenceTaskGrammar();
  GrammarDescriptor generated{};
  vhgrammar_task_init(&generated);
  EXPECT_EQ(generated.highestToken, reference.highestToken);
  EXPECT_EQ(generated.finalState, reference.finalState);
  EXPECT_EQ(generated.undefinedSymbol, reference.undefinedSymbol);
  for (int rule = 1; rule <= 8; ++rule) {
    EXPECT_EQ(generated.ruleLhs[rule], reference.ruleLhs[rule]) << rule;
    EXPECT_EQ(generated.ruleLength[rule], reference.ruleLength[rule]) << rule;
  }

  // Every token sequence up to five long over end of input, the error code, end of text,
  // statement keyword, word and option keyword, followed by end of text or end of input.
  const int alphabet[] = {0, 256, 258, 259, 262, 400};
  // Sequences grow by length from the empty one: 1 + 6 + 36 + 216 + 1296 + 7776 = 9331, each run
  // with 8 combinations of tail and answers.
  std::vector<std::vector<int>> sequences = {{}};
  for (std::size_t begin = 0, length = 1; length <= 5; ++length) {
    // The end is fixed before the loop appends, so one pass extends just the sequences of the
    // previous length.
    std::size_t end = sequences.size();
    for (std::size_t i = begin; i < end; ++i) {
      for (int code : alphabet) {
        // This must be a copy: push_back may move the vector's storage and leave a reference
        // dangling.
        auto longer = sequences[i];
        longer.push_back(code);
        sequences.push_back(longer);
      }
    }
    begin = end;
  }
  int differences = 0;
  for (const auto& codes : sequences) {
    for (int tail : {258, 0}) {
      for (int keywordAnswer : {2, kActionError}) {
        for (int endAnswer : {kActionStop, 2}) {
          TokenRun expected{codes, tail, 0, 0, {}, keywordAnswer, endAnswer};
          // Copied before the first parse, which advances the position and fills the trace.
          TokenRun actual = expected;
          vhparse(nullptr, &expected, nullptr, &reference, runLexer, runAction, kRetryWord);
          vhparse(nullptr, &actual, nullptr, &generated, runLexer, runAction, kRetryWord);
          if (actual.trace != expected.trace || actual.calls != expected.calls) {
            // Differences are all counted, but the first five alone are described, to keep the
            // output readable.
            if (++differences <= 5) {
              std::string text;
              for (int code : codes) text += std::to_string(code) + " ";
              ADD_FAILURE() << "tokens " << text << "tail " << tail << " keyword answer "
                            << keywordAnswer << " end answer " << endAnswer;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

// The date-mask lexer reads digits and brackets only after a fraction keyword has been reduced,
// so that reduction must happen before the token after the keyword is read.
struct EventRun {
  std::vector<int> codes;
  std::size_t next = 0;
  // Reads and reductions share one list, so their order can be compared.
  std::vector<std::string> events;
};

int eventLexer(void* reader, void*, ParserValue* value, SourceLocation* location) {
  auto* run = static_cast<EventRun*>(reader);
  int code = run->next < run->codes.size() ? run->codes[run->next++] : 258;
  run->events.push_back("lex " + std::to_string(code));
  *value = ParserValue{};
  value->kind = kValueCharacter;
  *location = SourceLocation{};
  return code;
}

int eventAction(void*, int rule, ParserValue*, SourceLocation*, int*, ParserValue*,
                void* reader, void*) {
  static_cast<EventRun*>(reader)->events.push_back("rule " + std::to_string(rule));
  return rule == 1 ? kActionStop : 2;
}

TEST(GrammarTables, TheDateMaskGrammarReducesAFractionKeywordBeforeReadingOn) {
  GrammarDescriptor grammar{};
  vhgrammar_date_mask_init(&grammar);
  struct Case {
    int keyword;
    int rule;  // fraction-keyword: "SF0" is rule 31, "SF" rule 32
  };
  for (const Case& c : {Case{287, 31}, Case{286, 32}}) {
    EventRun run;
    run.codes = {c.keyword, '[', 260, ']', 258};
    vhparse(nullptr, &run, nullptr, &grammar, eventLexer, eventAction, kNoRetry);
    auto keyword = std::find(run.events.begin(), run.events.end(),
                             "lex " + std::to_string(c.keyword));
    ASSERT_NE(keyword, run.events.end());
    // 91 is the code of '['. The rule must lie between the keyword and this read; std::find
    // returns nextRead when it does not.
    auto nextRead = std::find(keyword + 1, run.events.end(), "lex 91");
    EXPECT_NE(std::find(keyword + 1, nextRead, "rule " + std::to_string(c.rule)), nextRead)
        << "the keyword is reduced before the bracket is read";
    // Rule 1 answers with a stop, so nothing may be read after it.
    EXPECT_EQ(run.events.back(), "rule 1") << "the mask is complete";
  }
}

}  // namespace
