// The /COLLECT statement; see vhsacol.h.
#include "engine/language/vhsacol.h"

#include <cmath>

#include "engine/api/vherrframe.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhsaval.h"

namespace {

constexpr int kMsgCollectOutOfRange = 56;  // PCLOR
constexpr int kMsgExpectingInteger = 235;  // PEXIN

// Rules of grammars/collect.y after the five frame rules.
enum CollectRule {
  kCount = 6,   // collect_body: NUMBER
  kNoCount,     // collect_body: error
};

}  // namespace

int vhsacol(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kNoCount) vhinterr("vhsacol", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  vhsa_set_none(result);
  if (rule == kNoCount) return vhsa_error_rule(kMsgExpectingInteger, reportErrors, at, result);
  switch (top->kind) {
    case kValueInteger:
      if (top->first.integer <= 0) return vhsa_fault(kMsgCollectOutOfRange, reportErrors, at, result);
      task->collectCount = top->first.integer;
      return kAnswerContinue;
    case kValueLargeInteger: {
      // Beyond 32 bits: read through its digit text; a value no double holds is refused.
      double count = 0;
      if (!vhsa_number_as_double(top, &count) || !std::isfinite(count) || count <= 0) {
        task->collectCount = 0;
        vhsa_report(kMsgCollectOutOfRange, reportErrors, at);
        return kAnswerContinue;
      }
      task->collectCount = count;
      return kAnswerContinue;
    }
    default:
      return vhsa_fault(kMsgExpectingInteger, reportErrors, at, result);
  }
}
