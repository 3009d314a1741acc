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

enum Rule {
  kProcedureSource = 6,
  kNewEntry = 7,
  kOptionLength = 10,
  kOptionSize = 11,
  kOptionSeparator = 12,
  kOptionBareSeparator = 13,
  kOptionEnclosedBy = 14,
  kOptionError = 15,
  kSeparatorString = 16,   // 16-19: separators
  kUnitRecords = 20,       // 20-28: units
  kClosingGiven = 33,      // 29-33: enclosing characters
};

constexpr std::int32_t kDefaultRecordLength = 256;

InputEntry* currentOf(TaskDefinition* task) {
  if (task->currentInput == nullptr) vhinterr("vhsaipc", 2);
  return task->currentInput;
}

bool sharedPhrase(int rule, SourcePhrase* phrase) {
  using P = SourcePhrase;
  static const P kPhrases[] = {
      P::kSeparatorString, P::kSeparatorUnixDefault, P::kSeparatorNone,  P::kSeparatorError,
      P::kUnitRecords,     P::kUnitPassOn,           P::kUnitGigabytes,  P::kUnitTerabytes,
      P::kUnitPassOn,      P::kUnitBytes,            P::kUnitKilobytes,  P::kUnitMegabytes,
      P::kUnitError,       P::kEnclosingPair,        P::kEnclosingString, P::kEnclosingError,
      P::kClosingNone,     P::kClosingGiven};
  if (rule < kSeparatorString || rule > kClosingGiven) return false;
  *phrase = kPhrases[rule - kSeparatorString];
  return true;
}

}  // namespace

int vhsaipc(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kClosingGiven) vhinterr("vhsaipc", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  SourcePhrase phrase;
  if (sharedPhrase(rule, &phrase)) return vhinf_phrase(phrase, top, at, reportErrors, result);
  switch (rule) {
    case kProcedureSource: {
      InputEntry* entry = currentOf(task);
      vhaddinf_link_input(entry, task);
      task->currentInput = nullptr;
      if (entry->maxRecordLength == 0) {
        entry->maxRecordLength = kDefaultRecordLength;
        vhperr(257, 2, nullptr, 0);
      }
      return kAnswerContinue;
    }
    case kNewEntry:
      vh_new_caller_input(&task->currentInput);
      return kAnswerContinue;
    case kOptionLength:
      return vhinf_record_length(currentOf(task), top, at, reportErrors);
    case kOptionSize:
      return vhinf_data_size(currentOf(task), top - 1, at - 1, top, at, reportErrors, true);
    case kOptionSeparator:
      return vhinf_field_separator(currentOf(task), top, at, reportErrors);
    case kOptionBareSeparator:
      return vhinf_bare_separator(currentOf(task), top, at, reportErrors);
    case kOptionEnclosedBy:
      vhinf_add_enclosing_pair(currentOf(task), top);
      return kAnswerContinue;
    case kOptionError:
      vhsa_report_and_silence(253, reportErrors, at);
      return kAnswerContinue;
    default:
      vhsa_set_none(result);  // lists
      return kAnswerContinue;
  }
}
