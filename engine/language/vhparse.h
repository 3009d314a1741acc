// The table-driven LALR(1) parser of the task-definition language and its sub-languages.
//
// A grammar is a GrammarDescriptor of constant tables filled by the grammar's set-up routine; a
// parse is one call of vhparse with a descriptor, a lexer callback and a semantic-action
// callback that is called once for every reduced production. All parse state lives in the call,
// so parses nest (a statement's parse runs inside the task grammar's action on the same reader).
// The driver reports no syntax error itself: the grammars' error productions do, guarded by the
// report flag that keeps one error from producing a cascade of messages.
#pragma once

#include <cstdint>

#include "engine/language/vhscan.h"

// One payload word of a ParserValue: a 32-bit integer in its low half, or a pointer.
union ParserField {
  std::int32_t integer;
  struct {
    std::int32_t low;
    std::int32_t high;  // regular-expression literals: their flags
  } halves;
  std::int64_t wide;
  void* pointer;
  const char* text;
};

// The value of a token or phrase: an entry of the value stack, the look-ahead's value and the
// result of a reduction. Kind 9 with a null first field means "no value".
struct ParserValue {
  std::int32_t kind;
  std::int32_t lexerKind;  // the kind the lexer first gave; 12 stays after a keyword retry
  ParserField first;
  ParserField second;
  void* third;
  std::int32_t fourth;
  std::int32_t fifth;
};
static_assert(sizeof(ParserValue) == 40, "the value stack's entries keep their layout");

// Value kinds the task lexer hands over (the statement actions define their own for phrases).
constexpr std::int32_t kValueInteger = 0;
constexpr std::int32_t kValueLargeInteger = 1;
constexpr std::int32_t kValueString = 4;
constexpr std::int32_t kValueBitString = 5;
constexpr std::int32_t kValueStatementKeyword = 6;
constexpr std::int32_t kValueWord = 7;
constexpr std::int32_t kValueQuotedIdentifier = 8;
constexpr std::int32_t kValueNone = 9;  // also a qualified name when first is not null
constexpr std::int32_t kValueDecimal = 10;
constexpr std::int32_t kValueCharacter = 11;
constexpr std::int32_t kValueOptionKeyword = 12;
constexpr std::int32_t kValueRegex = 13;

// Where a token or phrase stands in the text: an entry of the location stack, written by the
// lexer for every token (the lexer's TokenLocation). The message issue takes it as the place of
// a message.
using SourceLocation = TokenLocation;

// The constant tables of one grammar in the compressed LALR(1) form. Symbols: 0 end of input,
// 1 error, 2 every token code the grammar does not use, then the grammar's terminals; the
// nonterminals follow from terminalCount, the start symbol first. Rules are numbered from 1 in
// the grammar's order, rule 1 being the start rule.
struct GrammarDescriptor {
  const std::int16_t* translate;         // symbol of each token code 0..highestToken
  const std::int16_t* reserved[2];       // never read
  const std::int16_t* ruleLhs;           // by rule: symbol of the left side
  const std::int16_t* ruleLength;        // by rule: symbols on the right side
  const std::int16_t* defaultReduction;  // by state: rule reduced without an explicit action; 0 error
  const std::int16_t* defaultGoto;       // by nonterminal index: state after a reduction
  const std::int16_t* actionBase;        // by state: base into table/check; kNoActions = none
  const std::int16_t* gotoBase;          // by nonterminal index: base into table/check
  const std::int16_t* table;             // > 0 shift or goto state, -r reduce, 0/kNoActions error
  const std::int16_t* check;             // the terminal (actions) or state (gotos) of an entry
  std::int16_t finalState;               // the accepting state, also the highest state number
  std::int16_t terminalCount;
  std::int16_t highestToken;
  std::int16_t undefinedSymbol;  // symbol of codes above highestToken: matches no entry
  std::int16_t lastIndex;        // last index of table and check
};

constexpr std::int16_t kNoActions = -32768;

// Fills a descriptor with one grammar's tables.
using GrammarSetup = void (*)(GrammarDescriptor* descriptor);

// Returns the next token code and fills the look-ahead's value and location.
using ParserLexer = int (*)(void* reader, void* lexerState, ParserValue* value,
                            SourceLocation* location);

// Called for every reduction. valueTop and locationTop point at the entries of the rule's last
// symbol (symbol k of n lies k - n entries away; for an empty rule, the entry below the phrase);
// result has kind 9 on entry and becomes the value of the rule's left side.
using ParserAction = int (*)(void* target, int rule, ParserValue* valueTop,
                             SourceLocation* locationTop, int* reportErrors, ParserValue* result,
                             void* reader, void* lexerState);

// What an action returns to the driver; other values (0, 2) continue the parse.
constexpr int kActionStop = 1;           // stop the parse at once
constexpr int kActionError = 3;          // reported an error: recover, silence further reports
constexpr int kActionEndRecovery = 4;    // end error recovery, report again

// The retry token of the task and statement grammars: an option keyword a state does not expect
// is re-read as a plain word. The sub-languages pass kNoRetry.
constexpr int kRetryWord = 262;
constexpr int kNoRetry = -1;

constexpr std::int32_t kInitialParseStack = 100;
constexpr std::int32_t kLargestParseStack = 10000;

// Runs one parse. The result carries no meaning: the outcome of a parse is what its actions
// recorded and reported. A push beyond the largest stack ends the task with message 2932.
int vhparse(void* target, void* reader, void* lexerState, const GrammarDescriptor* descriptor,
            ParserLexer lexer, ParserAction action, int retryToken);

// Doubles the three parse stacks (at most kLargestParseStack entries) into blocks of the
// permanent area, copying their contents; frees the old blocks unless they are the initial ones
// (capacity kInitialParseStack). Returns 42; at kLargestParseStack it issues message 2932 at
// severity 1024, which raises, and returns 2932 only when the message mode dropped it.
int vhparse_stacks_grow(std::int16_t** states, ParserValue** values, SourceLocation** locations,
                        std::int32_t* capacity);
