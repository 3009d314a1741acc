// The action of the task grammar: the statement dispatcher.
#pragma once

#include "engine/language/vhparse.h"

// Task grammar rules, in the grammar file's order.
constexpr int kTaskRuleText = 1;         // task-text: task-entries end-of-text
constexpr int kTaskRuleKeyword = 5;      // task-keyword: statement keyword
constexpr int kTaskRuleKeywordError = 6; // task-keyword: error
constexpr int kTaskRuleTrailingError = 8;  // trailing-errors: trailing-errors error
constexpr int kTaskRuleCount = 8;

// Called by vhparse for every reduction of the task grammar (target: the TaskDefinition).
// Answers 1 at the end of the text, 3 for a statement it cannot run, 2 otherwise. Statements are
// not dispatched yet: each one is reported with message 269 at its keyword and its operands are
// skipped by the task grammar's error rules.
int vhsakw(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
           int* reportErrors, ParserValue* result, void* reader, void* lexerState);
