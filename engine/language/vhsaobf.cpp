// The target statement /OUTBUFFER; see vhsaobf.h.
//
// The target is made and appended before any operand is read (rule kStart); its operands behave
// as the same operands of /OUTFILE. Rule numbers are those of grammars/outbuffer.y.
#include "engine/language/vhsaobf.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/language/vhinfopt.h"
#include "engine/language/vhoutopt.h"
#include "engine/language/vhsaval.h"

namespace {

enum Rule {
  kDefinition = 6,
  kStart = 7,
  kOptionLength = 10,
  kOptionSeparator = 11,
  kOptionFormat = 12,
  kOptionAlignment = 13,
  kOptionRdw = 14,
  kOptionRecordNumber = 15,
  kOptionError = 16,
  kFixed = 17,
  kVariable = 18,
  kStream = 19,
  kStcr = 20,
  kStlf = 21,
  kCustomStream = 22,
  kMfFixed = 23,
  kMfVariable = 24,
  kFortranUnformatted = 25,
  kTerminatorNone = 26,
  kCustomError = 31,
  kAligned2 = 32,
  kRdw4 = 35,
  kStartNone = 36,
  kStartGiven = 37,
  kStartNumber = 38,
  kStartError = 39,
};


OutputEntry* lastOutput(TaskDefinition* task) {
  if (task->outputList.tail == nullptr) vhinterr("vhsaobf", 2);
  return task->outputList.tail;
}

bool sharedPhrase(int rule, SourcePhrase* phrase) {
  using P = SourcePhrase;
  static const P kPhrases[] = {P::kTerminatorNone, P::kTerminatorCr,   P::kTerminatorCrlf,
                               P::kTerminatorLf,   P::kCustomString,   P::kCustomError,
                               P::kAligned2,       P::kAligned4,       P::kUnaligned,
                               P::kRdw4};
  if (rule < kTerminatorNone || rule > kRdw4) return false;
  *phrase = kPhrases[rule - kTerminatorNone];
  return true;
}

}  // namespace

int vhsaobf(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kStartError) vhinterr("vhsaobf", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  if (rule >= kStartNone && rule <= kStartError) {
    const auto phrase = static_cast<RecordNumberPhrase>(rule - kStartNone);
    return vhout_record_number_phrase(phrase, top, at, reportErrors, result);
  }
  SourcePhrase phrase;
  if (sharedPhrase(rule, &phrase)) return vhinf_phrase(phrase, top, at, reportErrors, result);
  switch (rule) {
    case kDefinition: {
      const OutputEntry* output = lastOutput(task);
      return vhsa_fixed_lengths(output->targetSpecification->recordFormat,
                                output->maxRecordLength, output->minRecordLength, at,
                                reportErrors);
    }
    case kStart: {
      OutputEntry* output = nullptr;
      vh_new_procedure_output(&output);
      vhaddinf_link_output(output, task);
      return kAnswerContinue;
    }
    case kOptionLength:
      return vhout_record_length(lastOutput(task), top, at, reportErrors);
    case kOptionSeparator:
      return vhout_separator(lastOutput(task), top, at, reportErrors);
    case kOptionFormat: {
      TargetSpecification* spec = lastOutput(task)->targetSpecification;
      return vhinf_record_format(&spec->recordFormat, &spec->recordTerminator, top, at,
                                 reportErrors);
    }
    case kOptionAlignment:
      return vhinf_once(&lastOutput(task)->targetSpecification->alignment, 0, top->first.integer,
                        at, reportErrors);
    case kOptionRdw:
      return vhinf_once(&lastOutput(task)->targetSpecification->rdwSize, 0, top->first.integer,
                        at, reportErrors);
    case kOptionRecordNumber:
      return vhrnum01(lastOutput(task), top, nullptr, at - 1, reportErrors, result);
    case kOptionError:
      vhsa_report_and_silence(261, reportErrors, at);
      return kAnswerContinue;
    case kFixed:
      vhsa_set_code(result, kPhraseCode, kFormatFixed);
      return kAnswerContinue;
    case kVariable:
      vhsa_set_code(result, kPhraseCode, kFormatVariable);
      return kAnswerContinue;
    case kMfFixed:
      vhsa_set_code(result, kPhraseCode, kFormatMfFixed);
      return kAnswerContinue;
    case kMfVariable:
      vhsa_set_code(result, kPhraseCode, kFormatMfVariable);
      return kAnswerContinue;
    case kFortranUnformatted:
      vhsa_set_code(result, kPhraseCode, kFormatFortranUnformatted);
      return kAnswerContinue;
    case kStream:
      *result = *top;
      return kAnswerContinue;
    case kStcr:
    case kStlf:
      vhsa_set_code(result, kPhraseKeyword, rule == kStcr ? 650 : 651);
      return kAnswerContinue;
    case kCustomStream:
      vhinf_custom_format(top, result);
      return kAnswerContinue;
    default:
      vhsa_set_none(result);  // lists
      return kAnswerContinue;
  }
}
