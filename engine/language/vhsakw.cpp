// The statement dispatcher; see vhsakw.h.
//
// It switches on the task grammar's rule numbers. Unexpected tokens at task level (error rules)
// are reported with message 132 once per error burst: the report flag is cleared after each
// message and set again by the driver after three shifted tokens. The statements themselves are
// told by the statement table (vhsakwtab.cpp).
#include "engine/language/vhsakw.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhscan.h"

namespace {

// Reports a message at a place while reports are on, then silences further ones.
void reportOnce(int number, int* reportErrors, const SourceLocation* location) {
  if (*reportErrors == 0) return;
  vhperr(number, 32, location, 0);
  *reportErrors = 0;
}

// Rule 5: one statement keyword.
int dispatch(TaskDefinition* task, ParserValue* keywordValue, SourceLocation* location,
             int* reportErrors, void* reader, void* sources) {
  // A statement keyword starts a new statement, so its checks report whatever the flag says: the
  // flag is off only because the statement before was refused or stray tokens preceded this one,
  // and a contradicting statement must never be dropped without a word.
  (void)reportErrors;
  StatementKeyword keyword{task, keywordValue->first.integer, keywordValue, location, 1, reader,
                           sources};
  const StatementRow* row = vhsakw_statement(keyword.token);
  if (row == nullptr) {
    // A token with no statement (a lexer-level command that got through): 269.
    if (keyword.report != 0) vhperr(269, 32, location, 0);
    return kStatementRejected;
  }
  if (row->check != nullptr) {
    int answer = row->check(keyword);
    if (answer != kStatementRunGrammar) return answer;
  }
  int answer;
  if (row->entry != nullptr) {
    GrammarDescriptor descriptor{};
    answer = row->entry(task, &descriptor, reader, sources, keywordValue, location,
                        keyword.report);
  } else if (row->setup != nullptr && row->action != nullptr) {
    answer = vhsakw_run_grammar(keyword, row->setup, row->action);
  } else {
    return vhsakw_not_built(location);
  }
  if (row->after != nullptr) row->after(keyword);
  return answer;
}

}  // namespace

int vhsakw_not_built(const SourceLocation* location) {
  vhperr(269, 32, location, 0);
  return kStatementRejected;
}

int vhsakw_run_grammar(const StatementKeyword& keyword, GrammarSetup setup, ParserAction action) {
  GrammarDescriptor descriptor{};
  setup(&descriptor);
  vhparse(keyword.task, keyword.reader, keyword.sources, &descriptor, vhscan_next_token, action,
          kRetryWord);
  return kStatementParsed;
}

int vhsakw(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
           int* reportErrors, ParserValue* result, void* reader, void* lexerState) {
  if (rule < 1 || rule > kTaskRuleCount) vhinterr("vhsakw", 1);
  auto* task = static_cast<TaskDefinition*>(target);
  result->kind = kValueNone;
  result->first.pointer = nullptr;
  switch (rule) {
    case kTaskRuleText:
      if (task != nullptr) task->endOfText = {locationTop->startLine, locationTop->startColumn};
      return kActionStop;
    case kTaskRuleKeyword:
      return dispatch(task, valueTop, locationTop, reportErrors, reader, lexerState);
    case kTaskRuleKeywordError:
    case kTaskRuleTrailingError:
      reportOnce(132, reportErrors, locationTop);
      return kStatementParsed;
    default:
      return kStatementParsed;
  }
}
