// The target statement /OUTPROCEDURE; see vhsaopc.h.
//
// The target is made and appended before any operand is read (rule kStart); its operands behave
// as the same operands of /OUTFILE. Rule numbers are those of grammars/outprocedure.y.
#include "engine/language/vhsaopc.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/language/vhoutopt.h"
#include "engine/language/vhsaval.h"

namespace {

enum Rule {
  kStart = 7,
  kOptionLength = 10,
  kOptionSeparator = 11,
  kOptionRecordNumber = 12,
  kOptionError = 13,
  kStartNone = 14,
  kStartGiven = 15,
  kStartNumber = 16,
  kStartError = 17,
};


OutputEntry* lastOutput(TaskDefinition* task) {
  if (task->outputList.tail == nullptr) vhinterr("vhsaopc", 2);
  return task->outputList.tail;
}

}  // namespace

int vhsaopc(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kStartError) vhinterr("vhsaopc", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  if (rule >= kStartNone && rule <= kStartError) {
    const auto phrase = static_cast<RecordNumberPhrase>(rule - kStartNone);
    return vhout_record_number_phrase(phrase, top, at, reportErrors, result);
  }
  switch (rule) {
    case kStart: {
      OutputEntry* output = nullptr;
      vh_new_caller_output(&output);
      vhaddinf_link_output(output, task);
      return kAnswerContinue;
    }
    case kOptionLength:
      return vhout_record_length(lastOutput(task), top, at, reportErrors);
    case kOptionSeparator:
      return vhout_separator(lastOutput(task), top, at, reportErrors);
    case kOptionRecordNumber:
      return vhrnum01(lastOutput(task), top, nullptr, at - 1, reportErrors, result);
    case kOptionError:
      vhsa_report_and_silence(264, reportErrors, at);
      return kAnswerContinue;
    default:
      vhsa_set_none(result);  // the definition, empty rules and lists
      return kAnswerContinue;
  }
}
