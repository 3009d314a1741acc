// Turns the tables bison computes for a grammar file into a GrammarDescriptor's tables, at
// compile time. Included only by the set-up routines generated from engine/language/grammars.
//
// bison adds an accepting rule 0 ($accept: start $end) and its nonterminal, numbers the user's
// rules from 1 in its tables' index 2, marks "no explicit action" and "error" with values of its
// own, and accepts on entering its final state. The descriptor numbers rules from 1 (rule 1 the
// start rule), has no $accept nonterminal, marks both cases with kNoActions, and accepts on
// shifting the end of input a second time into a final state that is the highest state number.
// The conversion keeps bison's states, terminals and table layout and appends that one state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/language/vhgrammar.h"
#include "engine/language/vhparse.h"

namespace grammar_tables {

// The tables and limits of one grammar as bison emits them.
struct BisonTables {
  const int* pact;
  const int* defact;
  const int* pgoto;
  const int* defgoto;
  const int* table;
  const int* check;
  const int* r1;
  const int* r2;
  const int* translate;
  int finalState;
  int last;
  int tokens;
  int nonterminals;  // including $accept
  int rules;         // including rule 0
  int states;
  int codeMax;
  int pactNinf;
  int tableNinf;
};

// Stops the compilation when a generated grammar breaks an assumption of the conversion.
inline void conversionAssumptionBroken() {}

constexpr void require(bool holds) {
  if (!holds) conversionAssumptionBroken();
}

constexpr std::int16_t narrow(int value) {
  require(value >= -32768 && value <= 32767);
  return static_cast<std::int16_t>(value);
}

// The highest token code the grammar uses; codes above it translate like unused codes.
constexpr int highestToken(const BisonTables& b) {
  int highest = 0;
  for (int code = 0; code <= b.codeMax; ++code) {
    if (b.translate[code] != 2) highest = code;
  }
  return highest;
}

template <int States, int Last, int Nonterminals, int Rules, int Highest>
struct ConvertedTables {
  std::array<std::int16_t, Highest + 1> translate{};
  std::array<std::int16_t, Rules> ruleLhs{};
  std::array<std::int16_t, Rules> ruleLength{};
  std::array<std::int16_t, States> defaultReduction{};
  std::array<std::int16_t, Nonterminals> defaultGoto{};
  std::array<std::int16_t, States> actionBase{};
  std::array<std::int16_t, Nonterminals> gotoBase{};
  std::array<std::int16_t, Last + 1> table{};
  std::array<std::int16_t, Last + 1> check{};
  std::int16_t finalState = 0;
  std::int16_t terminalCount = 0;
  std::int16_t undefinedSymbol = 0;
};

// The descriptor's sizes: one state more, rules and nonterminals without bison's $accept, one
// table entry more.
template <int BisonStates, int BisonLast, int BisonNonterminals, int BisonRules, int Highest>
using ConvertedFor =
    ConvertedTables<BisonStates + 1, BisonLast + 1, BisonNonterminals - 1, BisonRules, Highest>;

template <int BisonStates, int BisonLast, int BisonNonterminals, int BisonRules, int Highest>
constexpr auto convert(const BisonTables& b) {
  ConvertedFor<BisonStates, BisonLast, BisonNonterminals, BisonRules, Highest> out{};
  require(b.states == BisonStates && b.last == BisonLast && b.nonterminals == BisonNonterminals &&
          b.rules == BisonRules && Highest <= b.codeMax);
  const int acceptState = BisonStates;  // the appended state
  const int appendedIndex = BisonLast + 1;

  for (int code = 0; code <= Highest; ++code) out.translate[code] = narrow(b.translate[code]);

  // Rule r of the grammar is bison's index r + 1; nonterminals move down by one ($accept).
  for (int rule = 1; rule < BisonRules; ++rule) {
    require(b.r1[rule + 1] > b.tokens);
    out.ruleLhs[rule] = narrow(b.r1[rule + 1] - 1);
    out.ruleLength[rule] = narrow(b.r2[rule + 1]);
  }

  for (int state = 0; state < BisonStates; ++state) {
    if (state == b.finalState) continue;
    int rule = b.defact[state];
    require(rule != 1);  // only the final state reduces $accept
    out.defaultReduction[state] = narrow(rule > 0 ? rule - 1 : 0);
    out.actionBase[state] = b.pact[state] == b.pactNinf ? kNoActions : narrow(b.pact[state]);
  }
  // bison's final state accepts by reducing $accept without reading; here it shifts the end of
  // input once more, into the appended state.
  require(b.pact[b.finalState] == b.pactNinf && b.defact[b.finalState] == 1);
  out.defaultReduction[b.finalState] = 0;
  out.actionBase[b.finalState] = narrow(appendedIndex);
  out.actionBase[acceptState] = kNoActions;
  out.defaultReduction[acceptState] = 0;

  for (int n = 0; n + 1 < BisonNonterminals; ++n) {
    out.defaultGoto[n] = narrow(b.defgoto[n + 1]);
    out.gotoBase[n] = b.pgoto[n + 1] == b.pactNinf ? kNoActions : narrow(b.pgoto[n + 1]);
  }

  // Shifts and gotos name states, which keep their numbers; a reduction names bison's index.
  for (int i = 0; i <= BisonLast; ++i) {
    int entry = b.table[i];
    require(entry != -1);
    if (entry == b.tableNinf) {
      out.table[i] = kNoActions;
    } else {
      out.table[i] = narrow(entry < 0 ? entry + 1 : entry);
    }
    out.check[i] = narrow(b.check[i]);
  }
  out.table[appendedIndex] = narrow(acceptState);
  out.check[appendedIndex] = 0;

  out.finalState = narrow(acceptState);
  out.terminalCount = narrow(b.tokens);
  out.undefinedSymbol = narrow(b.tokens + BisonNonterminals - 1);
  return out;
}

// Fills a descriptor with converted tables of static storage.
template <class Tables>
void fill(GrammarDescriptor* descriptor, const Tables& t) {
  descriptor->translate = t.translate.data();
  descriptor->reserved[0] = nullptr;
  descriptor->reserved[1] = nullptr;
  descriptor->ruleLhs = t.ruleLhs.data();
  descriptor->ruleLength = t.ruleLength.data();
  descriptor->defaultReduction = t.defaultReduction.data();
  descriptor->defaultGoto = t.defaultGoto.data();
  descriptor->actionBase = t.actionBase.data();
  descriptor->gotoBase = t.gotoBase.data();
  descriptor->table = t.table.data();
  descriptor->check = t.check.data();
  descriptor->finalState = t.finalState;
  descriptor->terminalCount = t.terminalCount;
  descriptor->highestToken = static_cast<std::int16_t>(t.translate.size() - 1);
  descriptor->undefinedSymbol = t.undefinedSymbol;
  descriptor->lastIndex = static_cast<std::int16_t>(t.table.size() - 1);
}

}  // namespace grammar_tables
