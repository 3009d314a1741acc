// The target statement /OUTFILE; see vhsaopf.h.
//
// The target is made and appended when the empty marker after the file name and open mode is
// reduced (rule kStart), so that every option fills it; the name is stored when the whole
// definition is reduced (rule kDefinition). A refused operand leaves the target as it was, and
// the target stays in the task's list whatever errors follow. Rule numbers are those of
// grammars/outfile.y.
#include "engine/language/vhsaopf.h"

#include <cfloat>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/ReformatRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/language/vhinfopt.h"
#include "engine/language/vhoutopt.h"
#include "engine/language/vhsaval.h"

namespace {

enum Rule {
  kStatement = 1,
  kTrailingError = 3,
  kEndKeyword = 4,
  kEndOfText = 5,
  kDefinition = 6,
  kDefinitionError = 7,
  kOpenNone = 8,
  kOpenDescriptor = 9,
  kOpenFollowingTask = 10,
  kStart = 11,
  kOptionOrganisation = 16,
  kOptionLength = 17,
  kOptionFormat = 18,
  kOptionAlignment = 19,
  kOptionRdw = 20,
  kOptionSize = 21,
  kOptionWriteMode = 22,
  kOptionBlockSize = 23,
  kOptionAddressOutput = 24,
  kOptionSeparator = 25,
  kOptionRecordNumber = 26,
  kOptionCompression = 27,
  kOptionServer = 28,
  kOptionHeader = 29,
  kOptionPartition = 30,
  kOptionBom = 31,
  kOptionSourceEncoding = 32,
  kOptionTargetEncoding = 33,
  kOptionXml = 34,
  kOptionUnspelledFirst = 35,  // 35-37: alternatives no text reaches
  kOptionUnspelledLast = 37,
  kOptionError = 38,
  kSourceEncodingOption = 39,
  kSourceEncoding = 40,
  kMixedEncodings = 41,
  kSequential = 42,
  kIndexed = 43,
  kVsam = 44,
  kFixed = 45,
  kVariable = 46,
  kStream = 47,
  kStcr = 48,
  kStlf = 49,
  kCustomStream = 50,
  kMfFixed = 51,
  kMfVariable = 52,
  kFortranUnformatted = 53,
  kMfLineSequential = 54,
  kTerminatorNone = 55,
  kTerminatorCr = 56,
  kTerminatorCrlf = 57,
  kTerminatorLf = 58,
  kCustomString = 59,
  kCustomError = 60,
  kBlockNumber = 61,
  kBlockError = 62,
  kUnitChoice = 63,
  kUnitUnspelled = 64,
  kQualifierNone = 65,
  kQualifierUnspelled = 66,
  kAppend = 67,
  kOverwrite = 68,
  kWriteUnspelled = 69,
  kRfa = 70,
  kRidx = 71,
  kAddressError = 72,
  kAligned2 = 73,
  kAligned4 = 74,
  kUnaligned = 75,
  kRdw4 = 76,
  kCompressed = 77,
  kUncompressed = 78,
  kFormatNone = 79,
  kFormatSource = 80,
  kFormatBzip2 = 81,
  kFormatGzip = 82,
  kFormatUnspelled = 83,
  kHighNone = 84,
  kHighGiven = 85,
  kEachNone = 86,
  kEachGiven = 87,
  kStartNone = 88,
  kStartGiven = 89,
  kStartNumber = 90,
  kStartError = 91,
  kServerConnection = 92,
  kConnectionString = 93,
  kConnectionWord = 94,
  kConnectionError = 95,
  kPartitionName = 96,
  kPartitionError = 97,
  kUnitRecords = 98,
  kUnitBytesGroup = 99,
  kUnitGigabytes = 100,
  kUnitTerabytes = 101,
  kUnitSmallGroup = 102,
  kUnitBytes = 103,
  kUnitKilobytes = 104,
  kUnitMegabytes = 105,
  kUnitError = 106,
  kTargetEncodingOption = 107,
  kEncodingFirst = 108,  // UTF-8 ... CP871ICELAND, one rule each
  kEncodingLast = 127,
  kEncodingError = 128,
};

constexpr int kOpenModeDescriptor = 1;
constexpr int kOpenModeFollowingTask = 2;
constexpr std::int32_t kSourceEncodingCode = 1000;
constexpr std::int32_t kMixedEncodingsCode = 1001;

constexpr int kEncodingTokens[] = {685, 686, 687, 688, 689, 690, 691, 515, 380, 450,
                                   413, 412, 414, 406, 407, 408, 409, 410, 411, 415};

// The task's last target, which every operand fills; none is an internal error.
OutputEntry* lastOutput(TaskDefinition* task) {
  if (task->outputList.tail == nullptr) vhinterr("vhsaopf", 2);
  return task->outputList.tail;
}

TargetSpecification* specificationOf(OutputEntry* output) { return output->targetSpecification; }

TargetFilePart* fileOf(OutputEntry* output) {
  return static_cast<TargetFilePart*>(output->targetSpecification->specPart);
}

// The file name and open mode at the end of the definition, in the order of the checks.
int completeTarget(TaskDefinition* task, ParserValue* top, SourceLocation* at,
                   const int* reportErrors) {
  constexpr int n = 4;
  const ParserValue* name = vhsa_symbol(top, 1, n);
  const SourceLocation* nameAt = vhsa_place(at, 1, n);
  const std::int32_t openMode = vhsa_symbol(top, 2, n)->first.integer;
  const SourceLocation* openAt = vhsa_place(at, 2, n);
  OutputEntry* output = lastOutput(task);
  TargetSpecification* spec = specificationOf(output);
  TargetFilePart* file = fileOf(output);

  if (name->kind != kValueWord || vhsa_length(name) == 0) {
    vhsa_report(220, reportErrors, nameAt);
    return kAnswerError;
  }
  std::int32_t nameLength = vhsa_length(name);
  const char* nameText = vhsa_text(name);
  const bool standardOutput = openMode == 0 && nameLength == 1 && nameText[0] == '-';
  if (openMode == kOpenModeDescriptor || standardOutput) {
    std::int32_t descriptor = 1;
    if (openMode == kOpenModeDescriptor && !vhsa_descriptor_number(name, &descriptor)) {
      vhsa_report(262, reportErrors, openAt);
      return kAnswerError;
    }
    if (file->organisation == 1 || file->organisation == 2 ||
        spec->recordFormat == kFormatMfLineSequential) {
      vhsa_report(696, reportErrors, nameAt);
      return kAnswerError;
    }
    nameLength = descriptor;
    nameText = nullptr;
  } else if (openMode == kOpenModeFollowingTask) {
    file->followingTaskNameLength = nameLength;
    file->followingTaskName = nameText;
    nameLength = -1;
    nameText = nullptr;
  }
  if (spec->recordFormat == kFormatMfLineSequential &&
      (file->organisation == 1 || file->organisation == 2)) {
    vhsa_report(816, reportErrors, nameAt);
    return kAnswerError;
  }
  output->location = vhsa_position(nameAt);
  if (spec->recordFormat == kFormatFixed && output->maxRecordLength == 0) {
    vhsa_report(243, reportErrors, nameAt);
    return kAnswerError;
  }
  file->nameLength = nameLength;
  file->name = nameText;
  if (file->encoding != kEncodingNotGiven) {
    file->encodingFlags[0] = 1;
    if (file->xmlFlag == 0 && file->encoding != kMixedEncodingsCode) file->encodingFlags[1] = 1;
  }
  return kAnswerContinue;
}

// A data size: a number and a unit phrase; a second size warns 226 and is skipped.
int dataSize(OutputEntry* output, const ParserValue* number, const SourceLocation* numberAt,
             const ParserValue* unit, const SourceLocation* unitAt, const int* reportErrors) {
  if (unit->kind != kPhraseCode) return kAnswerContinue;  // the unit's own production failed
  if (output->dataSize != 0) {
    if (*reportErrors != 0) vhperr(226, 2, unitAt, 0);
    return kAnswerContinue;
  }
  double size = 0;
  if (!vhsa_number_as_double(number, &size)) {
    vhsa_report(242, reportErrors, numberAt);
    return kAnswerError;
  }
  const std::int32_t code = unit->first.integer;
  const double factor = vhsa_unit_factor(code);
  if (factor != 1.0) {
    if (size > DBL_MAX / factor) {
      vhsa_report(242, reportErrors, numberAt);
      return kAnswerError;
    }
    size *= factor;
  }
  if (size == 0) {
    vhsa_report(242, reportErrors, numberAt);
    return kAnswerError;
  }
  output->dataSize = size;
  output->dataSizeUnit = code == kSizeUnitRecords ? kSizeUnitRecords : kSizeUnitBytes;
  return kAnswerContinue;
}

// The operands of one outfile-option production.
int fileOption(TaskDefinition* task, int rule, ParserValue* top, SourceLocation* at,
               const int* reportErrors) {
  OutputEntry* output = lastOutput(task);
  TargetSpecification* spec = specificationOf(output);
  TargetFilePart* file = fileOf(output);
  switch (rule) {
    case kOptionOrganisation:
      return vhinf_once(&file->organisation, 3, top->first.integer, at, reportErrors);
    case kOptionLength:
      return vhout_record_length(output, top, at, reportErrors);
    case kOptionFormat:
      return vhinf_record_format(&spec->recordFormat, &spec->recordTerminator, top, at,
                                 reportErrors);
    case kOptionAlignment:
      return vhinf_once(&spec->alignment, 0, top->first.integer, at, reportErrors);
    case kOptionRdw:
      return vhinf_once(&spec->rdwSize, 0, top->first.integer, at, reportErrors);
    case kOptionSize:
      return dataSize(output, top - 2, at - 2, top - 1, at - 1, reportErrors);
    case kOptionWriteMode:
      if (top->kind != kPhraseCode) return kAnswerContinue;
      return vhinf_once(&file->disposition, 0, top->first.integer, at, reportErrors);
    case kOptionBlockSize:
      if (top->kind != kValueInteger) return kAnswerContinue;
      if (file->blockSize != -1) {
        vhsa_report(87, reportErrors, at - 1);
        return kAnswerContinue;
      }
      file->blockSize = top->first.integer;
      file->blockSizeLocation = vhsa_position(at);
      return kAnswerContinue;
    case kOptionAddressOutput:
      if (top->kind != kPhraseCode) return kAnswerContinue;
      if (output->addressOutput != nullptr) {
        if (*reportErrors != 0) vhperr(226, 2, at - 1, 0);
        return kAnswerContinue;
      }
      output->addressOutput = static_cast<std::int32_t*>(vhgtmps(sizeof(std::int32_t)));
      *output->addressOutput = top->first.integer;
      return kAnswerContinue;
    case kOptionSeparator:
      return vhout_separator(output, top, at, reportErrors);
    case kOptionCompression:
      if (file->compression != 0) {
        vhsa_report(87, reportErrors, at);
        return kAnswerError;
      }
      file->compression = top->first.integer;
      file->highCompression = top->second.integer;
      return kAnswerContinue;
    case kOptionServer:
      if (!vhsa_has_pointer(top)) return kAnswerContinue;
      if (file->serverConnection != nullptr) {
        vhsa_report(87, reportErrors, at);
        return kAnswerError;
      }
      file->serverConnection = top->first.pointer;
      return kAnswerContinue;
    case kOptionHeader:
      file->headerRecord = vhgtmps(sizeof(TargetHeaderRecord));
      return kAnswerContinue;
    case kOptionPartition:
      if (!vhsa_has_pointer(top)) return kAnswerContinue;
      if (file->partitionScheme != nullptr) {
        vhsa_report(87, reportErrors, at - 1);
        return kAnswerError;
      }
      file->partitionScheme = top->first.pointer;
      return kAnswerContinue;
    case kOptionBom:
      file->byteOrderMark = 1;
      return kAnswerContinue;
    case kOptionSourceEncoding:
    case kOptionTargetEncoding:
      if (top->kind == kPhraseCode) file->encoding = top->first.integer;
      return kAnswerContinue;
    case kOptionXml:
      return vhinf_once(&file->xmlFlag, 0, 1, at, reportErrors);
    default:
      return kAnswerContinue;  // the alternatives no text reaches
  }
}

// The phrases of SERVERCONNECTION.
bool connectionPhrase(int rule, SourcePhrase* phrase) {
  using P = SourcePhrase;
  static const P kPhrases[] = {P::kServerConnection, P::kConnectionString, P::kConnectionWord,
                               P::kConnectionError};
  if (rule < kServerConnection || rule > kConnectionError) return false;
  *phrase = kPhrases[rule - kServerConnection];
  return true;
}

// The shared phrase a rule reduces, if it is one.
bool sharedPhrase(int rule, SourcePhrase* phrase) {
  using P = SourcePhrase;
  static const P kTerminatorPhrases[] = {P::kTerminatorNone, P::kTerminatorCr, P::kTerminatorCrlf,
                                         P::kTerminatorLf,   P::kCustomString, P::kCustomError};
  static const P kAlignmentPhrases[] = {P::kAligned2, P::kAligned4, P::kUnaligned, P::kRdw4};
  static const P kUnitPhrases[] = {P::kUnitRecords,   P::kUnitPassOn,  P::kUnitGigabytes,
                                   P::kUnitTerabytes, P::kUnitPassOn,  P::kUnitBytes,
                                   P::kUnitKilobytes, P::kUnitMegabytes, P::kUnitError};
  if (rule >= kTerminatorNone && rule <= kCustomError) {
    *phrase = kTerminatorPhrases[rule - kTerminatorNone];
  } else if (rule >= kAligned2 && rule <= kRdw4) {
    *phrase = kAlignmentPhrases[rule - kAligned2];
  } else if (rule >= kUnitRecords && rule <= kUnitError) {
    *phrase = kUnitPhrases[rule - kUnitRecords];
  } else {
    return false;
  }
  return true;
}

int setCode(ParserValue* result, std::int32_t code) {
  vhsa_set_code(result, kPhraseCode, code);
  return kAnswerContinue;
}

}  // namespace

int vhsaopf(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < kStatement || rule > kEncodingError) vhinterr("vhsaopf", 1);
  if (rule >= kStartNone && rule <= kStartError) {
    const auto phrase = static_cast<RecordNumberPhrase>(rule - kStartNone);
    return vhout_record_number_phrase(phrase, top, at, reportErrors, result);
  }
  if (rule == kOptionRecordNumber) {
    return vhrnum01(lastOutput(task), top - 1, top, at - 2, reportErrors, result);
  }
  if (rule >= kOptionOrganisation && rule <= kOptionUnspelledLast) {
    vhsa_set_none(result);
    return fileOption(task, rule, top, at, reportErrors);
  }
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  SourcePhrase phrase;
  if (connectionPhrase(rule, &phrase) || sharedPhrase(rule, &phrase)) {
    return vhinf_phrase(phrase, top, at, reportErrors, result);
  }
  if (rule >= kEncodingFirst && rule <= kEncodingLast) {
    return setCode(result, vhsa_encoding_of(kEncodingTokens[rule - kEncodingFirst]));
  }
  switch (rule) {
    case kDefinition:
      return completeTarget(task, top, at, reportErrors);
    case kDefinitionError:
      vhsa_report_and_silence(234, reportErrors, at);
      return kAnswerContinue;
    case kOpenNone:
    case kOpenDescriptor:
    case kOpenFollowingTask:
      return setCode(result, rule - kOpenNone);
    case kStart: {
      OutputEntry* output = nullptr;
      vh_new_file_output(&output, nullptr);
      if (task->outputList.hideFromSetTarget != 0) output->hiddenFromSetTarget = 1;
      vhaddinf_link_output(output, task);
      return kAnswerContinue;
    }
    case kOptionError:
      vhsa_report_and_silence(262, reportErrors, at);
      return kAnswerContinue;
    case kSourceEncodingOption:
    case kTargetEncodingOption:
    case kUnitChoice:
    case kStream:
      *result = *top;
      return kAnswerContinue;
    case kSourceEncoding:
      return setCode(result, kSourceEncodingCode);
    case kMixedEncodings:
      return setCode(result, kMixedEncodingsCode);
    case kSequential:
      return setCode(result, 0);
    case kIndexed:
    case kVsam:
      return setCode(result, 2);
    case kFixed:
      return setCode(result, kFormatFixed);
    case kVariable:
      return setCode(result, kFormatVariable);
    case kMfFixed:
      return setCode(result, kFormatMfFixed);
    case kMfVariable:
      return setCode(result, kFormatMfVariable);
    case kFortranUnformatted:
      return setCode(result, kFormatFortranUnformatted);
    case kMfLineSequential:
      return setCode(result, kFormatMfLineSequential);
    case kStcr:
    case kStlf:
      vhsa_set_code(result, kPhraseKeyword, rule == kStcr ? 650 : 651);
      return kAnswerContinue;
    case kCustomStream:
      vhinf_custom_format(top, result);
      return kAnswerContinue;
    case kBlockNumber:
      return vhsa_block_size(top, at, result, reportErrors);
    case kBlockError:
      vhsa_set_none(result);
      vhsa_report_and_silence(235, reportErrors, at);
      return kAnswerContinue;
    case kAppend:
      return setCode(result, 2);
    case kOverwrite:
      return setCode(result, 1);
    case kRfa:
      return setCode(result, 0);
    case kRidx:
      return setCode(result, 1);
    case kAddressError:
      vhsa_set_none(result);
      vhsa_report_and_silence(55, reportErrors, at);
      return kAnswerContinue;
    case kCompressed:
      // The format's code (2 without one) and the high-compression flag.
      setCode(result, top[-1].kind == kPhraseCode ? top[-1].first.integer : 2);
      result->second.wide = 0;
      result->second.integer = top->kind == kPhraseKeyword ? 1 : 0;
      return kAnswerContinue;
    case kUncompressed:
      setCode(result, 1);
      result->second.wide = 0;
      return kAnswerContinue;
    case kFormatSource:
      return setCode(result, 3);
    case kFormatBzip2:
      return setCode(result, 4);
    case kFormatGzip:
      return setCode(result, 5);
    case kHighGiven:
    case kEachGiven:
      vhsa_set_code(result, kPhraseKeyword, rule == kHighGiven ? 492 : 449);
      return kAnswerContinue;
    case kPartitionName:
      if (top->kind != kValueWord) {
        vhsa_set_none(result);
        vhsa_report(472, reportErrors, at);
        return kAnswerError;
      }
      {
        NameReference* name = nullptr;
        vhsymref_new(&name, vhsa_length(top), vhsa_text(top));
        vhsa_set_pointer(result, name);
      }
      return kAnswerContinue;
    case kPartitionError:
    case kEncodingError:
      vhsa_set_none(result);
      vhsa_report_and_silence(120, reportErrors, at);
      return kAnswerContinue;
    default:
      vhsa_set_none(result);  // empty rules, lists and alternatives no text reaches
      return kAnswerContinue;
  }
}
