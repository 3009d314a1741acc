// The target statement /OUTFILE; see vhsaopf.h.
//
// The target is made and appended when the empty marker after the file name and open mode is
// reduced (rule kOutFileStart), so that every option fills it; the name is stored when the whole
// definition is reduced (rule kOutFileDefinition). A refused operand leaves the target as it was,
// and the target stays in the task's list whatever errors follow. Rule numbers are those of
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

// Carries out the reductions of the /OUTFILE grammar, filling a file target step by step. Operand
// phrases are reduced first and leave a code, a keyword or a pointer in the parser value. The
// option rule above them then copies that value into the last target in the task's list, and the
// definition rule makes the checks that need the options together. A phrase that failed leaves a
// value of another kind, which the option rules skip without a second message. Several runs of
// rule numbers serve as table indexes, so numbers, tables and grammar have to change together.
enum OutFileRule {
  kOutFileStatement = 1,
  kOutFileTrailingError = 3,
  kOutFileEndKeyword = 4,
  kOutFileEndOfText = 5,
  kOutFileDefinition = 6,
  kDefinitionError = 7,
  kOutFileOpenNone = 8,
  kOutFileOpenDescriptor = 9,
  kOpenFollowingTask = 10,
  kOutFileStart = 11,
  kOutFileOptionOrganisation = 16,
  kOutFileOptionLength = 17,
  kOutFileOptionFormat = 18,
  kOutFileOptionAlignment = 19,
  kOutFileOptionRdw = 20,
  kOutFileOptionSize = 21,
  kOptionWriteMode = 22,
  kOutFileOptionBlockSize = 23,
  kOptionAddressOutput = 24,
  kOutFileOptionSeparator = 25,
  kOutFileOptionRecordNumber = 26,
  kOutFileOptionCompression = 27,
  kOutFileOptionServer = 28,
  kOutFileOptionHeader = 29,
  kOptionPartition = 30,
  kOptionBom = 31,
  kOptionSourceEncoding = 32,
  kOptionTargetEncoding = 33,
  kOptionXml = 34,
  kOptionUnspelledFirst = 35,  // 35-37: alternatives no text reaches
  kOptionUnspelledLast = 37,
  kOutFileOptionError = 38,
  kSourceEncodingOption = 39,
  kSourceEncoding = 40,
  kMixedEncodings = 41,
  kOutFileSequential = 42,
  kOutFileIndexed = 43,
  kOutFileVsam = 44,
  kOutFileFixed = 45,
  kOutFileVariable = 46,
  kOutFileStream = 47,
  kOutFileStcr = 48,
  kOutFileStlf = 49,
  kOutFileCustomStream = 50,
  kOutFileMfFixed = 51,
  kOutFileMfVariable = 52,
  kOutFileFortranUnformatted = 53,
  kMfLineSequential = 54,
  kOutFileTerminatorNone = 55,
  kOutFileTerminatorCr = 56,
  kOutFileTerminatorCrlf = 57,
  kOutFileTerminatorLf = 58,
  kOutFileCustomString = 59,
  kOutFileCustomError = 60,
  kOutFileBlockNumber = 61,
  kOutFileBlockError = 62,
  kOutFileUnitChoice = 63,
  kOutFileUnitUnspelled = 64,
  kQualifierNone = 65,
  kQualifierUnspelled = 66,
  kAppend = 67,
  kOverwrite = 68,
  kWriteUnspelled = 69,
  kRfa = 70,
  kRidx = 71,
  kAddressError = 72,
  kOutFileAligned2 = 73,
  kOutFileAligned4 = 74,
  kOutFileUnaligned = 75,
  kOutFileRdw4 = 76,
  kOutFileCompressed = 77,
  kOutFileUncompressed = 78,
  kFormatNone = 79,
  kFormatSource = 80,
  kFormatBzip2 = 81,
  kFormatGzip = 82,
  kFormatUnspelled = 83,
  kHighNone = 84,
  kHighGiven = 85,
  kEachNone = 86,
  kEachGiven = 87,
  kOutFileStartNone = 88,
  kOutFileStartGiven = 89,
  kOutFileStartNumber = 90,
  kOutFileStartError = 91,
  kOutFileServerConnection = 92,
  kOutFileConnectionString = 93,
  kOutFileConnectionWord = 94,
  kOutFileConnectionError = 95,
  kPartitionName = 96,
  kPartitionError = 97,
  kOutFileUnitRecords = 98,
  kOutFileUnitBytesGroup = 99,
  kOutFileUnitGigabytes = 100,
  kOutFileUnitTerabytes = 101,
  kOutFileUnitSmallGroup = 102,
  kOutFileUnitBytes = 103,
  kOutFileUnitKilobytes = 104,
  kOutFileUnitMegabytes = 105,
  kOutFileUnitError = 106,
  kTargetEncodingOption = 107,
  kOutFileEncodingFirst = 108,  // UTF-8 ... CP871ICELAND, one rule each
  kOutFileEncodingLast = 127,
  kOutFileEncodingError = 128,
};

// The two open modes must equal their rule number less kOutFileOpenNone, because vhsaopf answers
// that difference: 9 - 8 = 1 for a descriptor and 10 - 8 = 2 for a following task. Mode 0 is a
// plain file name.
constexpr int kOutFileOpenModeDescriptor = 1;
constexpr int kOpenModeFollowingTask = 2;
// These two codes share the encoding field with the codes from vhsa_encoding_of, so they must stay
// distinct from those. completeTarget treats the mixed code specially.
constexpr std::int32_t kSourceEncodingCode = 1000;
constexpr std::int32_t kMixedEncodingsCode = 1001;

TargetSpecification* targetSpecificationOf(OutputEntry* output) {
  return output->targetSpecification;
}

// The cast is unchecked, so the output must be a file target. That holds for the targets appended
// by rule kOutFileStart, which come from vh_new_file_output.
TargetFilePart* targetFileOf(OutputEntry* output) {
  return static_cast<TargetFilePart*>(output->targetSpecification->specPart);
}

// The file name and open mode at the end of the definition, in the order of the checks.
int completeTarget(TaskDefinition* task, ParserValue* top, SourceLocation* at,
                   const int* reportErrors) {
  // The definition has four symbols: the name, the open mode, the empty marker and the options.
  // The options are reduced by now, so the checks below can compare the name with the format,
  // organisation and record length whatever order the options were written in.
  constexpr int n = 4;
  const ParserValue* name = vhsa_symbol(top, 1, n);
  const SourceLocation* nameAt = vhsa_place(at, 1, n);
  const std::int32_t openMode = vhsa_symbol(top, 2, n)->first.integer;
  const SourceLocation* openAt = vhsa_place(at, 2, n);
  OutputEntry* output = vhsa_last_target(task, "vhsaopf");
  TargetSpecification* spec = targetSpecificationOf(output);
  TargetFilePart* file = targetFileOf(output);

  if (name->kind != kValueWord || vhsa_length(name) == 0) {
    vhsa_report(220, reportErrors, nameAt);
    return kAnswerError;
  }
  std::int32_t nameLength = vhsa_length(name);
  const char* nameText = vhsa_text(name);
  // A lone "-" means standard output only without an open mode. It then takes the same path as an
  // explicit descriptor, with descriptor 1 preset and no number to read from the name.
  const bool standardOutput = openMode == 0 && nameLength == 1 && nameText[0] == '-';
  if (openMode == kOutFileOpenModeDescriptor || standardOutput) {
    std::int32_t descriptor = 1;
    if (openMode == kOutFileOpenModeDescriptor && !vhsa_descriptor_number(name, &descriptor)) {
      vhsa_report(262, reportErrors, openAt);
      return kAnswerError;
    }
    // A descriptor can't be combined with organisation 1 or 2 or with the MF line sequential
    // format. This test comes before the general one for message 816, so a descriptor target with
    // both gets 696 instead.
    if (file->organisation == 1 || file->organisation == 2 ||
        spec->recordFormat == kFormatMfLineSequential) {
      vhsa_report(696, reportErrors, nameAt);
      return kAnswerError;
    }
    // A null name changes the meaning of nameLength: it is then the descriptor number, or -1 when
    // the output goes to a following task. For "-" the target ends up with length 1 and a null
    // name, so code that reads the length must look at the name first.
    nameLength = descriptor;
    nameText = nullptr;
  } else if (openMode == kOpenModeFollowingTask) {
    // The word is the name of the following task here, not of a file. It is kept in its own pair
    // of fields before the file name is replaced by the -1 and null marker.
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
  // Fixed records need a length, and 0 means none was given. The test can't be made when the
  // format option is read, since the length option may still follow it.
  if (spec->recordFormat == kFormatFixed && output->maxRecordLength == 0) {
    vhsa_report(243, reportErrors, nameAt);
    return kAnswerError;
  }
  file->nameLength = nameLength;
  file->name = nameText;
  // The first flag is set for each encoding given. The second is left alone for XML output and for
  // mixed encodings. This has to wait until the end because the XML option may come after the
  // encoding.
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
  // A stored size of 0 stands for no size yet, which is why a size of 0 is refused further down:
  // it would look like a missing option. A repeated size keeps the first one and doesn't fail the
  // statement.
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
    // The limit is divided rather than the size multiplied, so the test itself can't overflow to
    // infinity. With a factor of 1024, a size of 10 passes and becomes 10240.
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
  // The factor is already in the size, so the larger byte units needn't be kept: the stored unit
  // is either records or bytes.
  output->dataSizeUnit = code == kSizeUnitRecords ? kSizeUnitRecords : kSizeUnitBytes;
  return kAnswerContinue;
}

// The operands of one outfile-option production.
int targetFileOption(TaskDefinition* task, int rule, ParserValue* top, SourceLocation* at,
                     const int* reportErrors) {
  OutputEntry* output = vhsa_last_target(task, "vhsaopf");
  TargetSpecification* spec = targetSpecificationOf(output);
  TargetFilePart* file = targetFileOf(output);
  // top is the last symbol of the option's production, and earlier symbols lie below it at top - 1
  // and top - 2. The offsets depend on the shape of each production in the grammar.
  switch (rule) {
    case kOutFileOptionOrganisation:
      // The organisation rules answer 0 for sequential and 2 for indexed or VSAM. As 0 is a real
      // choice, 3 is passed as the value for an organisation not yet given, where the other
      // options pass 0.
      return vhinf_once(&file->organisation, 3, top->first.integer, at, reportErrors);
    case kOutFileOptionLength: return vhout_record_length(output, top, at, reportErrors);
    case kOutFileOptionFormat:
      return vhinf_record_format(&spec->recordFormat, &spec->recordTerminator, top, at,
                                 reportErrors);
    case kOutFileOptionAlignment:
      return vhinf_once(&spec->alignment, 0, top->first.integer, at, reportErrors);
    case kOutFileOptionRdw:
      return vhinf_once(&spec->rdwSize, 0, top->first.integer, at, reportErrors);
    case kOutFileOptionSize:
      // The unit is the symbol before the last and the number the one before that, so both are
      // read from below the top.
      return dataSize(output, top - 2, at - 2, top - 1, at - 1, reportErrors);
    case kOptionWriteMode:
      if (top->kind != kPhraseCode) return kAnswerContinue;
      return vhinf_once(&file->disposition, 0, top->first.integer, at, reportErrors);
    case kOutFileOptionBlockSize:
      // A block size that was refused arrives without the integer kind and is skipped. For a good
      // one, -1 in the target means not given yet; a second size is reported with 87 but the first
      // is kept and parsing continues.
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
      // Presence is shown by the pointer and not by the value, because the code 0 (RFA) is a valid
      // choice. RIDX stores 1. The code gets its own small allocation, and a repeated option only
      // warns and keeps the first.
      if (output->addressOutput != nullptr) {
        if (*reportErrors != 0) vhperr(226, 2, at - 1, 0);
        return kAnswerContinue;
      }
      output->addressOutput = static_cast<std::int32_t*>(vhgtmps(sizeof(std::int32_t)));
      *output->addressOutput = top->first.integer;
      return kAnswerContinue;
    case kOutFileOptionSeparator: return vhout_separator(output, top, at, reportErrors);
    case kOutFileOptionCompression:
      // 0 can serve as the mark for not given because the phrase codes start at 1: 1 uncompressed,
      // 2 compressed without a named format, 3 to 5 for the formats. An explicit uncompressed
      // option therefore also blocks a second one.
      if (file->compression != 0) {
        vhsa_report(87, reportErrors, at);
        return kAnswerError;
      }
      file->compression = top->first.integer;
      file->highCompression = top->second.integer;
      return kAnswerContinue;
    case kOutFileOptionServer:
      // Without a pointer the connection phrase has failed, so the target stays without a
      // connection. Otherwise the pointer is stored as it is, and a second connection is refused.
      if (!vhsa_has_pointer(top)) return kAnswerContinue;
      if (file->serverConnection != nullptr) {
        vhsa_report(87, reportErrors, at);
        return kAnswerError;
      }
      file->serverConnection = top->first.pointer;
      return kAnswerContinue;
    case kOutFileOptionHeader:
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
      // Source and target encoding options write the same field with no test for an earlier value,
      // so the last one given wins. A failed encoding phrase has no code and leaves the earlier
      // choice in place.
      if (top->kind == kPhraseCode) file->encoding = top->first.integer;
      return kAnswerContinue;
    case kOptionXml:
      return vhinf_once(&file->xmlFlag, 0, 1, at, reportErrors);
    default:
      return kAnswerContinue;  // the alternatives no text reaches
  }
}

// The phrases of SERVERCONNECTION.
bool targetConnectionPhrase(int rule, SourcePhrase* phrase) {
  using P = SourcePhrase;
  static const P kPhrases[] = {P::kServerConnection, P::kConnectionString, P::kConnectionWord,
                               P::kConnectionError};
  // The table is indexed by the distance from the first rule, so its order must be that of rules
  // 92 to 95. For other rules the phrase is left unset and must not be read.
  if (rule < kOutFileServerConnection || rule > kOutFileConnectionError) return false;
  *phrase = kPhrases[rule - kOutFileServerConnection];
  return true;
}

// The shared phrase a rule reduces, if it is one.
bool outFilePhrase(int rule, SourcePhrase* phrase) {
  using P = SourcePhrase;
  static const P kTerminatorPhrases[] = {P::kTerminatorNone, P::kTerminatorCr, P::kTerminatorCrlf,
                                         P::kTerminatorLf,   P::kCustomString, P::kCustomError};
  static const P kAlignmentPhrases[] = {P::kAligned2, P::kAligned4, P::kUnaligned, P::kRdw4};
  // The entries follow rules 98 to 106 in order. The two pass-on entries are the group rules 99
  // and 102, which sit between the unit keywords. Rule 104, for example, gives index 6, the
  // kilobyte phrase.
  static const P kUnitPhrases[] = {P::kUnitRecords,   P::kUnitPassOn,  P::kUnitGigabytes,
                                   P::kUnitTerabytes, P::kUnitPassOn,  P::kUnitBytes,
                                   P::kUnitKilobytes, P::kUnitMegabytes, P::kUnitError};
  if (rule >= kOutFileTerminatorNone && rule <= kOutFileCustomError) {
    *phrase = kTerminatorPhrases[rule - kOutFileTerminatorNone];
  } else if (rule >= kOutFileAligned2 && rule <= kOutFileRdw4) {
    *phrase = kAlignmentPhrases[rule - kOutFileAligned2];
  } else if (rule >= kOutFileUnitRecords && rule <= kOutFileUnitError) {
    *phrase = kUnitPhrases[rule - kOutFileUnitRecords];
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Sorts a reduction by rule number: first the record number rules and the options, then the
// statement frame, the shared phrases and the encodings, and at last the single rules in the
// switch. The earlier tests return at once, so their order decides who handles a rule. The result
// must not share storage with the operands, since it is cleared before an option reads them.
int vhsaopf(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < kOutFileStatement || rule > kOutFileEncodingError) vhinterr("vhsaopf", 1);
  if (rule >= kOutFileStartNone && rule <= kOutFileStartError) {
    // The cast relies on RecordNumberPhrase listing its values in the order of rules 88 to 91,
    // starting at 0.
    const auto phrase = static_cast<RecordNumberPhrase>(rule - kOutFileStartNone);
    return vhout_record_number_phrase(phrase, top, at, reportErrors, result);
  }
  // Rule 26 lies inside the option range tested next, so it has to be caught first;
  // targetFileOption has no case for it and would ignore the operand.
  if (rule == kOutFileOptionRecordNumber) {
    return vhrnum01(vhsa_last_target(task, "vhsaopf"), top - 1, top, at - 2, reportErrors, result);
  }
  if (rule >= kOutFileOptionOrganisation && rule <= kOptionUnspelledLast) {
    vhsa_set_none(result);
    return targetFileOption(task, rule, top, at, reportErrors);
  }
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  SourcePhrase phrase;
  if (targetConnectionPhrase(rule, &phrase) || outFilePhrase(rule, &phrase)) {
    return vhinf_phrase(phrase, top, at, reportErrors, result);
  }
  if (rule >= kOutFileEncodingFirst && rule <= kOutFileEncodingLast) {
    // The keyword table must list its tokens in the order of the encoding rules. Rule 108 takes
    // entry 0 and rule 127 takes entry 19.
    return vhsa_answer_code(result,
                            vhsa_encoding_of(kEncodingKeywordTokens[rule - kOutFileEncodingFirst]));
  }
  switch (rule) {
    case kOutFileDefinition: return completeTarget(task, top, at, reportErrors);
    case kDefinitionError:
      vhsa_report_and_silence(234, reportErrors, at);
      return kAnswerContinue;
    case kOutFileOpenNone:
    case kOutFileOpenDescriptor:
    case kOpenFollowingTask: return vhsa_answer_code(result, rule - kOutFileOpenNone);
    case kOutFileStart: {
      OutputEntry* output = nullptr;
      vh_new_file_output(&output, nullptr);
      // The list's setting is copied before the target is linked. Once linked, the target is the
      // last of the task, which is where the option rules and completeTarget look for it.
      if (task->outputList.hideFromSetTarget != 0) output->hiddenFromSetTarget = 1;
      vhaddinf_link_output(output, task);
      return kAnswerContinue;
    }
    case kOutFileOptionError:
      vhsa_report_and_silence(262, reportErrors, at);
      return kAnswerContinue;
    case kSourceEncodingOption:
    case kTargetEncodingOption:
    case kOutFileUnitChoice:
    case kOutFileStream: *result = *top; return kAnswerContinue;
    case kSourceEncoding: return vhsa_answer_code(result, kSourceEncodingCode);
    case kMixedEncodings: return vhsa_answer_code(result, kMixedEncodingsCode);
    case kOutFileSequential: return vhsa_answer_code(result, 0);
    case kOutFileIndexed:
    case kOutFileVsam: return vhsa_answer_code(result, 2);
    case kOutFileFixed: return vhsa_answer_code(result, kFormatFixed);
    case kOutFileVariable: return vhsa_answer_code(result, kFormatVariable);
    case kOutFileMfFixed: return vhsa_answer_code(result, kFormatMfFixed);
    case kOutFileMfVariable: return vhsa_answer_code(result, kFormatMfVariable);
    case kOutFileFortranUnformatted: return vhsa_answer_code(result, kFormatFortranUnformatted);
    case kMfLineSequential: return vhsa_answer_code(result, kFormatMfLineSequential);
    case kOutFileStcr:
    case kOutFileStlf:
      // These two travel as keywords, unlike the plain formats, which travel as codes. Whoever
      // reads a format value has to test its kind before using the number.
      vhsa_set_code(result, kPhraseKeyword, rule == kOutFileStcr ? 650 : 651);
      return kAnswerContinue;
    case kOutFileCustomStream: vhinf_custom_format(top, result); return kAnswerContinue;
    case kOutFileBlockNumber: return vhsa_block_size(top, at, result, reportErrors);
    case kOutFileBlockError:
      vhsa_set_none(result);
      vhsa_report_and_silence(235, reportErrors, at);
      return kAnswerContinue;
    case kAppend: return vhsa_answer_code(result, 2);
    case kOverwrite: return vhsa_answer_code(result, 1);
    case kRfa: return vhsa_answer_code(result, 0);
    case kRidx: return vhsa_answer_code(result, 1);
    case kAddressError:
      vhsa_set_none(result);
      vhsa_report_and_silence(55, reportErrors, at);
      return kAnswerContinue;
    case kOutFileCompressed:
      // The format's code (2 without one) and the high-compression flag.
      vhsa_answer_code(result, top[-1].kind == kPhraseCode ? top[-1].first.integer : 2);
      result->second.wide = 0;
      // Only the kind of the top value is tested, so its keyword number doesn't matter. GZIP with
      // the high option gives 5 and 1; with neither a format nor the high option the pair is 2 and
      // 0.
      result->second.integer = top->kind == kPhraseKeyword ? 1 : 0;
      return kAnswerContinue;
    case kOutFileUncompressed:
      vhsa_answer_code(result, 1);
      result->second.wide = 0;
      return kAnswerContinue;
    case kFormatSource: return vhsa_answer_code(result, 3);
    case kFormatBzip2: return vhsa_answer_code(result, 4);
    case kFormatGzip: return vhsa_answer_code(result, 5);
    case kHighGiven:
    case kEachGiven:
      vhsa_set_code(result, kPhraseKeyword, rule == kHighGiven ? 492 : 449);
      return kAnswerContinue;
    case kPartitionName:
      // A token of another kind has no name to refer to, so the result is emptied first and the
      // option rule then finds no pointer to store.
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
    case kOutFileEncodingError:
      vhsa_set_none(result);
      vhsa_report_and_silence(120, reportErrors, at);
      return kAnswerContinue;
    default:
      vhsa_set_none(result);  // empty rules, lists and alternatives no text reaches
      return kAnswerContinue;
  }
}
