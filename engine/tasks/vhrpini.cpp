// The record-processing control: its accessors, the length rules the set-up applies, the record
// movers that copy internal records into output buffers and the move-block procedures that take
// records already in internal form.
#include "engine/tasks/vhrpini.h"

#include "engine/partitions/OutputPartitioner.h"
#include "engine/records/vhopf.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhcallerspec.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhsmallutil.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/KeyInformation.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhblksz.h"
#include "engine/records/vhinf.h"
#include "engine/records/vhirf.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhmpptype.h"
#include "engine/records/vhrecproc.h"
#include "engine/definitions/vhrecsel.h"
#include "engine/records/vhrfm1in.h"
#include "engine/records/vhrfmpln.h"
#include "engine/records/vhrfmr.h"
#include "engine/sort/vhsrcin.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/fields/vhrecorddescriptorcreator.h"
#include "engine/fields/SourceFields.h"
#include "engine/functions/VHBuildRatUsingRecordDescriptor.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/definitions/vhkyini.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/records/vhods.h"
#include "engine/records/vhoupfn.h"
#include "engine/fields/vhfldsep.h"
#include "engine/records/vhoutfmt.h"
#include "engine/records/vhstrterm.h"
#include "engine/records/vhdlminf.h"
#include "engine/tasks/vhselopt.h"
#include "engine/records/vhgenirl.h"
#include "engine/conversions/vhgettbl.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/tasks/vhsum.h"
#include "engine/reports/vhrptout.h"
#include "engine/sort/vhtagsrt.h"

namespace {

int32_t entryOffsetOf(const RecordProcessingDescriptor* descriptor) {
  return descriptor->keyInfo != nullptr ? descriptor->keyInfo->entryOffset : 0;
}

int32_t alignmentOf(const RecordProcessingDescriptor* descriptor) {
  return descriptor->alignment > 0 ? descriptor->alignment : 1;
}

// Copies a record of the given size into the output buffer, partly when it does not fit.
// Answers false when the buffer is full (continuation and bytes still to copy are set).
bool copyRecord(const unsigned char* start, int64_t size, int64_t* bytesLeft,
                unsigned char** cursor, unsigned char** continuation, int64_t* stillToCopy) {
  if (size <= *bytesLeft) {
    std::memcpy(*cursor, start, static_cast<size_t>(size));
    *cursor += size;
    *bytesLeft -= size;
    return true;
  }
  const int64_t part = *bytesLeft;
  std::memcpy(*cursor, start, static_cast<size_t>(part));
  *cursor += part;
  *bytesLeft = 0;
  *continuation = const_cast<unsigned char*>(start) + part;
  *stillToCopy = size - part;
  return false;
}

bool duplicateOfPrevious(const unsigned char* record, const unsigned char* previous) {
  const KeyCompareContext* keys = vhctx()->keyCompareContext;
  return previous != nullptr && keys != nullptr &&
         vh_compare_records_by_keys(record, previous, keys) == 0;
}

}  // namespace

namespace {

constexpr int32_t kLargestInt = 2147483647;
constexpr int kMsgTerminatedRun = 380;  // TERMI
constexpr int kMsgQuit = 77;            // QUIT: ends after the messages shown
constexpr int kMsgNotUnicode = 2425;    // INUNIVAL: a text that is not of its encoding
constexpr int kMsgNotAvailable = 317;   // OFNA
constexpr int kMsgRecordLengthOutOfRange = 270;  // PRLOR: a released record's length

void* zeroed(int64_t size) {
  void* block = vhgtmef(size);
  std::memset(block, 0, static_cast<size_t>(size));
  return block;
}

// The key set-up of the task's keys over the records of side (their fill byte is the key fill
// byte), and the key end the record builders apply: a record that ends before a key part that
// may not be padded cannot be keyed and is discarded; a shorter record than the parts compared
// in place is padded with the key fill byte up to their end, so that no compare reads beyond it.
// The key length, the minimum the builder pads to, reaches the key end too: a record below both
// is the one discarded. The descriptor takes the key information and the key length.
void setUpKeys(TaskDefinition* task, RecordProcessingControl* control,
               RecordProcessingDescriptor* descriptor, RecordSideContext* side, bool variable,
               int32_t alignment) {
  KeyInformation* keys = descriptor->keyInfo;
  if (keys == nullptr) {
    keys = static_cast<KeyInformation*>(zeroed(sizeof(KeyInformation)));
    keys->entryOffset = variable ? 2 : 0;
    descriptor->keyInfo = keys;
  }
  control->keyInfo = keys;
  KeySetupSortControl keySort{};
  keySort.lengthPrefix = variable ? 1 : 0;
  keySort.alignment = alignment;
  KeyCompareHeader* items = nullptr;
  // Groups that sort or reformat their own way: each record carries its group's number. A
  // merge with groups runs through the sort's phases (vhmerge_run), so its records of a group
  // come out in that group's key order, the groups one after another, as in a sort; a copy has
  // no keys and carries each record's group beside it in its blocks.
  const int32_t keySets = task->taskType == 1 || task->taskType == 2
                              ? vh_record_groups_numbered(task) : 0;
  control->keyControl = vhkyini(task, side, side, &keySort, keySets > 0 ? 1 : 0,
                                keySets > 0 ? keySets : 1, 1, 0, 0, nullptr, 0, &items);
  control->keyHeader = items;
  keys->fillByte = side->keyFillByte;
  if (const KeyControl* key = control->keyControl) {
    keys->shortestKeyRecord = key->unpaddedExtent;
    const int32_t inPlace = key->codedExtent > key->unpaddedExtent ? key->codedExtent
                                                                  : key->unpaddedExtent;
    descriptor->keyLength = static_cast<uint32_t>(inPlace > 0 ? inPlace : 0);
  }
}

// Bytes per character of an input file's data: 2 for UTF-16 and 4 for UTF-32 files (whose line
// ends are whole characters), else 1. *bigEndian tells the byte order of the wide forms; the
// generic forms are in the host's order.
int32_t characterWidthOf(const FileSourcePart* part, bool* bigEndian) {
  *bigEndian = false;
  if (part == nullptr || part->encodingGiven == 0) return 1;
  const EncodingEnum id = part->encoding;
  const int encodingClass = CharacterEncodingHelper::getEncodingClass(id);
  if (encodingClass != 1 && encodingClass != 2) return 1;
  const int order = CharacterEncodingHelper::getByteOrder(id);
  *bigEndian = order == CharacterEncodingHelper::kByteOrderBigEndian ||
               (order == CharacterEncodingHelper::kByteOrderNone &&
                std::endian::native == std::endian::big);
  return encodingClass == 1 ? 2 : 4;
}

// The character c as one code unit of the given width and byte order.
void encodeUnit(uint8_t c, int32_t width, bool bigEndian, uint8_t* out) {
  std::memset(out, 0, static_cast<size_t>(width));
  out[bigEndian ? width - 1 : 0] = c;
}

// The EBCDIC code page (encoding id) of an input file, or 0 when its data is not EBCDIC.
int32_t ebcdicCodePageOf(const FileSourcePart* part) {
  if (part == nullptr || part->encodingGiven == 0) return 0;
  return vh_encoding_is_ebcdic(part->encoding) ? part->encoding : 0;
}

// The terminator list of a stream input: its own terminator text, else the line feed (with the
// carriage return as entry 3, so that CR LF ends a record too). In a UTF-16 or UTF-32 file the
// terminators are whole characters of its encoding; in an EBCDIC file they are the characters
// of its code page (the line feed is 0x25 there), so its lines are cut where they end.
TerminatorList* terminatorsOf(const SourceSpecification* spec, const FileSourcePart* part,
                              StreamInputFormat* format) {
  auto* list = static_cast<TerminatorList*>(zeroed(sizeof(TerminatorList)));
  bool bigEndian = false;
  const int32_t width = characterWidthOf(part, &bigEndian);
  const int32_t codePage = ebcdicCodePageOf(part);
  format->width = width;
  const ByteText* own = spec->recordTerminator;
  if (own != nullptr && own->length > 0) {
    format->terminatorKind = 5;
    if (width == 1 && codePage != 0) {
      // The text of the task is ASCII; the code pages 10-20 have the translation tables 2-12.
      const unsigned char* table = vhgettbl(codePage - 8, 0);
      auto* literal = static_cast<uint8_t*>(zeroed(own->length));
      for (int32_t i = 0; i < own->length; ++i) {
        literal[i] = table[static_cast<uint8_t>(own->bytes[i])];
      }
      format->literal = literal;
      format->literalLength = own->length;
      return list;
    }
    if (width == 1) {
      format->literal = reinterpret_cast<const uint8_t*>(own->bytes);
      format->literalLength = own->length;
      return list;
    }
    // The text of the task is ASCII: each character becomes one code unit.
    auto* literal = static_cast<uint8_t*>(zeroed(static_cast<int64_t>(own->length) * width));
    for (int32_t i = 0; i < own->length; ++i) {
      const auto c = static_cast<uint8_t>(own->bytes[i]);
      if (c >= 0x80)
        vh_raise_not_built("not built: record terminators beyond ASCII in a wide encoding");
      encodeUnit(c, width, bigEndian, literal + static_cast<int64_t>(i) * width);
    }
    format->literal = literal;
    format->literalLength = own->length * width;
    return list;
  }
  static const uint8_t kLineEnds[4] = {'\n', '\f', '\v', '\r'};
  static const uint8_t kEbcdicLineEnds[4] = {0x25, 0x0C, 0x0B, 0x0D};
  format->terminatorKind = 4;
  list->count = 1;
  if (width == 1) {
    list->entries = codePage != 0 ? kEbcdicLineEnds : kLineEnds;
    list->table[list->entries[0]] = 1;
    return list;
  }
  auto* entries = static_cast<uint8_t*>(zeroed(4LL * width));
  for (int32_t i = 0; i < 4; ++i) {
    encodeUnit(kLineEnds[i], width, bigEndian, entries + static_cast<int64_t>(i) * width);
  }
  list->entries = entries;
  return list;
}

// The field-separator description of records cut at a separator given as a text (not the blank
// separated default form, not NONE), with the enclosing pairs of an input whose fields may be
// enclosed: a separator inside an enclosure is data. The texts the task gives are ASCII; records
// of an EBCDIC code page or of two or four bytes a character are cut at them as that encoding
// writes them (vh_encode_separator). None (null) when the records are not so delimited.
FieldSeparatorDescription* givenSeparator(int32_t mode, const SeparatorText* text,
                                          const TextListNode* enclosing,
                                          int32_t encoding = kEncodingAscii) {
  if (mode != 1 || text == nullptr || text->separatorKind != 1 || text->length <= 0) {
    return nullptr;
  }
  auto* d = static_cast<FieldSeparatorDescription*>(zeroed(sizeof(FieldSeparatorDescription)));
  d->present = 1;
  d->bytes = text->bytes;
  d->length = text->length;
  if (enclosing != nullptr) {
    auto* closing = static_cast<unsigned char*>(zeroed(256));
    for (const TextListNode* pair = enclosing; pair != nullptr; pair = pair->next) {
      if (pair->text == nullptr || pair->length < 1) continue;
      const auto open = static_cast<unsigned char>(pair->text[0]);
      closing[open] = static_cast<unsigned char>(pair->secondText != nullptr ? pair->secondText[0]
                                                                              : pair->text[0]);
    }
    d->closing = closing;
  }
  vh_encode_separator(d, encoding);
  return d;
}

// 1 when two descriptions cut records alike: the same separator and the same enclosing pairs.
bool sameCut(const FieldSeparatorDescription* a, const FieldSeparatorDescription* b) {
  if (a->length != b->length || std::memcmp(a->bytes, b->bytes, a->length) != 0) return false;
  if ((a->closing == nullptr) != (b->closing == nullptr)) return false;
  return a->closing == nullptr || std::memcmp(a->closing, b->closing, 256) == 0;
}

// The description of records that are not delimited: present, but nothing to re-separate.
FieldSeparatorDescription* notDelimited() {
  return static_cast<FieldSeparatorDescription*>(zeroed(sizeof(FieldSeparatorDescription)));
}

// An input's records as the writers see them: delimited by its own separator or not at all.
FieldSeparatorDescription* inputSeparator(const InputEntry* entry) {
  FieldSeparatorDescription* d =
      givenSeparator(entry->separatorMode, entry->fieldSeparator, entry->enclosingCharacters,
                     vhdlmini_separator_encoding(entry));
  return d != nullptr ? d : notDelimited();
}

// The records of all inputs: delimited by the separator (and enclosing pairs) they share, else
// not delimited (inputs cut otherwise are not taken apart).
FieldSeparatorDescription* inputsSeparator(const TaskDefinition* task) {
  FieldSeparatorDescription* shared = nullptr;
  for (const InputEntry* e = task->inputList.head; e != nullptr; e = e->next) {
    FieldSeparatorDescription* d = givenSeparator(e->separatorMode, e->fieldSeparator,
                                                  e->enclosingCharacters,
                                                  vhdlmini_separator_encoding(e));
    if (d == nullptr) return notDelimited();
    if (shared != nullptr && !sameCut(shared, d)) return notDelimited();
    if (shared == nullptr) shared = d;
    if (e == task->inputList.tail) break;
  }
  return shared != nullptr ? shared : notDelimited();
}

// 1 when a target, a file or the one the caller fetches from, declares a field separator of its
// own: whole records are re-separated into it.
bool targetsSeparate(const TaskDefinition* task) {
  for (const OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    if (givenSeparator(e->separatorMode, e->fieldSeparator, nullptr) != nullptr) return true;
  }
  return false;
}

// Inputs whose delimiters differ: the writers re-separate each record from its own input's
// separator and enclosing pairs, by the number it carries. An input cut at no separator of its
// own keeps its records as they are.
void describeEachInput(const TaskDefinition* task, RecLevelProcInfo* processing, int32_t count) {
  auto** each = static_cast<FieldSeparatorDescription**>(zeroed(8LL * (count > 0 ? count : 1)));
  int32_t n = 0;
  for (const InputEntry* e = task->inputList.head; e != nullptr && n < count; e = e->next) {
    each[n++] = inputSeparator(e);
  }
  processing->sourceSeparators = each;
  processing->sourceSeparatorCount = n;
}

// The record-level information of one file input, by its record format code.
RecLevelProcInfo* inputLevelInfo(InputEntry* entry) {
  auto* info = static_cast<RecLevelProcInfo*>(zeroed(sizeof(RecLevelProcInfo)));
  info->counters = zeroed(sizeof(InputCounters));
  info->levelProcedure = reinterpret_cast<void*>(vhbkrfm);
  info->fieldSeparator = inputSeparator(entry);
  FileSourcePart* part = vhinf_get_file(entry);
  // Files, and the sources the calling program feeds through buffers or readers (read through
  // an object I/O, with the format and alignment their statement gives).
  const bool fed = part == nullptr && vhgtityp(entry) == 2;
  if (part == nullptr && !fed) vh_raise_not_built("not built: database sources");
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  const auto* definition =
      part != nullptr ? static_cast<const FileDefinition*>(part->engineFile) : nullptr;
  const int32_t alignment = spec->alignment > 0 ? spec->alignment : 1;
  const int32_t maximum = entry->maxRecordLength > 0 ? entry->maxRecordLength : 32767;
  const int32_t minimum = entry->minRecordLength > 0 ? entry->minRecordLength : 0;
  const int32_t blockSize = definition != nullptr ? definition->blockSize : 0;
  switch (spec->recordFormat) {
    case kFormatFixed:
    case kFormatMfFixed:
    case kFormatMainframeFixed: {
      auto* format = static_cast<FixedInputFormat*>(zeroed(sizeof(FixedInputFormat)));
      format->recordLength = maximum;
      format->unblocked = 1;
      format->alignment = spec->recordFormat == kFormatMainframeFixed ? 1 : alignment;
      // A block size given with the input (BLOCKSIZE) makes its records blocked: no record spans
      // a block, and the bytes after a block's last whole record are passed over. The cutting
      // counts places in 512-byte units, so only a block size of whole units that holds a record
      // is taken; any other leaves the records unblocked rather than losing them.
      const int64_t slot = vh_round_to_alignment(maximum, format->alignment);
      if (part != nullptr && part->blockSize > 0 && spec->recordFormat != kFormatMfFixed &&
          part->blockSize % 512 == 0 && part->blockSize >= slot) {
        format->unblocked = 0;
        format->blockSize = part->blockSize;
      }
      format->recordsToSkip = static_cast<int32_t>(spec->skipRecords);
      info->code = kLevelInputFixed;
      info->format = format;
      break;
    }
    case kFormatStream:
    case kFormatStreamTerminated:
    case kFormatNotGiven: {
      auto* format = static_cast<StreamInputFormat*>(zeroed(sizeof(StreamInputFormat)));
      format->carry = static_cast<OverlongRecordCarry*>(zeroed(sizeof(OverlongRecordCarry)));
      format->maxLength = maximum;
      format->minLength = minimum;
      format->alignment = 1;
      format->recordsToSkip = static_cast<int32_t>(spec->skipRecords);
      format->terminators = terminatorsOf(spec, part, format);
      info->code = kLevelInputStream;
      info->format = format;
      break;
    }
    case kFormatVariable:
    case kFormatMfVariable:
    case kFormatMainframeVariable:
    case kFormatFortranUnformatted:
    case kFormatMainframeUnblockedVariable: {
      auto* format = static_cast<VariableInputFormat*>(zeroed(sizeof(VariableInputFormat)));
      format->maxLength = maximum;
      format->minLength = minimum;
      format->alignment = alignment;
      format->headerSize = 2;
      format->unblocked = 1;
      format->blockSize = blockSize;
      format->recordsToSkip = static_cast<int32_t>(spec->skipRecords);
      switch (spec->recordFormat) {
        case kFormatMfVariable:
          format->microFocus = 1;
          format->microFocusFileHeader = 1;
          format->headerSize = definition != nullptr && definition->recordHeaderSize == 4 ? 4 : 2;
          break;
        case kFormatMainframeVariable:
          format->headerSize = 4;
          format->countedHeaderBytes = 4;
          format->alignment = 1;
          format->mvs = static_cast<MvsState*>(zeroed(sizeof(MvsState)));
          break;
        case kFormatFortranUnformatted:
          format->headerSize = 4;
          format->nativeLengthWord = 1;
          format->alignment = 1;
          break;
        case kFormatMainframeUnblockedVariable:
          format->headerSize = 4;
          format->countedHeaderBytes = 4;
          format->alignment = 1;
          break;
        default:
          // A database source's records of varying length carry their own value table.
          if (auto* layout = static_cast<RecordDescriptor*>(entry->databaseLayout);
              layout != nullptr && recorddescriptor_has_iterator(layout) != 0) {
            format->recordDescriptor = layout;
          }
          break;
      }
      info->code = kLevelInputVariable;
      info->format = format;
      break;
    }
    default:
      // Organisations the task language accepts but the input side does not read yet (line
      // sequential, indexed).
      vh_raise_not_built("not built: line-sequential and indexed inputs");
  }
  info->inputRecordProcedure = reinterpret_cast<void*>(vhrtbfn(info));
  return info;
}

// The record-level information of one output: a caller's fetch gets the variable form, a file
// its organisation's descriptor by its record format.
RecLevelProcInfo* outputLevelInfo(OutputEntry* entry, int32_t longest, int32_t encoding) {
  auto* info = static_cast<RecLevelProcInfo*>(zeroed(sizeof(RecLevelProcInfo)));
  info->counters = zeroed(sizeof(OutputStatistics));
  const int32_t maximum = entry->maxRecordLength > 0 ? entry->maxRecordLength : longest;
  const int32_t minimum = entry->minRecordLength > 0 ? entry->minRecordLength : 0;
  const int type = vhgtotyp(entry);
  if (type == 4) {
    auto* format = static_cast<VariableOutputFormat*>(zeroed(sizeof(VariableOutputFormat)));
    format->maximumLength = maximum;
    format->minimumLength = minimum;
    format->fillByte = ' ';
    format->alignment = 1;
    format->unblocked = 1;
    format->headerLength = 2;
    info->code = kLevelOutputVariable;
    info->format = format;
    return info;
  }
  // Files, and the program's buffers, writers and following stages (written through their
  // object I/O in the organisation their statement gives); database targets are the stages'.
  if (type != 1 && type != 2) vh_raise_not_built("not built: database targets");
  const TargetSpecification* spec = vhods_get_target(entry);
  const int32_t alignment = spec->alignment > 0 ? spec->alignment : 1;
  switch (spec->recordFormat) {
    case kFormatFixed:
    case kFormatMfFixed:
    case kFormatMainframeFixed: {
      // Fixed records of every organisation, as their inputs read them back.
      auto* format = static_cast<FixedOutputFormat*>(zeroed(sizeof(FixedOutputFormat)));
      format->recordLength = maximum;
      format->fillByte = ' ';
      format->unblocked = 1;
      format->alignment = spec->recordFormat == kFormatMainframeFixed ? 1 : alignment;
      info->code = kLevelOutputFixed;
      info->format = format;
      break;
    }
    case kFormatStream:
    case kFormatStreamTerminated:
    case kFormatNotGiven: {
      auto* format = static_cast<StreamOutputFormat*>(zeroed(sizeof(StreamOutputFormat)));
      auto* terminators = static_cast<TerminatorList*>(zeroed(sizeof(TerminatorList)));
      const bool own = spec->recordTerminator != nullptr && spec->recordTerminator->length > 0;
      if (spec->recordFormat == kFormatNotGiven && !own) {
        // A target without a record format (standard output of a task without targets) gets
        // lines ended by a line feed.
        static const ByteText kLineFeed{1, "\n", 1, nullptr, 0};
        vh_setup_stream_terminators(5, &kLineFeed, format, terminators, encoding);
      } else {
        // An empty terminator given (the records of an XML target that tell their own
        // lengths) puts the records one after another as they are.
        const bool none = spec->recordTerminator != nullptr && spec->recordTerminator->length == 0;
        const int32_t kind = spec->recordFormat == kFormatStreamTerminated && (own || none) ? 5 : 4;
        vh_setup_stream_terminators(kind, spec->recordTerminator, format, terminators, encoding);
      }
      format->maximumLength = maximum;
      format->minimumLength = minimum;
      format->fillByte = ' ';
      format->alignment = 1;
      info->code = kLevelOutputStream;
      info->format = format;
      break;
    }
    case kFormatVariable: {
      auto* format = static_cast<VariableOutputFormat*>(zeroed(sizeof(VariableOutputFormat)));
      format->maximumLength = maximum;
      format->minimumLength = minimum;
      format->fillByte = ' ';
      format->alignment = alignment;
      format->unblocked = 1;
      format->headerLength = 2;
      info->code = kLevelOutputVariable;
      info->format = format;
      break;
    }
    case kFormatMfVariable:
    case kFormatFortranUnformatted:
    case kFormatMainframeVariable:
    case kFormatMainframeUnblockedVariable: {
      // A mainframe variable target is opened as an unblocked one: records behind their
      // descriptor words, without block descriptor words.
      auto* format = static_cast<VariableOutputFormat*>(zeroed(sizeof(VariableOutputFormat)));
      format->maximumLength = maximum;
      format->minimumLength = minimum;
      format->fillByte = ' ';
      format->unblocked = 1;
      format->alignment = 1;
      format->headerLength = 2;
      if (spec->recordFormat == kFormatMfVariable) {
        // Record headers carry the data-record type; long records need the 4-byte form.
        format->headerLength = maximum < 4096 ? 2 : 4;
        format->alignment = 4;
        format->recordType = 1;
      } else if (spec->recordFormat == kFormatFortranUnformatted) {
        format->headerLength = 4;
        format->trailer = 1;
      } else {
        // A record descriptor word: the 2-byte length counts itself and two zero bytes.
        format->leadingLength = 2;
        format->selfCounting = 1;
        format->maximumLength = maximum > 4 ? maximum - 4 : maximum;
      }
      info->code = kLevelOutputVariable;
      info->format = format;
      break;
    }
    default:
      // Line-sequential and indexed files are written by writers not chosen here yet.
      vh_raise_not_built("not built: line-sequential and indexed targets");
  }
  return info;
}

// Hangs a delimited target's separator on its organisation descriptor: the writers put it
// between the items of its reformat and re-separate records delimited otherwise.
void setTargetSeparator(RecLevelProcInfo* info, FieldSeparatorDescription* separator) {
  switch (info->code) {
    case kLevelOutputFixed:
      static_cast<FixedOutputFormat*>(info->format)->fieldSeparator = separator;
      break;
    case kLevelOutputStream:
      static_cast<StreamOutputFormat*>(info->format)->fieldSeparator = separator;
      break;
    case kLevelOutputVariable:
      static_cast<VariableOutputFormat*>(info->format)->fieldSeparator = separator;
      break;
    default:
      vhinterr("VHINRLP", 5);
  }
}

// A target written in an encoding of its own pads its records with the fill character in that
// encoding: the pattern for every writer that takes one, and for an EBCDIC code page also the
// fill byte (the converted blank, 0x40), which the writers without a pattern use.
void setEncodedPad(RecLevelProcInfo* info, OutputEntry* entry) {
  uint8_t pad = ' ';
  unsigned char* converted = nullptr;
  int32_t length = 0;
  vhrpini_output_pad(vhgtotyp(entry), entry, &pad, &converted, &length);
  if (converted == nullptr) return;
  const auto* pattern = reinterpret_cast<const char*>(converted);
  switch (info->code) {
    case kLevelOutputFixed: {
      auto* format = static_cast<FixedOutputFormat*>(info->format);
      format->padPattern = pattern;
      format->padPatternLength = length;
      format->fillByte = pad;
      break;
    }
    case kLevelOutputStream: {
      auto* format = static_cast<StreamOutputFormat*>(info->format);
      format->padPattern = pattern;
      format->padPatternLength = length;
      format->fillByte = pad;
      break;
    }
    case kLevelOutputVariable: {
      auto* format = static_cast<VariableOutputFormat*>(info->format);
      format->padPattern = pattern;
      format->padPatternLength = length;
      format->fillByte = pad;
      break;
    }
    default:
      break;
  }
}

const OutputReformatPlan* reformatPlanOf(const RecLevelProcInfo* info) {
  switch (info->code) {
    case kLevelOutputFixed:
      return static_cast<const FixedOutputFormat*>(info->format)->reformatPlan;
    case kLevelOutputStream:
      return static_cast<const StreamOutputFormat*>(info->format)->reformatPlan;
    case kLevelOutputVariable:
      return static_cast<const VariableOutputFormat*>(info->format)->reformatPlan;
    default:
      return nullptr;
  }
}

// The encoding the line ends of a program's target (a buffer or writer, which names no encoding
// of its own) are written in: its records are its sources' as they stand, so an EBCDIC, UTF-16
// or UTF-32 first source gives its own, as a file target naming none takes it; 0 otherwise.
int32_t sourcesCharacters(const TaskDefinition* task) {
  int encoding = kEncodingAscii;
  int specified = 0;
  vhfileencodingspec_get_chain_encoding(task->inputList.head, task->inputList.tail, &encoding,
                                        &specified, nullptr);
  return vh_encoding_width(encoding) > 1 || vh_encoding_is_ebcdic(encoding) ? encoding : 0;
}

// Every output's record-level information and record procedure, in the task's order; the
// procedures read the internal records through the processing information.
void installOutputs(TaskDefinition* task, RecordProcessingControl* control, int32_t longest) {
  int32_t count = 0;
  for (OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) ++count;
  control->outputCount = count;
  control->outputLevelInfo = static_cast<RecLevelProcInfo**>(zeroed(8LL * (count > 0 ? count : 1)));
  control->outputProcedures = static_cast<void**>(zeroed(8LL * (count > 0 ? count : 1)));
  int32_t i = 0;
  for (OutputEntry* e = task->outputList.head; e != nullptr; e = e->next, ++i) {
    // A program-supplied target without a format takes its records as the sources give them
    // (the organisation a checked target gets), not the lines of standard output.
    TargetSpecification* spec = vhgtotyp(e) == 2 ? vhods_get_target(e) : nullptr;
    if (spec != nullptr && spec->recordFormat == kFormatNotGiven) {
      spec->recordFormat = vhods_default_record_format(e, task);
    }
    // A reformatted target's records are as long as its reformat makes them.
    int32_t reformatted = 0;
    OutputReformatPlan* plan =
        vhorfmi(task, e, control->side, longest, &reformatted,
                control->inputReformats != nullptr ? control->inputReformats[0] : nullptr);
    const int32_t length = plan != nullptr ? reformatted : longest;
    // A target whose fields are converted into its encoding ends its lines in that encoding and
    // pads with its blank; so does an EBCDIC, UTF-16 or UTF-32 target that takes its sources'
    // records, or their fields, as they are (they are in its encoding already), and a program's
    // target of such sources.
    const bool encoded = plan != nullptr && plan->encoding != 9;
    const int32_t lineEncoding = encoded           ? plan->encoding
                                 : vhgtotyp(e) == 2 ? sourcesCharacters(task)
                                                    : vhorfmi_own_characters_target(e);
    RecLevelProcInfo* info = outputLevelInfo(e, length > 65535 ? 65535 : length, lineEncoding);
    // A stream target's header record goes in front of its first record (the target's open
    // check refuses a header of other organisations).
    int32_t headerLength = 0;
    if (OutputReformatPlan* header = vh_header_reformat_plan(task, e, control->side, &headerLength);
        header != nullptr && info->code == kLevelOutputStream) {
      auto* record = static_cast<StreamHeaderRecord*>(zeroed(sizeof(StreamHeaderRecord)));
      record->plan = header;
      record->written = static_cast<int32_t*>(zeroed(sizeof(int32_t)));
      static_cast<StreamOutputFormat*>(info->format)->header = record;
    }
    if (encoded || lineEncoding != 0) setEncodedPad(info, e);
    // A target's own separator (a file's, or the one of the target the caller fetches from), in
    // the encoding the target writes its characters in: its fields' when they are converted into
    // it, else its sources' (an EBCDIC, UTF-16 or UTF-32 target takes their records or fields as
    // they are, and re-separates them in that encoding).
    if (FieldSeparatorDescription* separator =
            givenSeparator(e->separatorMode, e->fieldSeparator, nullptr)) {
      const int32_t written = encoded ? plan->encoding : lineEncoding;
      if (written != 0) vh_encode_separator(separator, written);
      setTargetSeparator(info, separator);
    }
    control->outputLevelInfo[i] = info;
    const int32_t mode = vhgtotyp(e) == 4 ? kOutputChoiceCallerFetch : 1;
    const OutputRecordProcedure procedure =
        vh_install_reformat_output(control->processingInfo, info, plan, mode);
    if (e->reportDefinition != nullptr) {
      // A report's records are its lines: the report road writes them (through the plan).
      vhrptout_install(info, static_cast<ReportDefinition*>(e->reportDefinition), control->side,
                       e->maxRecordLength > 0 ? 1 : 0, plan != nullptr ? reformatted : 0);
      control->outputProcedures[i] = reinterpret_cast<void*>(&vhrptout_write);
      continue;
    }
    control->outputProcedures[i] = reinterpret_cast<void*>(procedure);
  }
}


// 1 when a target asks for record addresses (ADDROUT), which the run does not carry yet; a run
// without them would write records the task shapes otherwise.
bool addressOutputs(const TaskDefinition* task) {
  for (const OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    if (e->addressOutput != nullptr) return true;
  }
  return false;
}

// With an input reformat, targets' item lists read the fields where the reshaped records hold
// them (vhorfmi), as summaries do; an aggregate task refuses an input reformat when it is
// checked (2208).
void refuseWithInputReformat(const TaskDefinition* task) {
  if (task->taskType == 5) vhinterr("VHRPINI", 1);
}

// 1 when the task limits or selects its input records (task-level counts, blank records, groups
// or per-input counts).
bool limitsInput(const TaskDefinition* task) {
  if (task->taskSelections != nullptr || task->skipRecordCount > 0 || task->stopAfterCount > 0 ||
      task->ignoreRecordCount > 0 || task->collectCount > 0 || task->skipBlank == 1) {
    return true;
  }
  for (const InputEntry* e = task->inputList.head; e != nullptr; e = e->next) {
    if (e->sourceKind != 2) continue;
    const auto* spec = static_cast<const SourceSpecification*>(e->sourcePart);
    if (spec != nullptr && (spec->stopAfter > 0 || spec->skipBlank == 1)) return true;
  }
  return false;
}

// 1 for a sort with /CHECKSEQUENCE: the records that enter it are checked here.
bool sortChecksSequence(const TaskDefinition* task) {
  return task->checkSequence != 0 && task->taskType == 1;
}

// The input side's selection block: /SKIPRECORD and /STOPAFTER count the records as read, before
// the groups; /IGNORE and /COLLECT count the records the groups keep. Each input's own
// stop-after count and blank-record drop apply to its records before these (as its skip count,
// which its record procedure applies).
SelectionBlock* inputSelection(TaskDefinition* task, RecordSideContext* side) {
  if (!limitsInput(task) && !sortChecksSequence(task)) return nullptr;
  auto* block = static_cast<SelectionBlock*>(zeroed(sizeof(SelectionBlock)));
  block->preSkip = task->skipRecordCount > 0 ? task->skipRecordCount : 0;
  block->preStopAfter = task->stopAfterCount > 0 ? task->stopAfterCount : 0;
  block->postSkip = task->ignoreRecordCount > 0 ? task->ignoreRecordCount : 0;
  block->postStopAfter = task->collectCount > 0 ? task->collectCount : 0;
  block->dropBlank = task->skipBlank == 1 ? 1 : 0;
  block->condition = vh_new_input_selection(side, task->taskSelections, 0);
  return block;
}

// Each input's own limits, by input; none when no input has any.
InputRecordLimits* inputLimits(const TaskDefinition* task, int32_t inputCount) {
  InputRecordLimits* limits = nullptr;
  int32_t i = 0;
  for (const InputEntry* e = task->inputList.head; e != nullptr; e = e->next, ++i) {
    if (e->sourceKind != 2) continue;
    const auto* spec = static_cast<const SourceSpecification*>(e->sourcePart);
    if (spec == nullptr || (spec->stopAfter <= 0 && spec->skipBlank != 1)) continue;
    if (limits == nullptr) {
      limits = static_cast<InputRecordLimits*>(zeroed(sizeof(InputRecordLimits) * inputCount));
    }
    limits[i].stopAfter = spec->stopAfter > 0 ? spec->stopAfter : 0;
    limits[i].dropBlank = spec->skipBlank == 1 ? 1 : 0;
  }
  return limits;
}

// The sequence check of a sort with /CHECKSEQUENCE: the records that enter the sort are checked
// (as they pass the input selection), warned about with OUTPUT, the run ended without it.
void installSequenceCheck(TaskDefinition* task, RecordProcessingControl* control,
                          RecordProcessingDescriptor* descriptor, int32_t longest) {
  if (!sortChecksSequence(task)) return;
  auto* block = static_cast<CheckSequenceBlock*>(zeroed(sizeof(CheckSequenceBlock)));
  block->mode = task->checkSequence == 2 ? 1 : 2;
  descriptor->checkSequence = block;
  control->settings->limitsActive = 1;
  control->settings->sequenceWork += control->settings->keyAreaLength;
  if (task->checkSequence == 1) control->settings->estimatedRecords = 1.0;
  auto* selection = static_cast<SelectionBlock*>(control->inputSelection);
  if (selection->condition == nullptr) selection->condition = vh_new_input_selection(nullptr, nullptr, 1);
  const FileSourcePart* first =
      task->inputList.head != nullptr ? vhinf_get_file(task->inputList.head) : nullptr;
  // The name is the first input's, copied: the task goes before the run.
  const int32_t nameLength = first != nullptr && first->name != nullptr ? first->nameLength : 0;
  char* name = static_cast<char*>(zeroed(nameLength + 1));
  if (nameLength > 0) std::memcpy(name, first->name, static_cast<size_t>(nameLength));
  static_cast<RecordSelection*>(selection->condition)->sequence = vh_new_input_sequence_check(
      block->mode, &block->state, descriptor->variableInternal, longest, name, nameLength,
      task->displayRecord);
}

// A target whose conditions and reformat read one value (a random number, a function of the
// library's) reads it once per record: its conditions read through the memo its reformat's
// entries keep, a row per record of a batch (vhrecsel.h). A report's reformat is its own.
void shareValuesWithReformat(RecordProcessingControl* control, int32_t i) {
  RecLevelProcInfo* level = control->outputLevelInfo[i];
  auto* s = level != nullptr ? static_cast<RecordSelection*>(level->recordSelection) : nullptr;
  if (s == nullptr || s->groupCount == 0 || level->reportHolder != nullptr) return;
  const void* procedure = control->outputProcedures[i];
  if (procedure != reinterpret_cast<void*>(&vhrfmrf) &&
      procedure != reinterpret_cast<void*>(&vhrfmrv) &&
      procedure != reinterpret_cast<void*>(&vhrfmrs)) {
    return;
  }
  const OutputReformatPlan* plan = reformatPlanOf(level);
  if (plan == nullptr) return;
  RecordValueMemo* memo = vhrfm_share_values_with_selection(plan->entries, plan->entryCount, s);
  if (memo != nullptr) vh_output_selection_share_values(s, memo);
}

// 1 when a group of the task's (given before the targets) has a reformat of its own.
bool groupsReformat(const TaskDefinition* task) {
  for (const OutputSelection* g = task->taskSelections; g != nullptr; g = g->next) {
    if (g->action != 2 && g->reformat != nullptr) return true;
  }
  return false;
}

// 1 when the target the caller fetches from has a reformat, of its own or of one of its groups.
bool fetchReformats(const TaskDefinition* task) {
  for (const OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    if (vhgtotyp(e) != 4) continue;
    if (e->reformat != nullptr) return true;
    for (const SelectionItem* g = e->selections; g != nullptr; g = g->nextSelection) {
      if (g->reformatItemCount > 0) return true;
    }
  }
  return false;
}

// 1 when the target the caller fetches from declares a field separator of its own.
bool fetchSeparates(const TaskDefinition* task) {
  for (const OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    if (vhgtotyp(e) == 4 && givenSeparator(e->separatorMode, e->fieldSeparator, nullptr) != nullptr)
      return true;
  }
  return false;
}

// Every output's record selection: its own groups and the task's output record count.
// Message 317 at every target selection whose condition refers to a field outside the records
// the input reformat makes; answers their number.
int32_t conditionsOutsideRange(const TaskDefinition* task, const InputReformat* reformat) {
  FieldDefinition** range = nullptr;
  int32_t outside = 0;
  for (OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    for (const SelectionItem* s = e->selections; s != nullptr; s = s->nextSelection) {
      const auto* named = static_cast<const NamedCondition*>(s->condition);
      if (named == nullptr || named->condition == nullptr) continue;
      if (range == nullptr) range = vh_input_reformat_range(reformat, task);
      if (!condition_within_range(named->condition, range)) {
        vhck_report(kMsgNotAvailable, 32, &s->location);
        ++outside;
      }
    }
  }
  if (range != nullptr) vhfrmef(reinterpret_cast<void**>(&range));
  return outside;
}

// A field the input reformat does not keep is not in the records the run carries: a target's
// condition over one is reported at its selection, any other use once for the field, and the
// run ends.
void refuseFieldsNotKept(const TaskDefinition* task, const RecordProcessingControl* control) {
  if (control->inputReformats == nullptr) return;
  if (conditionsOutsideRange(task, control->inputReformats[0]) > 0 ||
      vh_input_reformat_check_side(control->inputReformats[0], control->side, task) > 0) {
    vhperr_raise(kMsgQuit, 1024, 0);
  }
}

void installOutputSelections(TaskDefinition* task, RecordProcessingControl* control,
                             RecordSideContext* side) {
  const bool byTaskGroups = groupsReformat(task);
  int32_t i = 0;
  for (OutputEntry* e = task->outputList.head; e != nullptr; e = e->next, ++i) {
    // A partitioned file target gets its output partitioner, its conditions over the side.
    OutputPartitioner* partitioner = nullptr;
    if (vhgtotyp(e) == 1 && vhopf_get_file(e)->partitionScheme != nullptr) {
      partitioner = OutputPartitioner::create(e, task, side);
    }
    // After groups that reformat, the writer takes each record's group number from it.
    const int32_t storedGroups = byTaskGroups ? 1 : 0;
    const int32_t partitionsTestSource =
        partitioner != nullptr && partitioner->testsSource() ? 1 : 0;
    // Records of inputs whose delimiters differ reach every target with their source numbers.
    const int32_t takesSources =
        partitionsTestSource != 0 || control->sourcesDelimitedApart != 0 ? 1 : 0;
    RecordSelection* s =
        vh_new_output_selection(side, e->selections, task->outputRecordCount,
                                control->processingInfo, storedGroups, takesSources);
    if (s == nullptr) continue;
    // A copy's or a merge's partitions are handed their records without the numbers beside
    // them: their writer finds each by the record's address (vh_output_selection_kept_source).
    s->sourcesForFields = control->sourcesDelimitedApart;
    if (partitionsTestSource != 0) partitioner->readSourcesThrough(s);
    if (storedGroups != 0 && vhgtotyp(e) != 1 && vhgtotyp(e) != 4) {
      vh_raise_not_built(
          "not built: record groups that reformat into targets the calling program supplies");
    }
    if (vhgtotyp(e) == 4) {
      // The fetch applies the target's selection to the records it hands out, and lays them out
      // by the groups that took them (each record's fields by its own input's delimiters).
      control->fetchSelection = s;
      control->fetchLevel = control->outputLevelInfo[i];
      continue;
    }
    control->outputLevelInfo[i]->recordSelection = s;
    // With a reformat per group the writer lays each record out by its group's entry.
    // (A report's reformat makes its detail lines, its groups' by the same numbers.)
    const OutputReformatPlan* plan = control->outputLevelInfo[i]->reportHolder != nullptr
                                         ? vhrptout_plan(control->outputLevelInfo[i])
                                         : reformatPlanOf(control->outputLevelInfo[i]);
    s->groupIndexes = plan != nullptr && plan->entryCount > 1 ? 1 : 0;
  }
  vh_install_output_selection_chain(control);
  i = 0;
  for (OutputEntry* e = task->outputList.head; e != nullptr; e = e->next, ++i) {
    if (vhgtotyp(e) == 4) continue;
    shareValuesWithReformat(control, i);
  }
}

// The size of a named regular file, 0 for anything else: the plan weighs sortwork by it.
double regularFileSize(const FileSourcePart* file) {
  if (file == nullptr || file->name == nullptr || file->nameLength <= 0) return 0;
  const std::string name(file->name, static_cast<size_t>(file->nameLength));
  struct stat status {};
  if (stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<double>(status.st_size);
}

}  // namespace

void vhrpini(TaskDefinition* task, int32_t* inputMode) {
  *inputMode = 2;
  // Address outputs need their own set-up, not built yet. A merge's sequence check is its own:
  // it checks every input as it merges, so it takes no check here.
  if (addressOutputs(task)) vh_raise_not_built("not built: address outputs");
  InvocationContext* ctx = vhctx();
  auto* control = static_cast<RecordProcessingControl*>(zeroed(sizeof(RecordProcessingControl)));
  control->settings = static_cast<RecordProcessingSettings*>(zeroed(sizeof(RecordProcessingSettings)));
  control->reservation = static_cast<MemoryReservation*>(zeroed(sizeof(MemoryReservation)));
  control->settings->entryOverhead = 8;
  control->reservation->entryOverhead = 8;
  control->recordsCarried = 1;

  vhrpini_make_source_descriptors(task->inputList.head, task->inputList.tail, 0, nullptr);
  int32_t count = 0;
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) ++count;
  control->inputCount = count;
  control->inputs = static_cast<RecLevelProcInfo**>(zeroed(8LL * (count > 0 ? count : 1)));
  control->inputLevelInfo = static_cast<RecLevelProcInfo**>(zeroed(8LL * (count > 0 ? count : 1)));
  control->blockProcedures = static_cast<void**>(zeroed(8LL * (count > 0 ? count : 1)));
  control->recordProcedures = static_cast<void**>(zeroed(8LL * (count > 0 ? count : 1)));

  // The inputs' generated layouts give the longest and shortest record, the largest alignment
  // and the largest prefix.
  control->inputLayouts = count > 0 ? vhgenirl(task) : nullptr;
  int32_t longest = 0;
  int32_t shortest = kLargestInt;
  int32_t alignment = 1;
  int32_t prefix = 0;
  for (int32_t n = 0; n < count; ++n) {
    const GeneratedInputLayout* layout = control->inputLayouts[n];
    if (layout->longest > longest) longest = layout->longest;
    if (layout->shortest < shortest) shortest = layout->shortest;
    if (layout->alignment > alignment) alignment = layout->alignment;
    if (layout->prefixLength > prefix) prefix = layout->prefixLength;
  }
  int32_t header = 0;
  bool anyVariable = false;
  bool anyStream = false;
  int32_t i = 0;
  double inputBytes = 0;
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next, ++i) {
    RecLevelProcInfo* info = inputLevelInfo(entry);
    control->inputs[i] = info;
    control->recordProcedures[i] = info->inputRecordProcedure;
    switch (info->code) {
      case kLevelInputFixed:
        break;
      case kLevelInputStream:
        anyStream = true;
        break;
      default: {
        const auto* f = static_cast<const VariableInputFormat*>(info->format);
        if (f->headerSize > header) header = f->headerSize;
        anyVariable = true;
        break;
      }
    }
    const FileSourcePart* part = vhinf_get_file(entry);
    const auto* definition =
        part != nullptr ? static_cast<const FileDefinition*>(part->engineFile) : nullptr;
    if (definition != nullptr) {
      inputBytes += definition->readableSize;
    } else if (part != nullptr) {
      inputBytes += regularFileSize(part);  // the input is not opened yet
    }
    // A source buffer's size is known before the run; a reader's is not.
    const CallerSourceSpecification* supplied =
        part == nullptr ? vhsrc_caller_spec(entry) : nullptr;
    if (supplied != nullptr && supplied->kind == 1) inputBytes += supplied->buffer.length;
  }
  if (shortest == kLargestInt) shortest = 0;
  if (anyStream) control->settings->entryOverhead += 4;
  // Enclosed fields may hold record terminators as data: the record cutters follow the inputs'
  // delimiters and enclosing characters. Inputs with a field separator get their descriptors too:
  // delimited fields are found in each record with their scanners.
  bool enclosed = false;
  bool separated = false;
  DelimitedScanInfo** scans = nullptr;
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    enclosed = enclosed || entry->enclosingCharacters != nullptr;
    separated = separated || entry->separatorMode == 1;
  }
  // Fields found by position among blanks need the blank-separated descriptor.
  bool delimitedFields = false;
  for (const FieldDefinition* f = task->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
    if (f->layout.positionPart != nullptr && f->layout.positionPart->subKind == 2)
      delimitedFields = true;
  }
  if (enclosed || separated || delimitedFields) {
    scans = vhdlmini(task->inputList.head, control->inputs, count);
    // Inputs whose delimiters differ: every record carries the number of its input past the
    // input selection, so that keys, conditions of targets and reformats find its fields by
    // that input's delimiters (a join's sides carry their own). An input that declares no
    // delimiters of its own (such as the file of a function's value set) is read with the first
    // input's, as before. Whole records written to a target with a separator of its own find
    // their input's delimiters by the same number.
    if ((delimitedFields || targetsSeparate(task)) && task->taskType != 4) {
      const InputEntry* first = task->inputList.head;
      const auto declares = [](const InputEntry* e) {
        return e->separatorMode == 1 || e->enclosingCharacters != nullptr;
      };
      const InputEntry* entry = first != nullptr ? first->next : nullptr;
      for (int32_t n = 1; n < count && entry != nullptr; ++n, entry = entry->next) {
        if (scans[n] != scans[0] && declares(first) && declares(entry)) {
          control->sourcesDelimitedApart = 1;
        }
      }
    }
  }
  // Sources whose headers (or XML layouts) place a name apart: a field of such a layout is read
  // at the place its record's source gives the name, by the number the record carries.
  if (vhsourcefields_placed_apart(task) != 0 && task->taskType != 4) {
    control->sourcesDelimitedApart = 1;
  }
  if (task->joinSideSources != 0) control->sourcesNumbered = 1;
  control->joinSide = task->joinSideTask;

  // An input reformat: the run carries the reshaped records, which have the reformat's length.
  if (task->reformat != nullptr) {
    refuseWithInputReformat(task);
    auto* inputSide = static_cast<RecordSideContext*>(zeroed(sizeof(RecordSideContext)));
    inputSide->minimumRecordLength = shortest;
    inputSide->maximumRecordLength = longest;
    inputSide->padByte = inputSide->keyFillByte =
        static_cast<uint8_t>(task->padByteGiven != 0 ? task->padByte : ' ');
    inputSide->identifiers = vhidalloc_new();
    control->inputReformats =
        vhirfmi(task, inputSide, 1, count, task->inputList.head, task->reformat, nullptr);
    // Several delimited fields kept stay delimited in the reshaped records.
    vh_input_reformat_delimiters(control->inputReformats, count, scans);
    shortest = control->inputReformats[0]->shortest;
    longest = control->inputReformats[0]->longest;
    header = 0;
    anyVariable = false;
    anyStream = false;
    // Records are reshaped as they are cut, by the serial readers only.
    control->settings->limitsActive = 1;
  }

  // Lengths: the expected record blends the rounded shortest and longest.
  const auto longestRounded = static_cast<int32_t>(vh_round_to_alignment(longest, alignment));
  const auto shortestRounded = static_cast<int32_t>(vh_round_to_alignment(shortest, alignment));
  RecordProcessingSettings* settings = control->settings;
  const int32_t expected = vhrpini_blend(shortestRounded, longestRounded);
  settings->bufferRecordLength = expected + header + prefix > 0 ? expected + header + prefix : 1;
  settings->estimatedRecords = inputBytes / settings->bufferRecordLength;
  settings->maximumRecordLength = longestRounded + header + prefix;
  settings->haveSizeEstimate = inputBytes > 0 ? 1 : 0;
  settings->sizeEstimate = static_cast<uint32_t>(inputBytes > 4294967295.0 ? 4294967295.0 : inputBytes);
  settings->parallelInputAllowed = task->taskType == 1 && control->inputReformats == nullptr ? 1 : 0;

  // The internal form: variable unless every input is fixed of one length.
  auto* descriptor =
      static_cast<RecordProcessingDescriptor*>(zeroed(sizeof(RecordProcessingDescriptor)));
  auto* keys = static_cast<KeyInformation*>(zeroed(sizeof(KeyInformation)));
  const bool variable = anyVariable || anyStream || shortest != longest;
  descriptor->variableInternal = variable ? 1 : 0;
  descriptor->alignment = alignment;
  descriptor->smallestRecordLength = kLargestInt;
  descriptor->smallestLengthCell = static_cast<int32_t*>(zeroed(sizeof(int32_t)));
  *descriptor->smallestLengthCell = kLargestInt;
  descriptor->keyInfo = keys;
  descriptor->noSummary = 1;
  keys->entryOffset = variable ? 2 : 0;
  auto* processing = static_cast<RecLevelProcInfo*>(zeroed(sizeof(RecLevelProcInfo)));
  processing->code = kLevelProcessing;
  processing->format = descriptor;
  processing->fieldSeparator = inputsSeparator(task);
  if (control->sourcesDelimitedApart != 0) describeEachInput(task, processing, count);
  control->processingInfo = processing;
  control->keyInfo = keys;
  control->moveRecords = variable ? vh_move_variable_records : vh_move_fixed_records;
  control->moveBlock = variable ? vh_move_variable_block : vh_move_fixed_block;
  ctx->recordProcessing = control;

  // The key set-up: the task's keys compared where they lie in the records as read (the
  // records travel whole, behind a 2-byte length when they are variable).
  const uint8_t fill = static_cast<uint8_t>(task->padKeyGiven != 0 ? task->padKeyByte : ' ');
  auto* side = static_cast<RecordSideContext*>(zeroed(sizeof(RecordSideContext)));
  side->minimumRecordLength = shortest;
  side->maximumRecordLength = longest;
  side->padByte = side->keyFillByte = fill;
  side->identifiers = vhidalloc_new();
  side->inputLayouts = control->inputLayouts;
  side->inputLayoutCount = count;
  // Keys, conditions and output items find the kept fields at their places in the reshaped
  // records.
  if (control->inputReformats != nullptr) {
    vh_input_reformat_bind_side(control->inputReformats[0], side, task);
  }
  setUpKeys(task, control, descriptor, side, variable, alignment);
  control->side = side;
  const auto keyLength = static_cast<int32_t>(descriptor->keyLength);

  // Lengths of the internal records: at least the key length each.
  const int32_t v = variable ? 2 : 0;
  const auto shortPart = static_cast<int32_t>(vh_round_to_alignment(shortest, alignment));
  const auto longPart = static_cast<int32_t>(vh_round_to_alignment(longest, alignment));
  settings->sortLength = static_cast<int32_t>(
      vh_round_to_alignment((longPart > keyLength ? longPart : keyLength) + v, alignment));
  settings->workLength = (shortPart > keyLength ? shortPart : keyLength) + v;
  settings->processingOverhead = v + shortPart;
  if (variable) {
    settings->workLength = vhrpini_blend(settings->workLength, settings->sortLength);
    settings->processingOverhead = v + vhrpini_blend(shortPart, longPart);
  }
  settings->keyAreaLength = v;
  settings->variableInternal = descriptor->variableInternal;
  descriptor->workLength = settings->workLength;
  if (!variable) descriptor->fixedRecordLength = longest;

  MemoryReservation* reservation = control->reservation;
  reservation->bufferRecordLength = settings->bufferRecordLength;
  reservation->maximumRecordLength = settings->maximumRecordLength;
  reservation->haveSizeEstimate = settings->haveSizeEstimate;
  reservation->sizeEstimate = settings->sizeEstimate;
  reservation->variableInternal = settings->variableInternal;
  reservation->workLength = settings->workLength;
  reservation->sortLength = settings->sortLength;

  control->inputSelection = inputSelection(task, side);
  control->inputLimits = inputLimits(task, count);
  if (control->inputSelection != nullptr && limitsInput(task)) {
    control->anyInputLimits = 1;
    settings->limitsActive = 1;
  }
  installSequenceCheck(task, control, descriptor, longest);
  vhsmini_install(task, descriptor, longest,
                  control->inputReformats != nullptr ? control->inputReformats[0] : nullptr);
  installOutputs(task, control, longest);
  installOutputSelections(task, control, side);
  refuseFieldsNotKept(task, control);
  // A tag sort stores keys and tags; the outputs still take the records as read.
  if (task->recordMode == 2) vh_tag_mode_setup(control);
}

namespace {

// The records the caller releases as keys and conditions see them: as given, variable up to the
// longest length or fixed of it; the key fill byte is the task's pad key character.
RecordSideContext* releasedSide(const TaskDefinition* task, int32_t variable, int32_t longest) {
  auto* side = static_cast<RecordSideContext*>(zeroed(sizeof(RecordSideContext)));
  side->maximumRecordLength = longest;
  side->minimumRecordLength = variable != 0 ? 0 : longest;
  side->padByte = side->keyFillByte =
      static_cast<uint8_t>(task->padKeyGiven != 0 ? task->padKeyByte : ' ');
  return side;
}

// The records the caller releases or its input routine gives are all the first source's (the
// routine is asked for source 1 only): delimited as that source declares, or not at all.
FieldSeparatorDescription* releasedSeparator(const TaskDefinition* task) {
  const InputEntry* first = task->inputList.head;
  return first != nullptr ? inputSeparator(first) : notDelimited();
}

// The caller's sources as input levels that carry their delimited-record descriptors, when a
// source declares a separator or enclosing characters or a field is found among blanks: the
// fields of released records are found by the first source's scanner, as the fields of a file's
// records by their input's. The levels read nothing; they only hold the descriptors.
DelimitedScanInfo** describeCallerSources(const TaskDefinition* task,
                                          RecordProcessingControl* control) {
  bool delimited = false;
  int32_t count = 0;
  for (const InputEntry* e = task->inputList.head; e != nullptr; e = e->next) {
    delimited = delimited || e->separatorMode == 1 || e->enclosingCharacters != nullptr;
    ++count;
  }
  for (const FieldDefinition* f = task->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
    if (f->layout.positionPart != nullptr && f->layout.positionPart->subKind == 2) delimited = true;
  }
  if (!delimited || count == 0) return nullptr;
  auto** levels = static_cast<RecLevelProcInfo**>(zeroed(8LL * count));
  for (int32_t i = 0; i < count; ++i) {
    auto* level = static_cast<RecLevelProcInfo*>(zeroed(sizeof(RecLevelProcInfo)));
    level->code = kLevelInputVariable;
    level->format = zeroed(sizeof(VariableInputFormat));
    levels[i] = level;
  }
  DelimitedScanInfo** scans = vhdlmini(task->inputList.head, levels, count);
  if (control != nullptr) {
    control->inputs = levels;
    control->inputCount = count;
  }
  return scans;
}

// The task's input reformat over the records the caller releases, made as vhrpini makes the
// one of records read from files: the records as released are at most the source's longest
// length, and the first source's delimiters (scans, none when it declares none) find their
// delimited fields. A reference the reformat cannot place ends the run.
InputReformat** releasedReformats(TaskDefinition* task, DelimitedScanInfo** scans) {
  int32_t shortest = 0;
  int32_t longest = 0;
  vhrpini_released_limits(task, &shortest, &longest);
  int32_t count = 0;
  for (const InputEntry* e = task->inputList.head; e != nullptr; e = e->next) ++count;
  auto* asReleased = static_cast<RecordSideContext*>(zeroed(sizeof(RecordSideContext)));
  asReleased->minimumRecordLength = shortest;
  asReleased->maximumRecordLength = longest;
  asReleased->padByte = asReleased->keyFillByte =
      static_cast<uint8_t>(task->padByteGiven != 0 ? task->padByte : ' ');
  asReleased->identifiers = vhidalloc_new();
  InputReformat** reformats =
      vhirfmi(task, asReleased, 1, count, task->inputList.head, task->reformat, nullptr);
  // Several delimited fields kept stay delimited, as in records read from files.
  vh_input_reformat_delimiters(reformats, count, scans);
  return reformats;
}

}  // namespace

KeyCompareHeader* vhrpini_released_key_items(TaskDefinition* task, int32_t variable,
                                             int32_t longest, const KeyControl** keyControl) {
  KeySetupSortControl keySort{};
  keySort.lengthPrefix = variable != 0 ? 1 : 0;
  keySort.alignment = 1;
  KeyCompareHeader* items = nullptr;
  RecordSideContext* side = releasedSide(task, variable, longest);
  // Under an input reformat the keys are compared where the reshaped records hold them.
  if (task->reformat != nullptr) {
    vh_input_reformat_bind_side(releasedReformats(task, describeCallerSources(task, nullptr))[0],
                                side, task);
  }
  // Groups with keys of their own: a key set per group, as for records read from files.
  const int32_t keySets = task->taskType == 1 ? vh_record_groups_numbered(task) : 0;
  const KeyControl* made = vhkyini(task, side, side, &keySort, keySets > 0 ? 1 : 0,
                                   keySets > 0 ? keySets : 1, 1, 0, 0, nullptr, 0, &items);
  if (keyControl != nullptr) *keyControl = made;
  return items;
}

RecordProcessingControl* vhrpini_released_records(TaskDefinition* task, int32_t variable,
                                                  int32_t longest) {
  auto* control = static_cast<RecordProcessingControl*>(zeroed(sizeof(RecordProcessingControl)));
  control->settings = static_cast<RecordProcessingSettings*>(zeroed(sizeof(RecordProcessingSettings)));
  control->reservation = static_cast<MemoryReservation*>(zeroed(sizeof(MemoryReservation)));
  auto* descriptor =
      static_cast<RecordProcessingDescriptor*>(zeroed(sizeof(RecordProcessingDescriptor)));
  descriptor->variableInternal = variable != 0 ? 1 : 0;
  descriptor->alignment = 1;
  if (variable == 0) descriptor->fixedRecordLength = longest;
  auto* processing = static_cast<RecLevelProcInfo*>(zeroed(sizeof(RecLevelProcInfo)));
  processing->code = kLevelProcessing;
  processing->format = descriptor;
  // The records are delimited as their source declares: a target with a separator of its own
  // re-separates them (separators inside enclosed fields stay data), and their delimited fields
  // are found by the source's scanner.
  processing->fieldSeparator = releasedSeparator(task);
  DelimitedScanInfo** scans = describeCallerSources(task, control);
  if (task->reformat != nullptr) {
    // The records are reshaped as they are released, numbered among the released records.
    control->inputReformats = releasedReformats(task, scans);
    vhrpini_released_limits(task, &control->releasedShortest, &control->releasedLongest);
    control->releasedRecord = static_cast<RecordInstance*>(zeroed(sizeof(RecordInstance)));
    control->releasedRecord->sourceName = "";
  }
  control->processingInfo = processing;
  control->settings->maximumRecordLength = longest;
  control->settings->variableInternal = descriptor->variableInternal;
  vhctx()->recordProcessing = control;
  RecordSideContext* side = releasedSide(task, variable, longest);
  // Keys, conditions and output items find the kept fields at their places in the reshaped
  // records.
  if (control->inputReformats != nullptr) {
    vh_input_reformat_bind_side(control->inputReformats[0], side, task);
  }
  // The task's keys over the released records, as they lie in them: the intake applies their
  // key end as the builders of records read from files do.
  setUpKeys(task, control, descriptor, side, variable != 0, 1);
  control->side = side;
  if (groupsReformat(task) || fetchReformats(task) || fetchSeparates(task)) {
    // The fetch lays each record out by its target's reformat, or by the group that took it:
    // the target's reformat plan; or re-separates it with the target's own separator.
    installOutputs(task, control, longest);
    installOutputSelections(task, control, side);
  }
  // The target the caller fetches the records from passes them through its own selection.
  for (OutputEntry* e = task->outputList.head; e != nullptr && control->fetchSelection == nullptr;
       e = e->next) {
    if (vhgtotyp(e) != 4) continue;
    RecordSelection* s =
        vh_new_output_selection(side, e->selections, task->outputRecordCount, processing);
    if (s == nullptr) continue;
    // Released records count as the first source's (the fetch tests them as source 0).
    control->fetchSelection = s;
  }
  // The released records pass the task's selection as records read from files do.
  if (limitsInput(task)) {
    control->inputSelection = inputSelection(task, side);
    control->anyInputLimits = 1;
    control->settings->limitsActive = 1;
  }
  refuseFieldsNotKept(task, control);
  return control;
}

int vhrpini_keep_released(const char* record, int32_t length, int32_t* group) {
  return vhrpini_keep_released_in(vhrpini_get_control(), record, length, group);
}

int vhrpini_keep_released_in(RecordProcessingControl* control, const char* record,
                             int32_t length, int32_t* group) {
  if (group != nullptr) *group = 0;
  if (control == nullptr || control->inputSelection == nullptr) return 1;
  RecordSource source{kSourceLengthArray, nullptr};
  const auto* data = reinterpret_cast<const unsigned char*>(record);
  int32_t result = 0;
  // Released records come without their source: they count as the first source's.
  vhslctr(&source, &data, 1, &length, control->inputSelection, &result, nullptr, nullptr, 0);
  if (result == -1) return 0;
  if (group != nullptr) *group = result;
  return 1;
}

RecordProcessingControl* vhrpini_caller_outputs(TaskDefinition* task, int32_t variable,
                                                int32_t longest) {
  // Record addresses are not carried for released records, as for records read from files.
  if (addressOutputs(task)) vh_raise_not_built("not built: address outputs");
  RecordProcessingControl* control = vhrpini_released_records(task, variable, longest);
  RecordSideContext* side = control->side;
  // The released records are summarised as records read from files are.
  vhsmini_install(task, static_cast<RecordProcessingDescriptor*>(control->processingInfo->format),
                  longest, vhrpini_released_reformat());
  installOutputs(task, control, longest);
  installOutputSelections(task, control, side);
  refuseFieldsNotKept(task, control);
  return control;
}

void vhrpini_released_limits(const TaskDefinition* task, int32_t* shortest, int32_t* longest) {
  const InputEntry* first = task->inputList.head;
  *longest = first != nullptr && first->maxRecordLength > 0 ? first->maxRecordLength : 65535;
  *shortest = first != nullptr && first->minRecordLength == *longest ? *longest : 0;
}

int32_t vhrpini_released_buffer_length(int32_t longest) {
  const RecordProcessingControl* control = vhrpini_get_control();
  if (control == nullptr || control->releasedRecord == nullptr) return longest;
  return std::max(longest, control->releasedLongest);
}

int vhrpini_released_reshaped(TaskDefinition* task, int32_t* shortest, int32_t* longest) {
  if (task == nullptr || task->reformat == nullptr) return 0;
  const InputReformat* reformat =
      releasedReformats(task, describeCallerSources(task, nullptr))[0];
  *shortest = reformat->shortest;
  *longest = reformat->longest;
  return 1;
}

const InputReformat* vhrpini_released_reformat() {
  const RecordProcessingControl* control = vhrpini_get_control();
  if (control == nullptr || control->releasedRecord == nullptr) return nullptr;
  return control->inputReformats[0];
}

int vhrpini_reshape_released(const char** record, int* length) {
  return vhrpini_reshape_released_in(vhrpini_get_control(), record, length);
}

int vhrpini_reshape_released_in(RecordProcessingControl* control, const char** record,
                                int* length) {
  if (control == nullptr || control->releasedRecord == nullptr) return 1;
  // The record as the caller's source gives it, before it is reshaped.
  if (*length < control->releasedShortest || *length > control->releasedLongest) {
    vhperr_raise(kMsgRecordLengthOutOfRange, 1024, 0);
  }
  const auto* data = reinterpret_cast<const unsigned char*>(*record);
  int32_t reshapedLength = *length;
  if (vh_reformat_input_records(control->inputReformats[0], control->releasedRecord, &data,
                                &reshapedLength, 1) == 0) {
    return 0;
  }
  *record = reinterpret_cast<const char*>(data);
  *length = reshapedLength;
  return 1;
}

void vhrpini_make_source_descriptors(InputEntry* first, InputEntry* last, int32_t flags,
                                     void** slots) {
  int position = 0;
  for (InputEntry* e = first; e != nullptr; e = e->next, ++position) {
    if (e->databaseLayout == nullptr) {
      e->databaseLayout = vhrecorddescriptorcreator_for_file(e, position, flags);
      if (slots != nullptr) slots[position] = e->databaseLayout;
    }
    if (e == last) break;
  }
}

RecordProcessingControl* vhrpini_get_control() { return vhctx()->recordProcessing; }

int32_t vhrpini_targets_test_source(const RecordProcessingControl* control) {
  if (control == nullptr || control->outputLevelInfo == nullptr) return 0;
  if (control->sourcesDelimitedApart != 0 || control->sourcesNumbered != 0) return 1;
  if (control->fetchSelection != nullptr && control->fetchSelection->testsSource != 0) return 1;
  for (int32_t i = 0; i < control->outputCount; ++i) {
    const RecLevelProcInfo* level = control->outputLevelInfo[i];
    if (level != nullptr && vh_output_selection_tests_source(level) != 0) return 1;
  }
  return 0;
}

void vhrpini_key_end(int32_t* discardBelow, int32_t* padTo, uint8_t* fill) {
  *discardBelow = 0;
  *padTo = 0;
  *fill = 0;
  const RecordProcessingControl* control = vhrpini_get_control();
  if (control == nullptr || control->processingInfo == nullptr || control->side == nullptr) return;
  const auto* descriptor =
      static_cast<const RecordProcessingDescriptor*>(control->processingInfo->format);
  const KeyInformation* keys = descriptor->keyInfo;
  const auto minimum = static_cast<int32_t>(descriptor->keyLength);
  // Records of the inputs are never shorter than their shortest possible record.
  if (keys == nullptr || minimum <= control->side->minimumRecordLength) return;
  *discardBelow = keys->shortestKeyRecord < minimum ? keys->shortestKeyRecord : minimum;
  *padTo = minimum;
  *fill = keys->fillByte;
}

void vhrpini_attach_input_limits(const RecordProcessingControl* control, int32_t input,
                                 FileInputEntry* entry) {
  entry->dropBlank = 0;
  entry->stopAfter = 0;
  entry->inputReformat = nullptr;
  if (input < 0 || input >= control->inputCount) return;
  if (control->inputReformats != nullptr) entry->inputReformat = control->inputReformats[input];
  if (control->inputLimits == nullptr) return;
  entry->dropBlank = control->inputLimits[input].dropBlank;
  entry->stopAfter = control->inputLimits[input].stopAfter;
}

RecordProcessingSettings* vhrpini_get_settings() {
  RecordProcessingControl* control = vhrpini_get_control();
  return control != nullptr ? control->settings : nullptr;
}

MemoryReservation* vhrpini_get_memory() {
  RecordProcessingControl* control = vhrpini_get_control();
  return control != nullptr ? control->reservation : nullptr;
}

void vhrpini_end_accounting(const InputCounters* first) {
  RecordProcessingControl* control = vhrpini_get_control();
  if (control == nullptr || first == nullptr) return;
  MemoryReservation* reservation = control->reservation;
  const RecordProcessingSettings* settings = control->settings;
  const auto* descriptor =
      static_cast<const RecordProcessingDescriptor*>(control->processingInfo->format);
  reservation->inputStoredBytes = first->bytesKeptWithOverhead;
  const double records = first->recordsRead - first->recordsDiscarded;
  if (records > 0) {
    if (settings->variableInternal != 0) {
      // The work length of the records seen: their average data behind the 2-byte length.
      const double bytes = first->bytesRead - first->bytesDiscarded;
      const auto seen = static_cast<int64_t>(bytes / records) + 2;
      const int64_t estimate = vh_round_to_alignment(seen, alignmentOf(descriptor));
      if (estimate > 0 && estimate <= kLargestInt) {
        reservation->workLength = static_cast<int32_t>(estimate);
      }
    }
    if (reservation->expectedOutputLength != reservation->outputLength &&
        settings->workLength > 0) {
      const auto scaled = static_cast<int64_t>(static_cast<double>(reservation->workLength) *
                                               reservation->expectedOutputLength /
                                               settings->workLength);
      reservation->expectedOutputLength = static_cast<int32_t>(scaled < 2 ? 2 : scaled);
    }
  }
  // A sequence check without OUTPUT that found a record out of order ends the run.
  const CheckSequenceBlock* check = descriptor->checkSequence;
  if (check != nullptr && check->state != 0 && check->mode == 2) {
    vhperr_raise(kMsgTerminatedRun, 1024, 0);
  }
  if (control->inputLevelInfo != nullptr && control->inputLevelInfo[0] != nullptr) {
    // Tag records: room for one record of the first input read back in whole I/O units.
    const int64_t unit = vh_block_size();
    const int64_t rounded =
        vh_round_to_alignment(settings->maximumRecordLength, alignmentOf(descriptor));
    reservation->spannedExtra += (rounded + unit - 1) / unit * unit + unit;
  }
}

RecordProcessingControl* vhrpini_install_procedures(int32_t mode) {
  RecordProcessingControl* control = vhrpini_get_control();
  if (mode != 2 || control == nullptr) return control;
  for (int32_t i = 0; i < control->inputCount; ++i) {
    if (control->recordProcedures[i] != nullptr) return control;
  }
  const auto* descriptor =
      static_cast<const RecordProcessingDescriptor*>(control->processingInfo->format);
  void* block = descriptor->variableInternal != 0
                    ? reinterpret_cast<void*>(vh_block_proc_variable_wrapper)
                    : reinterpret_cast<void*>(vh_block_proc_fixed_wrapper);
  for (int32_t i = 0; i < control->inputCount; ++i) {
    RecLevelProcInfo* info = control->inputs[i];
    info->inputRecordProcedure = reinterpret_cast<void*>(vhrtbfn(info));
    control->recordProcedures[i] = info->inputRecordProcedure;
    control->blockProcedures[i] = block;
  }
  control->settings->entryOverhead = 8;
  control->reservation->entryOverhead = 8;
  return control;
}

void vhrpini_set_output_item(void* item) {
  static_cast<RecordProcessingDescriptor*>(vhrpini_get_control()->processingInfo->format)
      ->outputItem = item;
}

void vhrpini_set_reformat_list(OutputReformatPlan* list) {
  RecordProcessingControl* control = vhrpini_get_control();
  if (control->outputCount > 0) vh_hang_reformat_plan(control->outputLevelInfo[0], list);
}

int vhrpini_simple_fixed() {
  const RecordProcessingControl* control = vhrpini_get_control();
  const auto* descriptor =
      static_cast<const RecordProcessingDescriptor*>(control->processingInfo->format);
  return control->inputCount > 0 &&
                 control->blockProcedures[0] == reinterpret_cast<void*>(vh_cut_fixed_block) &&
                 control->settings->haveSizeEstimate == 0 && descriptor->outputItem == nullptr
             ? 1
             : 0;
}

void vhrpini_output_pad(int32_t outputType, OutputEntry* entry, uint8_t* pad,
                        unsigned char** converted, int32_t* convertedLength) {
  *converted = nullptr;
  *convertedLength = 0;
  if (outputType == 4) return;
  const TargetFilePart* file = vhopf_get_file(entry);
  if (file == nullptr || file->encoding == 9 || file->encoding == kEncodingAscii) return;
  int length = 0;
  unsigned char* text = vhfileencodingspec_convert(pad, 1, kEncodingAscii, file->encoding, &length);
  if (text == nullptr || length <= 0) return;  // a pad the encoding cannot write stays as given
  *converted = text;
  *convertedLength = length;
  if (vh_encoding_is_ebcdic(file->encoding)) *pad = text[0];
}

uint32_t vhrpini_any_input_limits() { return vhrpini_get_control()->anyInputLimits; }

uint32_t vhrpini_outputs_marker() { return vhrpini_get_control()->outputsMarker; }

void vhrpini_set_summary_buffer(void* buffer) {
  MemoryReservation* reservation = vhrpini_get_memory();
  reservation->summaryBuffer = buffer;
  reservation->summaryBufferSize = reservation->summaryBufferBytes;
}

void vhrpini_place_sequence_cursor(unsigned char** cursor) {
  RecordProcessingControl* control = vhrpini_get_control();
  auto* descriptor = static_cast<RecordProcessingDescriptor*>(control->processingInfo->format);
  if (descriptor->checkSequence == nullptr) return;
  descriptor->checkSequence->cursor = *cursor;
  *cursor += control->settings->keyAreaLength;
}

int vhoktag(TaskDefinition* task) {
  if (vh_get_mpp_type() != 0) return 0;
  RecordProcessingControl* control = vhrpini_get_control();
  if (control == nullptr)
    vh_raise_not_built("not built: tag sorts without a record-processing set-up");
  if (vh_tag_sort_possible(task, control) == 0) return 0;
  // A tag sort reads its records back from the inputs while it writes: never over one of them.
  if (vhoutput_replaces_input_in_place(task) != 0) return 0;
  if (control->anyInputLimits != 0 ||
      (control->inputLevelInfo != nullptr && control->inputLevelInfo[0] != nullptr)) {
    return 0;
  }
  const auto* descriptor =
      static_cast<const RecordProcessingDescriptor*>(control->processingInfo->format);
  if (descriptor->checkSequence != nullptr || descriptor->extraWorkLength != 0) return 0;
  const RecLevelProcInfo* first = control->inputs[0];
  switch (first->code) {
    case kLevelInputFixed:
      if (static_cast<const FixedInputFormat*>(first->format)->indexedExtension != nullptr) return 0;
      break;
    case kLevelInputStream:
      if (static_cast<const StreamInputFormat*>(first->format)->delimited != nullptr) return 0;
      break;
    case kLevelInputVariable:
      if (static_cast<const VariableInputFormat*>(first->format)->relativeExtension != nullptr) {
        return 0;
      }
      break;
    default:
      vhinterr("VHOKTAG", 1);
  }
  for (int32_t i = control->inputCount - 1; i >= 0; --i) {
    const RecLevelProcInfo* input = control->inputs[i];
    if (input->code != kLevelInputVariable) continue;
    if (static_cast<const VariableInputFormat*>(input->format)->prefixLength != 0) return 0;
  }
  return 1;
}

int32_t vhrpini_blend(int32_t shortest, int32_t longest) {
  if (shortest == longest) return longest;
  const auto difference = static_cast<float>(longest - shortest);
  const auto blended =
      shortest + static_cast<int32_t>(difference * 983.0f / (difference + 983.0f));
  return blended < 1 ? 1 : blended;
}

int64_t vhrpini_summary_buffer_bytes(int32_t sortLength, int32_t phaseThreeOnly) {
  int64_t bytes = 2LL * sortLength;
  if (phaseThreeOnly != 0) return bytes;
  long slots = 6;
  if (const char* text = std::getenv("VARNHOLT_SUM_BUFFER_SLOTS")) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (*text != '\0' && *end == '\0' && errno == 0) slots = value < 1 ? 1 : value;
  }
  return bytes + slots * static_cast<int64_t>(sortLength);
}

int vh_move_fixed_records(RecordProcessingDescriptor* context, unsigned char** records,
                          int64_t bytesLeft, int32_t* count, unsigned char** cursor,
                          unsigned char** continuation, int64_t* stillToCopy,
                          int32_t dropDuplicates) {
  const int32_t offset = entryOffsetOf(context);
  const int64_t size = vh_round_to_alignment(
      static_cast<int64_t>(context->workLength) + context->keyAreaLength + context->extraWorkLength,
      alignmentOf(context));
  int32_t consumed = 0;
  const unsigned char* previous = nullptr;
  *continuation = nullptr;
  *stillToCopy = 0;
  for (; consumed < *count; ++consumed) {
    const unsigned char* record = records[consumed];
    if (dropDuplicates != 0 && duplicateOfPrevious(record, previous)) continue;
    previous = record;
    if (!copyRecord(record - offset, size, &bytesLeft, cursor, continuation, stillToCopy)) {
      ++consumed;
      break;
    }
  }
  *count = consumed;
  return 42;
}

int vh_move_variable_records(RecordProcessingDescriptor* context, unsigned char** records,
                             int64_t bytesLeft, int32_t* count, unsigned char** cursor,
                             unsigned char** continuation, int64_t* stillToCopy,
                             int32_t dropDuplicates) {
  if (context->keyInfo != nullptr && context->keyInfo->variablePartCount > 0)
    vh_raise_not_built("not built: moving records with variable key parts");
  const int32_t offset = entryOffsetOf(context);
  const int32_t alignment = alignmentOf(context);
  int32_t consumed = 0;
  const unsigned char* previous = nullptr;
  *continuation = nullptr;
  *stillToCopy = 0;
  for (; consumed < *count; ++consumed) {
    const unsigned char* record = records[consumed];
    if (dropDuplicates != 0 && duplicateOfPrevious(record, previous)) continue;
    previous = record;
    const unsigned char* start = record - offset;
    int64_t length = (start[0] << 8) | start[1];
    if (length < static_cast<int64_t>(context->keyLength)) length = context->keyLength;
    const int64_t size =
        alignment * ((context->extraWorkLength + context->keyAreaLength + length + 1 + alignment) /
                     alignment);
    if (!copyRecord(start, size, &bytesLeft, cursor, continuation, stillToCopy)) {
      ++consumed;
      break;
    }
  }
  *count = consumed;
  return 42;
}

int vh_move_fixed_block(RecordProcessingDescriptor* descriptor, int64_t available,
                        unsigned char** pointers, unsigned char** cursor, int32_t* count) {
  const int64_t stride = vh_round_to_alignment(static_cast<int64_t>(descriptor->keyAreaLength) +
                                                   descriptor->workLength +
                                                   descriptor->extraWorkLength,
                                               alignmentOf(descriptor));
  const int32_t offset = entryOffsetOf(descriptor);
  int64_t fit = *count <= 0 || stride <= 0 ? 0 : available / stride;
  if (fit > *count) fit = *count;
  for (int64_t i = 0; i < fit; ++i) pointers[i] = *cursor + i * stride + offset;
  *cursor += fit * stride;
  *count = static_cast<int32_t>(fit);
  return 42;
}

int vh_move_variable_block(RecordProcessingDescriptor* descriptor, int64_t available,
                           unsigned char** pointers, unsigned char** cursor, int32_t* count) {
  if (descriptor->keyInfo != nullptr && descriptor->keyInfo->variablePartCount > 0) {
    vh_raise_not_built("not built: moving records with variable key parts");
  }
  const int32_t offset = entryOffsetOf(descriptor);
  const int32_t alignment = alignmentOf(descriptor);
  const int32_t room = *count;
  int32_t made = 0;
  unsigned char* at = *cursor;
  while (made < room && available >= 2) {
    int64_t length = (at[0] << 8) | at[1];
    if (length < static_cast<int64_t>(descriptor->keyLength)) length = descriptor->keyLength;
    const int64_t size = vh_round_to_alignment(
        length + descriptor->keyAreaLength + 2 + descriptor->extraWorkLength, alignment);
    if (size > available) break;
    pointers[made++] = at + offset;
    at += size;
    available -= size;
  }
  *cursor = at;
  *count = made;
  return 42;
}
