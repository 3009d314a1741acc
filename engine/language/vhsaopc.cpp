// The target statement /OUTPROCEDURE; see vhsaopc.h.
//
// The target is made and appended before any operand is read (rule kOutProcedureStart); its
// operands behave as the same operands of /OUTFILE. Rule numbers are those of
// grammars/outprocedure.y.
#include "engine/language/vhsaopc.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/language/vhoutopt.h"
#include "engine/language/vhsaval.h"

namespace {

// Builds the output target of /OUTPROCEDURE from its grammar reductions. The start rule makes a
// caller output and links it to the task; the length, separator and record number rules then fill
// whichever target is last, so they depend on the start having run. The record number phrases are
// handled before the switch and leave their value in result for the option rule.
enum OutProcedureRule {
  kOutProcedureStart = 7,
  kOutProcedureOptionLength = 10,
  kOutProcedureOptionSeparator = 11,
  kOutProcedureOptionRecordNumber = 12,
  kOutProcedureOptionError = 13,
  // The rules 14 to 17 must keep the order of RecordNumberPhrase, since the action converts them
  // by subtraction.
  kOutProcedureStartNone = 14,
  kOutProcedureStartGiven = 15,
  kOutProcedureStartNumber = 16,
  kOutProcedureStartError = 17,
};

}  // namespace

int vhsaopc(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kOutProcedureStartError) vhinterr("vhsaopc", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  if (rule >= kOutProcedureStartNone && rule <= kOutProcedureStartError) {
    // Rule 16 becomes 16 - 14 = 2, the same phrase that rule 38 gives in /OUTBUFFER.
    const auto phrase = static_cast<RecordNumberPhrase>(rule - kOutProcedureStartNone);
    return vhout_record_number_phrase(phrase, top, at, reportErrors, result);
  }
  switch (rule) {
    case kOutProcedureStart: {
      OutputEntry* output = nullptr;
      vh_new_caller_output(&output);
      // Must happen before an option is reduced, or the option would find an earlier target or
      // none.
      vhaddinf_link_output(output, task);
      return kAnswerContinue;
    }
    case kOutProcedureOptionLength:
      return vhout_record_length(vhsa_last_target(task, "vhsaopc"), top, at, reportErrors);
    case kOutProcedureOptionSeparator:
      return vhout_separator(vhsa_last_target(task, "vhsaopc"), top, at, reportErrors);
    case kOutProcedureOptionRecordNumber:
      // As at is the phrase, at - 1 gives the location of the symbol before it.
      return vhrnum01(vhsa_last_target(task, "vhsaopc"), top, nullptr, at - 1, reportErrors,
                      result);
    case kOutProcedureOptionError:
      // After the report the statement goes on, so later operands still take effect on the target.
      vhsa_report_and_silence(264, reportErrors, at);
      return kAnswerContinue;
    default:
      // The definition needs no closing check of lengths, because this statement has no format
      // operand to compare them with.
      vhsa_set_none(result);  // the definition, empty rules and lists
      return kAnswerContinue;
  }
}
