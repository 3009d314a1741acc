// The source statements /INFILE and /FILE; see vhsainf.h.
//
// The statement's source is made once the file name, open mode and wildcard option are read
// (rule kInFileNewEntry) and is the task's currentInput while its options fill it; the file-source
// rule completes it and the next rule links it. Rule numbers are those of grammars/infile.y.
#include "engine/language/vhsainf.h"


#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/language/vhinfopt.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymb.h"

// Builds file sources for two statements that share one grammar, which is why this set-up simply
// calls the one for /INFILE. Both actions enter inFileAction, which first allocates a pending
// source in task->currentInput, then lets fileOption fill it as options are reduced.
// completeSource next combines the name, open mode, encoding and layout phrases with what the
// options stored, and linkSource appends the record to the list the statement calls for and clears
// currentInput. Small word rules only pass codes upward through result, so their value kinds
// matter to the rules that read them.
void vhgrammar_file_init(GrammarDescriptor* descriptor) { vhgrammar_infile_init(descriptor); }

namespace {

// Several runs of these numbers serve as table indexes: 41-50, 55-64, 67-75, 80-83, 89-93, 94-97
// and 104-123. A rule added to the grammar shifts every number after it, and the tables must
// follow.
enum InFileRule {
  kInFileStatement = 1,
  kTrailingEmpty = 2,
  kInFileTrailingError = 3,
  kInFileEndKeyword = 4,
  kInFileEndOfText = 5,
  kSourceLinked = 6,
  kSourceError = 7,
  kFileSource = 8,
  kOpenNone = 9,
  kOpenDescriptor = 10,
  kOpenPreviousTask = 11,
  kWildcardNone = 12,
  kWildcardExpand = 13,
  kInFileNewEntry = 14,
  kAliasNone = 15,
  kAliasKeyword = 16,
  kAliasName = 17,
  kNameWord = 18,
  kNameError = 19,
  kOptionsNone = 20,
  kOptionsList = 21,
  kOptionListFirst = 22,
  kOptionListNext = 23,
  kInFileOptionFormat = 24,
  kInFileOptionLength = 25,
  kOptionSize = 26,
  kOptionSkipRecord = 27,
  kOptionStopAfter = 28,
  kOptionSkipBlank = 29,
  kInFileOptionSeparator = 30,
  kInFileOptionBareSeparator = 31,
  kInFileOptionAlignment = 32,
  kInFileOptionRdw = 33,
  kOptionBlockSize = 34,
  kOptionOrganisation = 35,
  kInFileOptionEnclosedBy = 36,
  kOptionCompression = 37,
  kOptionServer = 38,
  kOptionHeader = 39,
  kInFileOptionError = 40,
  kFormatFirstCode = 41,  // FIXED ... MAINFRAMEVSAM, one rule each
  kFormatLastCode = 50,
  kFormatStream = 51,
  kFormatStcr = 52,
  kFormatStlf = 53,
  kFormatCustom = 54,
  kInFileTerminatorNone = 55,
  kTerminatorCr = 56,
  kTerminatorCrlf = 57,
  kTerminatorLf = 58,
  kCustomString = 59,
  kCustomError = 60,
  kSeparatorString = 61,
  kSeparatorUnixDefault = 62,
  kSeparatorNone = 63,
  kInFileSeparatorError = 64,
  kUnitChoice = 65,
  kUnitUnspelled = 66,
  kInFileUnitRecords = 67,
  kUnitBytesGroup = 68,
  kUnitGigabytes = 69,
  kUnitTerabytes = 70,
  kUnitSmallGroup = 71,
  kInFileUnitBytes = 72,
  kUnitKilobytes = 73,
  kUnitMegabytes = 74,
  kUnitError = 75,
  kCountNumber = 76,
  kCountError = 77,
  kBlockNumber = 78,
  kBlockError = 79,
  kInFileAligned2 = 80,
  kAligned4 = 81,
  kUnaligned = 82,
  kInFileRdw4 = 83,
  kSequential = 84,
  kIndexed = 85,
  kVsam = 86,
  kCompressed = 87,
  kUncompressed = 88,
  kInFileEnclosingPair = 89,
  kEnclosingString = 90,
  kEnclosingError = 91,
  kClosingNone = 92,
  kInFileClosingGiven = 93,
  kServerConnection = 94,
  kConnectionString = 95,
  kConnectionWord = 96,
  kConnectionError = 97,
  kXmlNone = 98,
  kXmlGiven = 99,
  kBomNone = 100,
  kBomGiven = 101,
  kEncodingNone = 102,
  kEncodingGiven = 103,
  kEncodingFirst = 104,  // UTF-8 ... CP871ICELAND, one rule each
  kEncodingLast = 123,
  kEncodingError = 124,
  kLayoutNone = 125,
  kLayoutGiven = 126,
  kExternalNone = 127,
  kExternalGiven = 128,
  kLayoutAliasGiven = 129,
  kLayoutAliasNone = 130,
};

constexpr int kSourceAliasKind = 2;
// Token numbers double as the values that the optional words pass up in a kPhraseKeyword result;
// completeSource compares against the XML and BOM ones.
constexpr int kTokenXml = 706;
constexpr int kTokenBom = 387;
constexpr int kTokenExternal = 463;
// These equal rule - kOpenNone for rules 10 and 11, which is how the open mode is computed; 0 is
// left for no open mode.
constexpr int kOpenModeDescriptor = 1;
constexpr int kOpenModePreviousTask = 2;

// Record-format codes of FIXED ... MAINFRAMEVSAM in the grammar's order.
constexpr std::int32_t kInFileFormatCodes[] = {1, 2, 7, 8, 10, 12, 15, 11, 9, 16};

// The cast is unchecked. It holds for sources made by vh_new_file_input, as the pending source of
// these statements is.
FileSourcePart* fileSourceOf(InputEntry* entry) {
  return static_cast<FileSourcePart*>(vhsa_source_specification(entry)->specPart);
}

// Expects name to be a word, which the kLayoutGiven rule checks first. Without an alias, the alias
// fields take the length and text pointer of the name itself, so readers can use the alias
// unconditionally.
SourceLayoutReference* newLayoutReference(const ParserValue* name, const ParserValue* external,
                                          const ParserValue* alias) {
  auto* reference = static_cast<SourceLayoutReference*>(vhgtmef(sizeof(SourceLayoutReference)));
  reference->nameLength = vhsa_length(name);
  reference->name = vhsa_text(name);
  const bool aliased = alias->kind == kValueWord;
  reference->aliasLength = aliased ? vhsa_length(alias) : reference->nameLength;
  reference->alias = aliased ? vhsa_text(alias) : reference->name;
  reference->external = external->kind == kPhraseKeyword ? 1 : 0;
  return reference;
}

// The layout is optional: without one, the record keeps its initial values. With one, the fields
// are taken over singly and the reference itself is not kept.
XmlSourceRecord* newXmlSource(const ParserValue* layout) {
  auto* xml = static_cast<XmlSourceRecord*>(vhgtmef(sizeof(XmlSourceRecord)));
  *xml = XmlSourceRecord{};
  if (vhsa_has_pointer(layout)) {
    const auto* reference = static_cast<const SourceLayoutReference*>(layout->first.pointer);
    xml->layoutNameLength = reference->nameLength;
    xml->layoutName = reference->name;
    xml->aliasLength = reference->aliasLength;
    xml->alias = reference->alias;
    xml->external = reference->external;
  }
  return xml;
}

// Completes the source at the end of its file-source phrase; the steps stop at the first one
// that fails, but the source is linked all the same.
int completeSource(TaskDefinition* task, ParserValue* top, SourceLocation* at,
                   const int* reportErrors) {
  // The number of symbols on the right side of the file-source rule, from which vhsa_symbol and
  // vhsa_place find each one. Symbols 4 and 6 are not read here. A change to that rule in the
  // grammar changes n and the positions below.
  constexpr int n = 10;
  const ParserValue* name = vhsa_symbol(top, 1, n);
  const SourceLocation* nameAt = vhsa_place(at, 1, n);
  const std::int32_t openMode = vhsa_symbol(top, 2, n)->first.integer;
  const SourceLocation* openAt = vhsa_place(at, 2, n);
  // The wildcard rules pass 1 for expansion and 2 for none, so a plain test for non-zero would
  // turn expansion on everywhere.
  const bool expand = vhsa_symbol(top, 3, n)->first.integer == 1;
  const ParserValue* alias = vhsa_symbol(top, 5, n);
  const ParserValue* xml = vhsa_symbol(top, 7, n);
  const ParserValue* bom = vhsa_symbol(top, 8, n);
  const std::int32_t encoding = vhsa_symbol(top, 9, n)->first.integer;
  const ParserValue* layout = vhsa_symbol(top, 10, n);

  InputEntry* entry = vhsa_current_source(task, "vhsainf");
  SourceSpecification* spec = vhsa_source_specification(entry);
  FileSourcePart* file = fileSourceOf(entry);

  // A name in error arrives with another kind than kValueWord. Nothing after this point runs then,
  // so the source keeps the file name fields it was created with.
  if (name->kind != kValueWord || vhsa_length(name) == 0) {
    vhsa_report(220, reportErrors, nameAt);
    return kAnswerError;
  }
  if (xml->kind == kPhraseKeyword && xml->first.integer == kTokenXml) {
    // With XML, the layout belongs to the XML record and not to sourceLayout. The maximum record
    // length is then set outright, replacing one given by an option.
    file->xmlSource = newXmlSource(layout);
    entry->maxRecordLength = 65535;
  } else if (file->headerLayout.length != 0 || file->headerLayout.data != nullptr) {
    // A header layout allows a source layout but does not require one. The reference made by
    // newLayoutReference is kept by pointer here, unlike in the XML case.
    if (vhsa_has_pointer(layout)) file->sourceLayout = layout->first.pointer;
  } else if (vhsa_has_pointer(layout)) {
    // A layout is accepted only together with XML or a header layout. The message carries the file
    // name as inserted text, so it goes directly to vhperr and the reportErrors test is made here.
    if (*reportErrors != 0) {
      vhperr(2362, 32, nameAt, 1, kInsertText, vhsa_text(name), vhsa_length(name));
    }
    return kAnswerError;
  }
  if (bom->kind == kPhraseKeyword && bom->first.integer == kTokenBom) file->byteOrderMark = 1;
  file->encoding = encoding;
  // A byte order mark or XML counts as giving an encoding even when none was named. With BOM
  // alone, encoding stays kEncodingNotGiven while encodingGiven is true.
  file->encodingGiven =
      encoding != kEncodingNotGiven || file->byteOrderMark != 0 || file->xmlSource != nullptr;
  if (alias->kind == kValueWord) {
    // The alias is entered before the checks on open mode and organisation, so it stays defined
    // even if one of them refuses the source.
    std::int32_t level = 1;
    vhsymb_define(vhsa_length(alias), vhsa_text(alias), entry, kSourceAliasKind, &level);
  }

  std::int32_t nameLength = vhsa_length(name);
  const char* nameText = vhsa_text(name);
  // A lone "-" means standard input only when no open mode was given. With descriptor mode the
  // same text must pass as a number instead.
  const bool standardInput = openMode == 0 && nameLength == 1 && nameText[0] == '-';
  if (openMode == kOpenModeDescriptor || standardInput) {
    // Stays 0 for standard input, which is its descriptor number; descriptor mode replaces it with
    // the number read from the name.
    std::int32_t descriptor = 0;
    if (openMode == kOpenModeDescriptor && !vhsa_descriptor_number(name, &descriptor)) {
      vhsa_report(250, reportErrors, openAt);
      return kAnswerError;
    }
    // Organisation 3 is the mark for not given and 0 is SEQUENTIAL, so an INDEXED or VSAM file (2)
    // cannot be read from a descriptor. Neither can MF line sequential records.
    if ((file->organisation != 3 && file->organisation != 0) ||
        spec->recordFormat == kFormatMfLineSequential) {
      vhsa_report(696, reportErrors, nameAt);
      return kAnswerError;
    }
    // A null name marks that nameLength is not a length. Descriptor 5 is stored as length 5 with a
    // null name, and standard input as length 0 with a null name.
    nameLength = descriptor;
    nameText = nullptr;
  } else if (openMode == kOpenModePreviousTask) {
    // The name given is kept in its own fields, and the file name becomes null with length -1. The
    // -1 tells this case from a descriptor, where the length is 0 or more.
    file->previousTaskNameLength = nameLength;
    file->previousTaskName = nameText;
    nameLength = -1;
    nameText = nullptr;
  }
  if (spec->recordFormat == kFormatMfLineSequential) {
    // Reached for named files and previous tasks alone, since the descriptor branch has already
    // refused this format. INDEXED and VSAM contradict it and end the completion.
    if (file->organisation != 3 && file->organisation != 0) {
      vhsa_report(816, reportErrors, nameAt);
      return kAnswerError;
    }
    // Alignment and RDW size are reported but do not stop the completion: the file name is still
    // stored and the statement goes on.
    if (spec->alignment != 0) vhsa_report(539, reportErrors, nameAt);
    if (spec->rdwSize != 0) vhsa_report(540, reportErrors, nameAt);
  }
  // These fields are written last, so a source refused by an earlier check does not receive its
  // location, file name or wildcard setting.
  entry->expandWildcards = expand ? 1 : 0;
  entry->location = vhsa_position(nameAt);
  file->nameLength = nameLength;
  file->name = nameText;
  return kAnswerContinue;
}

// Links the finished source: to the task's sources for /INFILE, to its file definitions for
// /FILE.
void linkSource(TaskDefinition* task, bool fileDefinition) {
  InputEntry* entry = vhsa_current_source(task, "vhsainf");
  // The tail pointer keeps file definitions in written order. The link is cleared first so that
  // the new record ends the list.
  if (fileDefinition) {
    entry->next = nullptr;
    if (task->fileDefinitionsTail == nullptr) task->fileDefinitions = entry;
    else task->fileDefinitionsTail->next = entry;
    task->fileDefinitionsTail = entry;
  } else {
    // The hiding flag is read when the source is linked, so it affects sources linked while it is
    // set and not those already in the list. /FILE definitions do not take it.
    if (task->inputList.hideFromSetSource != 0) entry->hiddenFromSetSource = 1;
    vhaddinf_link_input(entry, task);
  }
  task->currentInput = nullptr;
}

// The options of one file-option production.
int fileOption(TaskDefinition* task, int rule, ParserValue* top, SourceLocation* at,
               const int* reportErrors) {
  InputEntry* entry = vhsa_current_source(task, "vhsainf");
  SourceSpecification* spec = vhsa_source_specification(entry);
  FileSourcePart* file = fileSourceOf(entry);
  switch (rule) {
    case kInFileOptionFormat:
      return vhinf_record_format(&spec->recordFormat, &spec->recordTerminator, top, at,
                                 reportErrors);
    case kInFileOptionLength: return vhinf_record_length(entry, top, at, reportErrors);
    case kOptionSize:
      // The operands are a number and its unit: top - 1 is the count and top the unit phrase.
      return vhinf_data_size(entry, top - 1, at - 1, top, at, reportErrors, false);
    case kOptionSkipRecord:
      // The count is the top value, but the location passed is that of the symbol before it, so at
      // and top deliberately differ by one.
      return vhinf_record_count(&spec->skipRecords, &spec->skipRecordsLocation, top, at - 1, 274,
                                reportErrors);
    case kOptionStopAfter:
      return vhinf_record_count(&spec->stopAfter, &spec->stopAfterLocation, top, at - 1, 271,
                                reportErrors);
    case kOptionSkipBlank:
      spec->skipBlank = 1;
      return kAnswerContinue;
    case kInFileOptionSeparator: return vhinf_field_separator(entry, top, at, reportErrors);
    case kInFileOptionBareSeparator: return vhinf_bare_separator(entry, top, at, reportErrors);
    case kInFileOptionAlignment:
      return vhinf_once(&spec->alignment, 0, top->first.integer, at, reportErrors);
    case kInFileOptionRdw:
      return vhinf_once(&spec->rdwSize, 0, top->first.integer, at, reportErrors);
    case kOptionBlockSize:
      // A block size in error has no integer value. It is passed over here so that the statement
      // can go on with its other options.
      if (top->kind != kValueInteger) return kAnswerContinue;
      // -1 marks a block size not yet given. A second one is reported with 87 and dropped, so the
      // first stays in force and parsing continues.
      if (file->blockSize != -1) {
        vhsa_report(87, reportErrors, at - 1);
        return kAnswerContinue;
      }
      file->blockSize = top->first.integer;
      file->blockSizeLocation = vhsa_position(at);
      return kAnswerContinue;
    case kOptionOrganisation:
      // The mark for not given is 3 here and not 0 as for the other options, because 0 is the code
      // of SEQUENTIAL. With 0, a first SEQUENTIAL could not be told from no option at all.
      return vhinf_once(&file->organisation, 3, top->first.integer, at, reportErrors);
    case kInFileOptionEnclosedBy: vhinf_add_enclosing_pair(entry, top); return kAnswerContinue;
    case kOptionCompression:
      return vhinf_once(&file->compression, 0, top->first.integer, at, reportErrors);
    case kOptionServer:
      // A connection phrase in error leaves no pointer, and the option is then passed over.
      if (!vhsa_has_pointer(top)) return kAnswerContinue;
      // Unlike a repeated block size, a second connection answers kAnswerError; the first one is
      // kept.
      if (file->serverConnection != nullptr) {
        vhsa_report(87, reportErrors, at);
        return kAnswerError;
      }
      file->serverConnection = top->first.pointer;
      return kAnswerContinue;
    case kOptionHeader:
      // Storing the name here is what later lets completeSource accept a source layout without
      // XML. If the option is repeated, the last word wins.
      if (top->kind == kValueWord) {
        file->headerLayout.length = vhsa_length(top);
        file->headerLayout.data = const_cast<char*>(vhsa_text(top));
      }
      return kAnswerContinue;
    default:
      vhinterr("vhsainf", 3);
  }
}

// The phrases of SERVERCONNECTION.
bool connectionPhrase(int rule, SourcePhrase* phrase) {
  using P = SourcePhrase;
  // One entry for each rule from 94 to 97, in rule order.
  static const P kPhrases[] = {P::kServerConnection, P::kConnectionString, P::kConnectionWord,
                               P::kConnectionError};
  if (rule < kServerConnection || rule > kConnectionError) return false;
  *phrase = kPhrases[rule - kServerConnection];
  return true;
}

// The shared phrase a rule reduces, if it is one.
bool inFilePhrase(int rule, SourcePhrase* phrase) {
  using P = SourcePhrase;
  static const P kTerminatorPhrases[] = {P::kTerminatorNone, P::kTerminatorCr, P::kTerminatorCrlf,
                                         P::kTerminatorLf,   P::kCustomString, P::kCustomError,
                                         P::kSeparatorString, P::kSeparatorUnixDefault,
                                         P::kSeparatorNone,  P::kSeparatorError};
  // Covers rules 67 to 75 in order. Rules 68 and 71 are unit groups and merely pass on the unit
  // chosen inside them, hence the two kUnitPassOn entries: rule 73 gives index 6, kUnitKilobytes,
  // and its group then hands that value up.
  static const P kUnitPhrases[] = {P::kUnitRecords,   P::kUnitPassOn,  P::kUnitGigabytes,
                                   P::kUnitTerabytes, P::kUnitPassOn,  P::kUnitBytes,
                                   P::kUnitKilobytes, P::kUnitMegabytes, P::kUnitError};
  static const P kAlignmentPhrases[] = {P::kAligned2, P::kAligned4, P::kUnaligned, P::kRdw4};
  static const P kEnclosingPhrases[] = {P::kEnclosingPair, P::kEnclosingString,
                                        P::kEnclosingError, P::kClosingNone, P::kClosingGiven};
  // The ranges are tested one by one because other rules lie between them. Rules 76 to 79, for
  // instance, are number rules that inFileAction handles itself.
  if (rule >= kInFileTerminatorNone && rule <= kInFileSeparatorError) {
    *phrase = kTerminatorPhrases[rule - kInFileTerminatorNone];
  } else if (rule >= kInFileUnitRecords && rule <= kUnitError) {
    *phrase = kUnitPhrases[rule - kInFileUnitRecords];
  } else if (rule >= kInFileAligned2 && rule <= kInFileRdw4) {
    *phrase = kAlignmentPhrases[rule - kInFileAligned2];
  } else if (rule >= kInFileEnclosingPair && rule <= kInFileClosingGiven) {
    *phrase = kEnclosingPhrases[rule - kInFileEnclosingPair];
  } else {
    // Phrase is left unset here, so it may be used only after a true answer.
    return false;
  }
  return true;
}

// Shared by both statements. Options are taken first, then frame rules, shared phrases and the two
// table ranges; what remains goes to the switch. The number ranges do not overlap, so a new rule
// needs handling in just one of these places.
int inFileAction(TaskDefinition* task, bool fileDefinition, int rule, ParserValue* top,
                 SourceLocation* at, int* reportErrors, ParserValue* result) {
  if (rule < kInFileStatement || rule > kLayoutAliasNone) {
    vhinterr(fileDefinition ? "vhsafil" : "vhsainf", 1);
  }
  if (rule >= kInFileOptionFormat && rule <= kOptionHeader) {
    // Options write straight into the pending source and have no value of their own, so the result
    // is emptied before the option runs, whatever it answers.
    vhsa_set_none(result);
    return fileOption(task, rule, top, at, reportErrors);
  }
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  SourcePhrase phrase;
  if (connectionPhrase(rule, &phrase) || inFilePhrase(rule, &phrase)) {
    return vhinf_phrase(phrase, top, at, reportErrors, result);
  }
  if (rule >= kFormatFirstCode && rule <= kFormatLastCode) {
    // The index is the distance from rule 41: rule 43 gives index 2 and so code 7.
    vhsa_set_code(result, kPhraseCode, kInFileFormatCodes[rule - kFormatFirstCode]);
    return kAnswerContinue;
  }
  if (rule >= kEncodingFirst && rule <= kEncodingLast) {
    // Translated in two steps, from rule to keyword token and from token to encoding. Rules 104 to
    // 123 need 20 tokens in the grammar's order.
    vhsa_set_code(result, kPhraseCode,
                  vhsa_encoding_of(kEncodingKeywordTokens[rule - kEncodingFirst]));
    return kAnswerContinue;
  }
  switch (rule) {
    case kSourceLinked:
      // Runs after completeSource, which leaves currentInput set for this step whether it
      // succeeded or not.
      linkSource(task, fileDefinition);
      return kAnswerContinue;
    case kSourceError:
      vhsa_report_and_silence(234, reportErrors, at);
      return kAnswerContinue;
    case kFileSource:
      return completeSource(task, top, at, reportErrors);
    case kOpenNone:
    case kOpenDescriptor:
    case kOpenPreviousTask:
      // The distance from rule 9 is the open mode: 0 for none, 1 for a descriptor, 2 for a
      // previous task.
      vhsa_set_code(result, kPhraseCode, rule - kOpenNone);
      return kAnswerContinue;
    case kWildcardNone:
      vhsa_set_code(result, kPhraseKeyword, 2);
      return kAnswerContinue;
    case kWildcardExpand:
      vhsa_set_code(result, kPhraseKeyword, 1);
      return kAnswerContinue;
    // The name is not passed, though it has already been read; completeSource stores it once the
    // open mode has decided what it means.
    case kInFileNewEntry: vh_new_file_input(&task->currentInput, nullptr); return kAnswerContinue;
    case kAliasNone:
      vhsa_set_none(result);
      return kAnswerContinue;
    case kAliasKeyword:
    case kAliasName:
      *result = *top;
      return kAnswerContinue;
    case kNameWord: return vhsa_simple_name(top, at, reportErrors, result);
    case kNameError:
      // The empty value matters later: completeSource finds no word and refuses the source.
      vhsa_set_none(result);
      vhsa_report_and_silence(120, reportErrors, at);
      return kAnswerContinue;
    case kInFileOptionError: vhsa_report_and_silence(250, reportErrors, at); return kAnswerContinue;
    case kFormatStream:
      *result = *top;
      return kAnswerContinue;
    case kFormatStcr:
    case kFormatStlf:
      // Passed as kPhraseKeyword and not as kPhraseCode, which keeps these two apart from the
      // numeric format codes of rules 41 to 50.
      vhsa_set_code(result, kPhraseKeyword, rule == kFormatStcr ? 650 : 651);
      return kAnswerContinue;
    case kFormatCustom:
      vhinf_custom_format(top, result);
      return kAnswerContinue;
    case kUnitChoice:
      *result = *top;
      return kAnswerContinue;
    case kUnitUnspelled:
      vhsa_set_none(result);
      return kAnswerContinue;
    case kCountNumber: {
      double count = 0;
      // Decimals are refused by their kind, before any conversion, so 2.5 is reported with 235 and
      // not rounded to a count.
      if (top->kind == kValueDecimal || !vhsa_number_as_double(top, &count)) {
        vhsa_set_none(result);
        vhsa_report(235, reportErrors, at);
        return kAnswerError;
      }
      vhsa_set_count(result, count);
      return kAnswerContinue;
    }
    case kBlockNumber:
      return vhsa_block_size(top, at, result, reportErrors);
    case kCountError:
    case kBlockError:
      vhsa_set_none(result);
      vhsa_report_and_silence(235, reportErrors, at);
      return kAnswerContinue;
    case kSequential:
      vhsa_set_code(result, kPhraseCode, 0);
      return kAnswerContinue;
    case kIndexed:
    case kVsam:
      // INDEXED and VSAM share code 2, so nothing after this rule can tell which word was written.
      vhsa_set_code(result, kPhraseCode, 2);
      return kAnswerContinue;
    case kCompressed:
    case kUncompressed:
      // UNCOMPRESSED is 1 and not 0, since 0 is the mark for compression not given. Writing it
      // explicitly therefore counts as a choice, and a later COMPRESSED is a repetition.
      vhsa_set_code(result, kPhraseCode, rule == kCompressed ? 2 : 1);
      return kAnswerContinue;
    case kXmlNone:
    case kBomNone:
    case kExternalNone:
    case kLayoutAliasNone:
    case kLayoutNone:
      vhsa_set_none(result);
      return kAnswerContinue;
    case kXmlGiven:
    case kBomGiven:
    case kExternalGiven:
      // completeSource checks both the kind and the token for XML and BOM, while
      // newLayoutReference looks only at the kind for EXTERNAL.
      vhsa_set_code(result, kPhraseKeyword,
                    rule == kXmlGiven ? kTokenXml : rule == kBomGiven ? kTokenBom : kTokenExternal);
      return kAnswerContinue;
    case kEncodingNone:
      // A code is needed even when the clause is absent, because completeSource reads the integer
      // without looking at the kind. An empty result would not do.
      vhsa_set_code(result, kPhraseCode, kEncodingNotGiven);
      return kAnswerContinue;
    case kEncodingGiven:
      *result = *top;
      // An unrecognised encoding arrives empty from the error rule. It is turned into the same
      // code as an absent clause, so the reader above receives a code in either case.
      if (result->kind != kPhraseCode) vhsa_set_code(result, kPhraseCode, kEncodingNotGiven);
      return kAnswerContinue;
    case kEncodingError:
      vhsa_set_none(result);
      vhsa_report_and_silence(120, reportErrors, at);
      return kAnswerContinue;
    case kLayoutGiven:
      // The three operands are the layout name, the EXTERNAL option and the alias, in that order
      // up to top. The name has to be a word before newLayoutReference takes its text.
      if (top[-2].kind != kValueWord) {
        vhsa_set_none(result);
        vhsa_report(472, reportErrors, at - 2);
        return kAnswerError;
      }
      vhsa_set_pointer(result, newLayoutReference(top - 2, top - 1, top));
      return kAnswerContinue;
    case kLayoutAliasGiven:
      // An alias must be a plain word too; refusing it here means newLayoutReference sees either a
      // word or no alias.
      if (top->kind != kValueWord) {
        vhsa_set_none(result);
        vhsa_report(472, reportErrors, at);
        return kAnswerError;
      }
      *result = *top;
      return kAnswerContinue;
    default:
      return kAnswerContinue;  // list and empty rules without a value
  }
}

}  // namespace

// The false flag sends the finished source to the task's sources, where the hiding flag applies.
int vhsainf(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void*, void*) {
  return inFileAction(static_cast<TaskDefinition*>(target), false, rule, valueTop, locationTop,
                      reportErrors, result);
}

// The true flag sends the finished source to the file definitions. It also puts this routine's
// name into the internal error for a rule out of range; the other internal errors name vhsainf for
// both statements.
int vhsafil(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void*, void*) {
  return inFileAction(static_cast<TaskDefinition*>(target), true, rule, valueTop, locationTop,
                      reportErrors, result);
}
