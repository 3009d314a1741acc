// The /CENTURYWINDOWSTART statement; see vhsactw.h.
#include "engine/language/vhsactw.h"

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhedate.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhsaval.h"

namespace {

constexpr int kCenturyWindowMsgExpectingInteger = 235;  // PEXIN
constexpr int kMsgCenturyWindowRange = 1397;     // INVCENTURYWINDOW
constexpr int kFirstWindowYear = 1900;
constexpr int kLastWindowYear = 9900;

// Rules of grammars/centurywindowstart.y after the five frame rules.
enum CenturyRule {
  // Rules 1 to 5 go to vhsa_frame_rule, so these numbers must stay in step with the grammar.
  kCenturyWindowBody = 6,  // century_body: century_year
  kYear,                   // century_year: NUMBER
  kNoYear,                 // century_year: error
};

}  // namespace

int vhsactw(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  // The check must come first, since the switch below would treat an unknown number as the body
  // rule.
  if (rule < 1 || rule > kNoYear) vhinterr("vhsactw", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  switch (rule) {
    case kYear:
      if (top->kind != kValueInteger)
        return vhsa_fault(kCenturyWindowMsgExpectingInteger, reportErrors, at, result);
      *result = *top;
      return kAnswerContinue;
    case kNoYear:
      return vhsa_error_rule(kCenturyWindowMsgExpectingInteger, reportErrors, at, result);
    default: {  // kCenturyWindowBody
      // A year refused under rule 7 or 8 arrives here without an integer; it was reported there,
      // so no second message is given.
      if (top->kind != kValueInteger) return vhsa_answer_none(result);
      const std::int32_t year = top->first.integer;
      vhsa_set_none(result);
      // Both limits are included: 1900 and 9900 pass, 1899 and 9901 are refused.
      if (year < kFirstWindowYear || year > kLastWindowYear) {
        vhsa_report(kMsgCenturyWindowRange, reportErrors, at);
        return kAnswerError;
      }
      // Reached only after the range check, so a refused year leaves the task's fields and the
      // window set by vhdtops as they were.
      task->centuryWindowGiven = 1;
      task->centuryWindowStart = year;
      vhdtops(year);
      return kAnswerContinue;
    }
  }
}
