// The action of the task grammar: the statement dispatcher.
//
// For every statement keyword the dispatcher looks up the statement's row in the statement table
// (vhsakwtab.cpp), runs the row's check (task type, repetitions, order, kind of source or target)
// and then either answers at once (flag statements) or parses the statement's operands with the
// row's grammar and action, nested, over the same reader and lexer. A statement whose grammar is
// not built yet is refused with message 269, never accepted silently.
#pragma once

#include "engine/language/vhparse.h"

struct TaskDefinition;

// Task grammar rules, in the grammar file's order.
constexpr int kTaskRuleText = 1;         // task-text: task-entries end-of-text
constexpr int kTaskRuleKeyword = 5;      // task-keyword: statement keyword
constexpr int kTaskRuleKeywordError = 6; // task-keyword: error
constexpr int kTaskRuleTrailingError = 8;  // trailing-errors: trailing-errors error
constexpr int kTaskRuleCount = 8;

// Answers of the statement routines to the task grammar (the parser's action answers).
constexpr int kStatementParsed = 2;    // go on with the next statement
constexpr int kStatementRejected = 3;  // skip the statement's operands without further messages
// What a check answers when the statement's grammar is to run.
constexpr int kStatementRunGrammar = 0;

// The statement keyword being dispatched, as every routine of a statement row gets it.
struct StatementKeyword {
  TaskDefinition* task;
  int token;                        // 266-361
  const ParserValue* value;         // kind 6
  const SourceLocation* location;
  int report;                       // messages only when 1 (the dispatcher always passes 1)
  void* reader;                     // the TaskTextReader
  void* sources;                    // its source stack
};

// Checks a statement before its grammar runs and applies what takes effect at once: answers
// kStatementRunGrammar to run the grammar, or the answer to the task grammar.
using StatementCheck = int (*)(const StatementKeyword& keyword);
// Runs after a statement's grammar (keeps the keyword's location in what the statement made).
using StatementAfter = void (*)(const StatementKeyword& keyword);
// A statement whose parse an entry routine runs in place of the table's grammar and action
// (/AGGREGATE and the report statements); answers 2 or 3.
using StatementEntry = int (*)(TaskDefinition* task, GrammarDescriptor* descriptor, void* reader,
                               void* sources, const ParserValue* keyword,
                               const SourceLocation* location, int report);

// One statement of the task language. A row with neither grammar nor entry has no grammar yet:
// after its check passes the statement is refused with message 269 "unsupported option".
struct StatementRow {
  int token;
  const char* statement;
  StatementCheck check;   // null: nothing precedes the grammar
  GrammarSetup setup;     // the statement's grammar
  ParserAction action;    // the statement's semantic action
  StatementEntry entry;   // in place of setup and action
  StatementAfter after;   // null: nothing follows the grammar
};

// The row of a statement token, or null for a token that has none (a lexer-level command).
const StatementRow* vhsakw_statement(int token);

// Called by vhparse for every reduction of the task grammar (target: the TaskDefinition).
// Answers 1 at the end of the text or after /END, 3 after a statement it refused, 2 otherwise.
int vhsakw(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
           int* reportErrors, ParserValue* result, void* reader, void* lexerState);

// Refuses a statement whose grammar is not built yet: message 269 at the keyword, whatever the
// reporting flag says (so the statement is never dropped unnoticed), and answers 3.
int vhsakw_not_built(const SourceLocation* location);

// Runs one statement grammar over the reader, nested: the set-up fills a descriptor, the action
// gets the task. Answers 2.
int vhsakw_run_grammar(const StatementKeyword& keyword, GrammarSetup setup, ParserAction action);
