// The source statement /INPROCEDURE; see vhsaipc.h.
//
// The source is the task's currentInput from its first rule on; its options act as the same
// options of /INFILE, except that a data size of 0 is accepted and a size that cannot be taken
// gives 400. Rule numbers are those of grammars/inprocedure.y.
#include "engine/language/vhsaipc.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/language/vhinfopt.h"
#include "engine/language/vhsaval.h"

namespace {

enum InProcedureRule {
  kProcedureSource = 6,
  kInProcedureNewEntry = 7,
  kInProcedureOptionLength = 10,
  kInProcedureOptionSize = 11,
  kInProcedureOptionSeparator = 12,
  kInProcedureOptionBareSeparator = 13,
  kInProcedureOptionEnclosedBy = 14,
  kInProcedureOptionError = 15,
  kInProcedureSeparatorString = 16,  // 16-19: separators
  kInProcedureUnitRecords = 20,      // 20-28: units
  kInProcedureClosingGiven = 33,     // 29-33: enclosing characters
};

// Used at the end of the source when the entry's record length is still 0.
constexpr std::int32_t kInProcedureDefaultRecordLength = 256;

// Turns a rule number into the shared phrase that vhinf_phrase acts on. The table follows the
// grammar's rule order with one entry for each rule from 16 to 33, so rule 20 gives index 4,
// kUnitRecords, and rule 33 gives index 17, kClosingGiven. A rule added or moved in the grammar
// must move here too.
bool inProcedurePhrase(int rule, SourcePhrase* phrase) {
  using P = SourcePhrase;
  static const P kPhrases[] = {
      P::kSeparatorString, P::kSeparatorUnixDefault, P::kSeparatorNone,  P::kSeparatorError,
      P::kUnitRecords,     P::kUnitPassOn,           P::kUnitGigabytes,  P::kUnitTerabytes,
      P::kUnitPassOn,      P::kUnitBytes,            P::kUnitKilobytes,  P::kUnitMegabytes,
      P::kUnitError,       P::kEnclosingPair,        P::kEnclosingString, P::kEnclosingError,
      P::kClosingNone,     P::kClosingGiven};
  // Outside the range *phrase stays unset, so a caller may read it only after true.
  if (rule < kInProcedureSeparatorString || rule > kInProcedureClosingGiven) return false;
  *phrase = kPhrases[rule - kInProcedureSeparatorString];
  return true;
}

}  // namespace

int vhsaipc(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kInProcedureClosingGiven) vhinterr("vhsaipc", 1);
  int answer = kAnswerContinue;
  // A rule taken here is finished: its answer goes straight back to the parser.
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  SourcePhrase phrase;
  // Phrases leave their outcome in result and don't touch the task; the option reduced later reads
  // it from the value stack.
  if (inProcedurePhrase(rule, &phrase)) return vhinf_phrase(phrase, top, at, reportErrors, result);
  switch (rule) {
    case kProcedureSource: {
      InputEntry* entry = vhsa_current_source(task, "vhsaipc");
      vhaddinf_link_input(entry, task);
      // The entry is linked before currentInput lets go of it; the local pointer still serves the
      // length check below.
      task->currentInput = nullptr;
      // This rule is reduced after the options, so a length they stored is already in place.
      if (entry->maxRecordLength == 0) {
        entry->maxRecordLength = kInProcedureDefaultRecordLength;
        vhperr(257, 2, nullptr, 0);
      }
      return kAnswerContinue;
    }
    // Must come before any option, since each option works on currentInput.
    case kInProcedureNewEntry: vh_new_caller_input(&task->currentInput); return kAnswerContinue;
    case kInProcedureOptionLength:
      return vhinf_record_length(vhsa_current_source(task, "vhsaipc"), top, at, reportErrors);
    // The size lies one place below its unit on the stack, each with its own location.
    case kInProcedureOptionSize:
      return vhinf_data_size(vhsa_current_source(task, "vhsaipc"), top - 1, at - 1, top, at,
                             reportErrors, true);
    case kInProcedureOptionSeparator:
      return vhinf_field_separator(vhsa_current_source(task, "vhsaipc"), top, at, reportErrors);
    case kInProcedureOptionBareSeparator:
      return vhinf_bare_separator(vhsa_current_source(task, "vhsaipc"), top, at, reportErrors);
    case kInProcedureOptionEnclosedBy:
      vhinf_add_enclosing_pair(vhsa_current_source(task, "vhsaipc"), top);
      return kAnswerContinue;
    case kInProcedureOptionError:
      // The answer is still to continue, so later options are parsed.
      vhsa_report_and_silence(253, reportErrors, at);
      return kAnswerContinue;
    default:
      // The options have already changed the entry itself, so lists carry no value upwards.
      vhsa_set_none(result);  // lists
      return kAnswerContinue;
  }
}
