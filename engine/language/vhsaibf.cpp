// The source statement /INBUFFER; see vhsaibf.h.
//
// The source is the task's currentInput from its first rule on; its options act as the same
// options of /INFILE. Rule numbers are those of grammars/inbuffer.y.
#include "engine/language/vhsaibf.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/language/vhinfopt.h"
#include "engine/language/vhsaval.h"

namespace {

// Turns reductions of the /INBUFFER grammar into changes to one pending source, held in
// task->currentInput. The new-entry rule allocates that record, the option rules fill it through
// the shared vhinf_ helpers, and the source rule links it and settles its format and lengths.
// Rules that only classify a word pass a code or keyword up through result, for the option rule
// above them to store. Runs of neighbouring rules are translated by table, so the rule numbers,
// the tables and the grammar must stay in step.
enum InBufferRule {
  kBufferSource = 6,
  kNewEntry = 7,
  kOptionLength = 10,
  kOptionSeparator = 11,
  kOptionBareSeparator = 12,
  kOptionFormat = 13,
  kOptionAlignment = 14,
  kOptionRdw = 15,
  kOptionEnclosedBy = 16,
  kOptionError = 17,
  kFixed = 18,
  kVariable = 19,
  kMfFixed = 20,
  kMfVariable = 21,
  kFortranUnformatted = 22,
  kStream = 23,
  kStcr = 24,
  kStlf = 25,
  kCustomStream = 26,
  kTerminatorNone = 27,  // 27-36: terminators, custom terminator, separators
  kSeparatorError = 36,
  kAligned2 = 37,  // 37-40: alignments and RDW
  kRdw4 = 40,
  kEnclosingPair = 41,  // 41-45: enclosing characters
  kClosingGiven = 45,
};

constexpr std::int32_t kDefaultRecordLength = 256;
// Indexed by rule - kFixed, so the order must match rules 18 to 22: rule 20 gives index 2,
// kFormatMfFixed.
constexpr std::int32_t kFormatCodes[] = {kFormatFixed, kFormatVariable, kFormatMfFixed,
                                         kFormatMfVariable, kFormatFortranUnformatted};

// Answers false and leaves phrase untouched for a rule outside 27-45, so the caller must test the
// answer before using it.
bool inBufferPhrase(int rule, SourcePhrase* phrase) {
  using P = SourcePhrase;
  // One entry for each rule from 27 to 45, in rule order. Rule 37 gives index 10, which is
  // kAligned2; a rule inserted in the grammar needs its entry at the same place here.
  static const P kPhrases[] = {
      P::kTerminatorNone,  P::kTerminatorCr,   P::kTerminatorCrlf,      P::kTerminatorLf,
      P::kCustomString,    P::kCustomError,    P::kSeparatorString,     P::kSeparatorUnixDefault,
      P::kSeparatorNone,   P::kSeparatorError, P::kAligned2,            P::kAligned4,
      P::kUnaligned,       P::kRdw4,           P::kEnclosingPair,       P::kEnclosingString,
      P::kEnclosingError,  P::kClosingNone,    P::kClosingGiven};
  if (rule < kTerminatorNone || rule > kClosingGiven) return false;
  *phrase = kPhrases[rule - kTerminatorNone];
  return true;
}

// Links the source, then completes its record format and lengths.
int completeBufferSource(TaskDefinition* task, const SourceLocation* firstOption,
                         const int* reportErrors) {
  // The source is linked and currentInput cleared before the lengths are checked, so a failure in
  // the fixed-length check still leaves the source in the task.
  InputEntry* entry = vhsa_current_source(task, "vhsaibf");
  vhaddinf_link_input(entry, task);
  task->currentInput = nullptr;
  SourceSpecification* spec = vhsa_source_specification(entry);
  // Without a FORMAT option, records end at a newline. The terminator record keeps a pointer to
  // the text, which is why the text is static and not a local array.
  if (spec->recordFormat == kFormatNotGiven) {
    static const char kNewline[] = "\n";
    ByteText* terminator = nullptr;
    vh_new_byte_text(&terminator);
    terminator->bytes = kNewline;
    terminator->length = 1;
    spec->recordFormat = kFormatStreamTerminated;
    spec->recordTerminator = terminator;
  }
  // Only kFormatFixed takes this path and its answer; the default length below is not applied to
  // it. kFormatMfFixed goes on to the default like the stream formats.
  if (spec->recordFormat == kFormatFixed) {
    return vhsa_fixed_lengths(spec->recordFormat, entry->maxRecordLength, entry->minRecordLength,
                              firstOption, reportErrors);
  }
  // Zero means that no maximum length was given. The default comes with message 257, and the
  // statement still succeeds.
  if (entry->maxRecordLength == 0) {
    entry->maxRecordLength = kDefaultRecordLength;
    vhperr(257, 2, firstOption, 0);
  }
  return kAnswerContinue;
}

}  // namespace

int vhsaibf(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  // Must come first, since the tables below are indexed from rule without further bounds checks.
  if (rule < 1 || rule > kClosingGiven) vhinterr("vhsaibf", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  SourcePhrase phrase;
  if (inBufferPhrase(rule, &phrase)) return vhinf_phrase(phrase, top, at, reportErrors, result);
  if (rule >= kFixed && rule <= kFortranUnformatted) {
    vhsa_set_code(result, kPhraseCode, kFormatCodes[rule - kFixed]);
    return kAnswerContinue;
  }
  switch (rule) {
    case kBufferSource: return completeBufferSource(task, at, reportErrors);
    // The option rules fetch this record through vhsa_current_source, so it has to be made before
    // the first of them is reduced.
    case kNewEntry:
      vh_new_database_input(&task->currentInput);
      return kAnswerContinue;
    case kOptionLength:
      return vhinf_record_length(vhsa_current_source(task, "vhsaibf"), top, at, reportErrors);
    case kOptionSeparator:
      return vhinf_field_separator(vhsa_current_source(task, "vhsaibf"), top, at, reportErrors);
    case kOptionBareSeparator:
      return vhinf_bare_separator(vhsa_current_source(task, "vhsaibf"), top, at, reportErrors);
    case kOptionFormat: {
      SourceSpecification* spec = vhsa_source_specification(vhsa_current_source(task, "vhsaibf"));
      return vhinf_record_format(&spec->recordFormat, &spec->recordTerminator, top, at,
                                 reportErrors);
    }
    case kOptionAlignment:
      // 0 is passed as the mark for an alignment not yet given; the operand is the code left by
      // the alignment phrase.
      return vhinf_once(&vhsa_source_specification(vhsa_current_source(task, "vhsaibf"))->alignment,
                        0, top->first.integer, at, reportErrors);
    case kOptionRdw:
      return vhinf_once(&vhsa_source_specification(vhsa_current_source(task, "vhsaibf"))->rdwSize,
                        0, top->first.integer, at, reportErrors);
    case kOptionEnclosedBy:
      vhinf_add_enclosing_pair(vhsa_current_source(task, "vhsaibf"), top);
      return kAnswerContinue;
    case kOptionError:
      vhsa_report_and_silence(247, reportErrors, at);
      return kAnswerContinue;
    case kStream:
      *result = *top;
      return kAnswerContinue;
    case kStcr:
    case kStlf:
      // These travel as kPhraseKeyword, whereas the formats of rules 18 to 22 travel as
      // kPhraseCode, so the kind must be kept when the value is passed on.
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
