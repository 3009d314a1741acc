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

// Builds one output target from the operands of /OUTBUFFER, one grammar reduction at a time. The
// start rule links an empty target to the task, and each option rule then fetches the last target
// again and fills a field of it, so the start has to be reduced first. Phrase rules only leave a
// value in result, which the option rule above them reads from top. The definition rule comes at
// the end and checks the record lengths against the format.
enum OutBufferRule {
  kOutBufferDefinition = 6,
  kStart = 7,
  kOutBufferOptionLength = 10,
  kOutBufferOptionSeparator = 11,
  kOutBufferOptionFormat = 12,
  kOutBufferOptionAlignment = 13,
  kOutBufferOptionRdw = 14,
  kOptionRecordNumber = 15,
  kOutBufferOptionError = 16,
  kOutBufferFixed = 17,
  kOutBufferVariable = 18,
  kOutBufferStream = 19,
  kOutBufferStcr = 20,
  kOutBufferStlf = 21,
  kOutBufferCustomStream = 22,
  kOutBufferMfFixed = 23,
  kOutBufferMfVariable = 24,
  kOutBufferFortranUnformatted = 25,
  // The rules 26 to 35 are converted by position in kPhrases, so they must stay without gaps and
  // in that order.
  kOutBufferTerminatorNone = 26,
  kOutBufferCustomError = 31,
  kOutBufferAligned2 = 32,
  kOutBufferRdw4 = 35,
  // The rules 36 to 39 are turned into a RecordNumberPhrase by subtraction, so their order must be
  // the order of that enum.
  kStartNone = 36,
  kStartGiven = 37,
  kStartNumber = 38,
  kStartError = 39,
};

// Answers false and leaves phrase unset for a rule outside the phrase range.
bool outBufferPhrase(int rule, SourcePhrase* phrase) {
  using P = SourcePhrase;
  // One entry for each rule from 26 to 35. Rule 31, for example, has index 5 and gives
  // kCustomError; a rule inserted in the grammar needs an entry at the same place.
  static const P kPhrases[] = {P::kTerminatorNone, P::kTerminatorCr,   P::kTerminatorCrlf,
                               P::kTerminatorLf,   P::kCustomString,   P::kCustomError,
                               P::kAligned2,       P::kAligned4,       P::kUnaligned,
                               P::kRdw4};
  if (rule < kOutBufferTerminatorNone || rule > kOutBufferRdw4) return false;
  *phrase = kPhrases[rule - kOutBufferTerminatorNone];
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
    // Rule 38 becomes 38 - 36 = 2, the third phrase of the enum.
    const auto phrase = static_cast<RecordNumberPhrase>(rule - kStartNone);
    return vhout_record_number_phrase(phrase, top, at, reportErrors, result);
  }
  // Has a value only when outBufferPhrase answers true, and is read only then.
  SourcePhrase phrase;
  if (outBufferPhrase(rule, &phrase)) return vhinf_phrase(phrase, top, at, reportErrors, result);
  switch (rule) {
    case kOutBufferDefinition: {
      const OutputEntry* output = vhsa_last_target(task, "vhsaobf");
      // Checked here and not in the option rules, because format and lengths are separate operands
      // and both are known only when all have been read.
      return vhsa_fixed_lengths(output->targetSpecification->recordFormat,
                                output->maxRecordLength, output->minRecordLength, at,
                                reportErrors);
    }
    case kStart: {
      OutputEntry* output = nullptr;
      vh_new_procedure_output(&output);
      // From here on this output is the last target, the one the option rules work on.
      vhaddinf_link_output(output, task);
      return kAnswerContinue;
    }
    case kOutBufferOptionLength:
      return vhout_record_length(vhsa_last_target(task, "vhsaobf"), top, at, reportErrors);
    case kOutBufferOptionSeparator:
      return vhout_separator(vhsa_last_target(task, "vhsaobf"), top, at, reportErrors);
    case kOutBufferOptionFormat: {
      TargetSpecification* spec = vhsa_last_target(task, "vhsaobf")->targetSpecification;
      // Both fields are handed over because one format operand can concern the terminator as well
      // as the format.
      return vhinf_record_format(&spec->recordFormat, &spec->recordTerminator, top, at,
                                 reportErrors);
    }
    case kOutBufferOptionAlignment:
      // The 0 is passed as the value of a field not yet filled, the basis for refusing a second
      // ALIGNMENT; RDW works the same way.
      return vhinf_once(&vhsa_last_target(task, "vhsaobf")->targetSpecification->alignment, 0,
                        top->first.integer, at, reportErrors);
    case kOutBufferOptionRdw:
      return vhinf_once(&vhsa_last_target(task, "vhsaobf")->targetSpecification->rdwSize, 0,
                        top->first.integer, at, reportErrors);
    case kOptionRecordNumber:
      // The location is that of the symbol before the phrase, at - 1, and not of the phrase
      // itself.
      return vhrnum01(vhsa_last_target(task, "vhsaobf"), top, nullptr, at - 1, reportErrors,
                      result);
    case kOutBufferOptionError:
      vhsa_report_and_silence(261, reportErrors, at);
      // The fault is reported, but the answer is still "continue", so the operands that follow are
      // read too.
      return kAnswerContinue;
    case kOutBufferFixed: vhsa_set_code(result, kPhraseCode, kFormatFixed); return kAnswerContinue;
    case kOutBufferVariable:
      vhsa_set_code(result, kPhraseCode, kFormatVariable);
      return kAnswerContinue;
    case kOutBufferMfFixed:
      vhsa_set_code(result, kPhraseCode, kFormatMfFixed);
      return kAnswerContinue;
    case kOutBufferMfVariable:
      vhsa_set_code(result, kPhraseCode, kFormatMfVariable);
      return kAnswerContinue;
    case kOutBufferFortranUnformatted:
      vhsa_set_code(result, kPhraseCode, kFormatFortranUnformatted);
      return kAnswerContinue;
    // Passes the terminator value up unchanged for the format option to read.
    case kOutBufferStream: *result = *top; return kAnswerContinue;
    case kOutBufferStcr:
    case kOutBufferStlf:
      // Marked as a keyword, not as a phrase code, so these numbers cannot be mistaken for one of
      // the kFormat codes above.
      vhsa_set_code(result, kPhraseKeyword, rule == kOutBufferStcr ? 650 : 651);
      return kAnswerContinue;
    case kOutBufferCustomStream: vhinf_custom_format(top, result); return kAnswerContinue;
    default:
      vhsa_set_none(result);  // lists
      return kAnswerContinue;
  }
}
