// The statement dispatcher; see vhsakw.h.
//
// It switches on the task grammar's rule numbers. Unexpected tokens at task level (error rules)
// are reported with message 132 once per error burst: the report flag is cleared after each
// message and set again by the driver after three shifted tokens.
#include "engine/language/vhsakw.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"

namespace {

constexpr int kAnswerContinue = 2;

// Reports a message at a place while reports are on, then silences further ones.
void reportOnce(int number, int* reportErrors, const SourceLocation* location) {
  if (*reportErrors == 0) return;
  vhperr(number, 32, location, 0);
  *reportErrors = 0;
}

}  // namespace

int vhsakw(void*, int rule, ParserValue*, SourceLocation* locationTop, int* reportErrors,
           ParserValue* result, void*, void*) {
  if (rule < 1 || rule > kTaskRuleCount) vhinterr("vhsakw", 1);
  result->kind = kValueNone;
  result->first.pointer = nullptr;
  switch (rule) {
    case kTaskRuleText:
      return kActionStop;
    case kTaskRuleKeyword:
      // No statement can be run yet: 269 "unsupported option".
      reportOnce(269, reportErrors, locationTop);
      return kActionError;
    case kTaskRuleKeywordError:
    case kTaskRuleTrailingError:
      reportOnce(132, reportErrors, locationTop);
      return kAnswerContinue;
    default:
      return kAnswerContinue;
  }
}
