// The /DEVELOPEDON statement; see vhsadvp.h.
#include "engine/language/vhsadvp.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhsaval.h"

namespace {

constexpr int kMsgDuplicateArgument = 87;   // PDPAR
constexpr int kMsgExpectingString = 1040;   // PEXNAME

// Rules of grammars/developedon.y after the five frame rules.
enum DevelopedOnRule {
  kDevelopedOnText = 6,  // developed_on_body: STRING
  kNoText,               // developed_on_body: error
};

}  // namespace

// Rules 1 to 5 belong to the shared statement frame and are answered there; the two below handle
// the text itself.
int vhsadvp(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kNoText) vhinterr("vhsadvp", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  if (rule == kNoText) return vhsa_error_rule(kMsgExpectingString, reportErrors, at, result);
  vhsa_set_none(result);
  // A text already present marks the duplicate, so the first one stays in force and the second is
  // refused.
  if (task->developedOn != nullptr) {
    vhsa_report(kMsgDuplicateArgument, reportErrors, at);
    return kAnswerError;
  }
  // Pointer and length are kept as a pair, and the pointer also serves as the mark that the
  // statement was given.
  task->developedOn = vhsa_text(top);
  task->developedOnLength = vhsa_length(top);
  return kAnswerContinue;
}
