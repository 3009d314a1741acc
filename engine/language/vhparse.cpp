// The parser driver; see vhparse.h.
//
// Invariants: the three stacks are indexed together and entry 0 holds state 0; the current state
// is always the state on top; the look-ahead symbol is -2 while none has been read. The first
// kInitialParseStack entries live in this frame; grown stacks come from the permanent area and
// are released when the parse ends, also when an action or the stack limit raises.
#include "engine/language/vhparse.h"

#include <algorithm>
#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"

namespace {

constexpr int kNoLookahead = -2;
constexpr int kParserEndOfInput = 0;
constexpr int kErrorSymbol = 1;

// The three parse stacks and their capacity; frees grown stacks however the parse ends.
struct ParseStacks {
  std::int16_t initialStates[kInitialParseStack] = {};
  ParserValue initialValues[kInitialParseStack] = {};
  SourceLocation initialLocations[kInitialParseStack] = {};
  std::int16_t* states = initialStates;
  ParserValue* values = initialValues;
  SourceLocation* locations = initialLocations;
  std::int32_t capacity = kInitialParseStack;

  ParseStacks() = default;
  ParseStacks(const ParseStacks&) = delete;
  ParseStacks& operator=(const ParseStacks&) = delete;
  ~ParseStacks() {
    if (states == initialStates) return;
    void* blocks[] = {states, values, locations};
    for (void*& block : blocks) vhfrmps(&block);
  }

  // Makes room for entry index; false when the stacks cannot grow.
  bool reserve(int index) {
    if (index < capacity) return true;
    return vhparse_stacks_grow(&states, &values, &locations, &capacity) == 42;
  }
};

// The state of one running parse.
class Parse {
 public:
  Parse(void* target, void* reader, void* lexerState, const GrammarDescriptor& grammar,
        ParserLexer lexer, ParserAction action, int retryToken)
      : target_(target), reader_(reader), lexerState_(lexerState), g_(grammar), lexer_(lexer),
        action_(action), retryToken_(retryToken) {}

  void run();

 private:
  enum class Next { Continue, Stop };

  // The explicit table entry of state for symbol, or false when there is none.
  bool explicitAction(int state, int symbol, int* entry) const {
    int base = g_.actionBase[state];
    if (base == kNoActions) return false;
    int index = base + symbol;
    if (index < 0 || index > g_.lastIndex || g_.check[index] != symbol) return false;
    *entry = g_.table[index];
    return true;
  }

  int translate(int code) const {
    if (code < 0 || code > g_.highestToken) return g_.undefinedSymbol;
    return g_.translate[code];
  }

  void readLookahead() {
    int code = lexer_(reader_, lexerState_, &lookaheadValue_, &lookaheadLocation_);
    lookahead_ = translate(code);
  }

  bool push(int state, const ParserValue& value, const SourceLocation* location) {
    if (!stacks_.reserve(top_ + 1)) return false;
    ++top_;
    stacks_.states[top_] = static_cast<std::int16_t>(state);
    stacks_.values[top_] = value;
    if (location != nullptr) stacks_.locations[top_] = *location;
    state_ = state;
    return true;
  }

  Next take(int entry);
  Next shift(int target);
  Next reduce(int rule);
  bool retryAsWord(int* entry);
  Next error();

  void* target_;
  void* reader_;
  void* lexerState_;
  const GrammarDescriptor& g_;
  ParserLexer lexer_;
  ParserAction action_;
  int retryToken_;

  ParseStacks stacks_;
  int top_ = 0;
  int state_ = 0;
  int lookahead_ = kNoLookahead;
  ParserValue lookaheadValue_{};
  SourceLocation lookaheadLocation_{};
  ParserValue result_{};
  bool recovering_ = false;
  int shiftedSinceError_ = 0;
  int reportErrors_ = 1;
};

void Parse::run() {
  stacks_.states[0] = 0;
  stacks_.values[0].kind = kValueCharacter;
  stacks_.values[0].lexerKind = kValueCharacter;
  stacks_.locations[0].startLine = nullptr;
  for (;;) {
    int entry = 0;
    bool hasEntry = false;
    if (g_.actionBase[state_] != kNoActions) {
      if (lookahead_ == kNoLookahead) readLookahead();
      hasEntry = explicitAction(state_, lookahead_, &entry);
    }
    Next next;
    if (hasEntry) {
      next = take(entry);
    } else if (int rule = g_.defaultReduction[state_]; rule > 0) {
      next = reduce(rule);
    } else if (retryAsWord(&entry)) {
      next = take(entry);
    } else {
      next = error();
    }
    if (next == Next::Stop) return;
  }
}

// Carries out an explicit table entry.
Parse::Next Parse::take(int entry) {
  if (entry > 0) return shift(entry);
  if (entry != 0 && entry != kNoActions) return reduce(-entry);
  return error();
}

// Shifts the look-ahead into state target; reaching the final state accepts.
Parse::Next Parse::shift(int target) {
  if (target == g_.finalState) return Next::Stop;
  if (!push(target, lookaheadValue_, &lookaheadLocation_)) return Next::Stop;
  if (lookahead_ != kParserEndOfInput) lookahead_ = kNoLookahead;
  if (recovering_ && ++shiftedSinceError_ == 3) {
    recovering_ = false;
    reportErrors_ = 1;
  }
  return Next::Continue;
}

// Reduces by rule: the action, the pops, the goto; then the action's answer.
Parse::Next Parse::reduce(int rule) {
  result_.kind = kValueNone;
  int answer = action_(target_, rule, &stacks_.values[top_], &stacks_.locations[top_],
                       &reportErrors_, &result_, reader_, lexerState_);
  if (answer == kActionStop) return Next::Stop;
  top_ -= g_.ruleLength[rule];
  int nonterminal = g_.ruleLhs[rule] - g_.terminalCount;
  int below = stacks_.states[top_];
  int index = g_.gotoBase[nonterminal] + below;
  int target = (index >= 0 && index <= g_.lastIndex && g_.check[index] == below)
                   ? g_.table[index]
                   : g_.defaultGoto[nonterminal];
  // The location entry keeps the location of the phrase's first token.
  if (!push(target, result_, nullptr)) return Next::Stop;
  if (answer == kActionError) {
    recovering_ = true;
    shiftedSinceError_ = 0;
    reportErrors_ = 0;
  } else if (answer == kActionEndRecovery) {
    recovering_ = false;
    reportErrors_ = 1;
  }
  return Next::Continue;
}

// An option keyword in a state that has no action for it is read as a plain word where the state
// expects one; *entry is then the state's action on the word.
bool Parse::retryAsWord(int* entry) {
  if (retryToken_ < 0 || lookahead_ == kNoLookahead) return false;
  if (lookaheadValue_.kind != kValueOptionKeyword) return false;
  int word = translate(retryToken_);
  if (!explicitAction(state_, word, entry)) return false;
  lookahead_ = word;
  lookaheadValue_.kind = kValueWord;
  return true;
}

// Error recovery: pop to a state that shifts or reduces on error and go on from there.
Parse::Next Parse::error() {
  if (recovering_ && shiftedSinceError_ == 0 && lookahead_ == kParserEndOfInput) return Next::Stop;
  recovering_ = true;
  shiftedSinceError_ = 0;
  int entry = 0;
  for (;;) {
    int state = stacks_.states[top_];
    if (explicitAction(state, kErrorSymbol, &entry) && entry != 0 && entry != kNoActions) break;
    if (top_ == 0) return Next::Stop;
    --top_;
  }
  state_ = stacks_.states[top_];
  if (entry < 0) return reduce(-entry);
  if (entry == g_.finalState) return Next::Stop;
  // The error symbol carries the offending token's value and location.
  if (!push(entry, lookaheadValue_, &lookaheadLocation_)) return Next::Stop;
  if (lookahead_ == kParserEndOfInput) return Next::Stop;
  lookahead_ = kNoLookahead;
  return Next::Continue;
}

}  // namespace

int vhparse(void* target, void* reader, void* lexerState, const GrammarDescriptor* descriptor,
            ParserLexer lexer, ParserAction action, int retryToken) {
  Parse parse(target, reader, lexerState, *descriptor, lexer, action, retryToken);
  parse.run();
  return 42;
}

int vhparse_stacks_grow(std::int16_t** states, ParserValue** values, SourceLocation** locations,
                        std::int32_t* capacity) {
  std::int32_t old = *capacity;
  if (old >= kLargestParseStack) {
    vhperr(2932, 1024, nullptr, 0);
    return 2932;
  }
  std::int32_t grown = std::min(2 * old, kLargestParseStack);
  auto* newStates = static_cast<std::int16_t*>(vhgtmps(grown * sizeof(std::int16_t)));
  auto* newValues = static_cast<ParserValue*>(vhgtmps(grown * sizeof(ParserValue)));
  auto* newLocations = static_cast<SourceLocation*>(vhgtmps(grown * sizeof(SourceLocation)));
  std::memcpy(newStates, *states, old * sizeof(std::int16_t));
  std::memcpy(static_cast<void*>(newValues), *values, old * sizeof(ParserValue));
  std::memcpy(static_cast<void*>(newLocations), *locations, old * sizeof(SourceLocation));
  if (old != kInitialParseStack) {
    void* blocks[] = {*states, *values, *locations};
    for (void*& block : blocks) vhfrmps(&block);
  }
  *states = newStates;
  *values = newValues;
  *locations = newLocations;
  *capacity = grown;
  return 42;
}
