// Delimited fields and code-base values; see vhdelimfld.h.
//
// A field is found by walking the record's separators from its start with the input's field
// scanner (its const search, so that workers may share it); nothing is allocated per record.
#include "engine/fields/vhdelimfld.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/Generic/Utilities/UnicodeComparisonContext.h"
#include "common/XML/XmlSourceRecordDescriptor.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/definitions/vhnewdesc.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/definitions/vhvarkey.h"
#include "engine/definitions/vhfldesc.h"
#include "engine/definitions/vhsrcfld.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/api/vhtaskcur.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/conversions/IcuUtilityCreatorOfVarnholt.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/conversions/VHUnicode.h"
#include "engine/conversions/vhcolseq.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/conversions/vhwideloc.h"
#include "engine/fields/DelimitedInputLayout.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/RecordInstance.h"
#include "engine/fields/vhrvecfl.h"
#include "engine/records/vhirf.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"

const DelimitedScanInfo* vh_input_delimited_info(int32_t input) {
  const RecordProcessingControl* control = vhrpini_get_control();
  if (control == nullptr || control->inputs == nullptr || control->inputCount <= 0) return nullptr;
  // Records an input reformat reshaped keep their delimited fields from a later place.
  if (control->inputReformats != nullptr) {
    const InputReformat* reformat =
        control->inputReformats[input < control->inputCount ? input : 0];
    if (reformat != nullptr && reformat->reshaped != nullptr) return reformat->reshaped;
  }
  const RecLevelProcInfo* info = control->inputs[input < control->inputCount ? input : 0];
  if (info == nullptr || info->format == nullptr) return nullptr;
  switch (info->code) {
    case kLevelInputFixed:
      return static_cast<const FixedInputFormat*>(info->format)->delimited;
    case kLevelInputStream:
      return static_cast<const StreamInputFormat*>(info->format)->delimited;
    case kLevelInputVariable:
      return static_cast<const VariableInputFormat*>(info->format)->delimited;
    default:
      return nullptr;
  }
}

namespace {

// The delimited-record descriptor of the input the record came from, or none.
const DelimitedScanInfo* delimitedInfoOf(const RecordInstance* record) {
  if (record->delimitedInfo != nullptr) return record->delimitedInfo;
  return vh_input_delimited_info(record->inputIndex);
}

// Blanks and tabs of a one-byte encoding.
inline const char* passBlanks(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  return p;
}

// Blanks and tabs of the scanner's encoding of two or four bytes a character.
const char* passWideBlanks(const DelimitedFieldScanner* scanner, const char* p, const char* end) {
  const int32_t w = scanner->width();
  const std::string& blank = scanner->blank();
  const std::string& tab = scanner->tab();
  if (static_cast<int32_t>(blank.size()) != w || static_cast<int32_t>(tab.size()) != w) return p;
  while (end - p >= w && (std::memcmp(p, blank.data(), static_cast<size_t>(w)) == 0 ||
                          std::memcmp(p, tab.data(), static_cast<size_t>(w)) == 0)) {
    p += w;
  }
  return p;
}

// The separator that ends the field starting at fieldStart (end when there is none): with
// enclosing characters the field's enclosure is analysed first (into *analysis), and a separator
// inside it is data.
const char* fieldEnd(const FieldSeparatorScanner& finder, const EnclosedFieldScanner* enclosing,
                     const char* fieldStart, const char* end, EnclosureAnalysis* analysis) {
  const char* from = fieldStart;
  if (enclosing != nullptr) {
    enclosing->analyseField(fieldStart, end, analysis);
    if (analysis->enclosed != 0) from = fieldStart + analysis->closingOffset;
  }
  return finder.findSeparator(from < end ? from : end, end);
}

}  // namespace

void vh_delimited_value_span(const DelimitedFieldScanner* scanner, const unsigned char* record,
                             DelimitedFieldSpan* span) {
  const int32_t mode = scanner->separatorScanner().mode();
  if (mode != 2 && mode != 3) return;
  const int32_t width = scanner->width() > 0 ? scanner->width() : 1;
  const char* from = reinterpret_cast<const char*>(record) + span->start;
  const char* end = from + span->length;
  // Characters of two or four bytes: whole blank and tab characters of the encoding.
  const char* past = width == 1 ? passBlanks(from, end) : passWideBlanks(scanner, from, end);
  const auto passed = static_cast<int32_t>(past - from);
  span->start += passed;
  span->length -= passed;
}

int vh_find_delimited_field(const DelimitedFieldScanner* scanner, const char* record,
                            int32_t length, const int32_t position[6], bool analyseEnclosure,
                            DelimitedFieldSpan* span) {
  const FieldSeparatorScanner& finder = scanner->separatorScanner();
  const EnclosedFieldScanner* enclosing = analyseEnclosure ? scanner->enclosedScanner() : nullptr;
  // A whole field of a one-byte separator's record, no enclosing characters looked at: the
  // separators alone place it.
  if (enclosing == nullptr && finder.mode() == 0 && position[1] == 0 && position[2] == 0 &&
      (position[3] < position[0] || (position[3] == position[0] && position[4] < 0))) {
    return vh_find_separated_field(record, length, position[0], finder.getSeparator()[0], span);
  }
  *span = DelimitedFieldSpan{};
  const char* end = record + length;
  // Blank-separated records: a field takes the run of blanks in front of it, so the next field
  // starts at the blank that ended this one (as GNU sort's fields without -b).
  const bool blankRuns = finder.mode() == 2 || finder.mode() == 3;
  const int32_t separatorLength = blankRuns ? 0 : static_cast<int32_t>(finder.separatorLength());
  const int32_t width = scanner->width() > 0 ? scanner->width() : 1;
  const int32_t startField = position[0];
  const int32_t endField = position[3] >= startField ? position[3] : startField;
  const char* fieldStart = record;
  const char* valueStart = nullptr;
  for (int32_t field = 0;; ++field) {
    EnclosureAnalysis analysis{};
    const char* separator = fieldEnd(finder, enclosing, fieldStart, end, &analysis);
    if (field == startField) {
      span->found = 1;
      span->enclosed = analysis.enclosed;
      const char* p = fieldStart;
      if (position[2] != 0) {  // NOBLANK: the offset counts from the first non-blank
        p = width == 1 ? passBlanks(p, separator) : passWideBlanks(scanner, p, separator);
      }
      p += position[1];
      valueStart = p < separator ? p : separator;
    }
    if (field == endField) {
      const char* valueEnd = separator;
      if (position[3] >= startField && position[4] >= 0) {
        const char* p = fieldStart;
        if (position[5] != 0) {
          p = width == 1 ? passBlanks(p, separator) : passWideBlanks(scanner, p, separator);
        }
        p += position[4] + 1;
        if (p < valueEnd) valueEnd = p;
      }
      span->start = static_cast<int32_t>(valueStart - record);
      span->length = valueEnd > valueStart ? static_cast<int32_t>(valueEnd - valueStart) : 0;
      return startField + 1;
    }
    if (separator >= end) break;
    fieldStart = separator + separatorLength;
  }
  // The record ends before the field (or before its end field).
  if (valueStart == nullptr) {
    span->start = length;
    span->length = 0;
    span->shortRecord = 1;
    return 0;
  }
  span->start = static_cast<int32_t>(valueStart - record);
  span->length = static_cast<int32_t>(end - valueStart);
  return startField + 1;
}

int32_t vh_enclosed_piece(const unsigned char* text, int32_t length, int closing,
                          const int32_t position[6], int32_t* pieceLength) {
  // One character of the text from at: a doubled closing character takes two bytes.
  const auto step = [&](int32_t at) {
    return text[at] == closing && at + 1 < length && text[at + 1] == closing ? 2 : 1;
  };
  const auto blank = [&](int32_t at) { return text[at] == ' ' || text[at] == '\t'; };
  int32_t start = 0;
  if (position[2] != 0) {
    while (start < length && blank(start)) ++start;
  }
  for (int32_t k = 0; k < position[1] && start < length; ++k) start += step(start);
  int32_t end = length;
  if (position[3] == position[0] && position[4] >= 0) {
    end = 0;
    if (position[5] != 0) {
      while (end < length && blank(end)) ++end;
    }
    for (int32_t k = 0; k <= position[4] && end < length; ++k) end += step(end);
  }
  *pieceLength = end > start ? end - start : 0;
  return start < length ? start : length;
}

int32_t vh_wide_enclosed_piece(const DelimitedFieldScanner* scanner, const unsigned char* text,
                               int32_t length, const uint8_t* closing,
                               const int32_t position[6], int32_t* pieceLength) {
  const int32_t w = scanner->width();
  const auto width = static_cast<size_t>(w);
  // One character of the text from at: a doubled closing character takes two.
  const auto step = [&](int32_t at) {
    return length - at >= 2 * w && std::memcmp(text + at, closing, width) == 0 &&
                   std::memcmp(text + at + w, closing, width) == 0
               ? 2 * w
               : w;
  };
  const auto blanksFrom = [&](int32_t at) {
    const char* from = reinterpret_cast<const char*>(text) + at;
    return at + static_cast<int32_t>(
                    passWideBlanks(scanner, from, reinterpret_cast<const char*>(text) + length) -
                    from);
  };
  // The offsets are the byte offsets of whole characters (vh_widen_delimited_position).
  int32_t start = position[2] != 0 ? blanksFrom(0) : 0;
  for (int32_t k = 0; k < position[1] / w && length - start >= w; ++k) start += step(start);
  int32_t end = length;
  if (position[3] == position[0] && position[4] >= 0) {
    end = position[5] != 0 ? blanksFrom(0) : 0;
    for (int32_t k = 0; k < (position[4] + 1) / w && length - end >= w; ++k) end += step(end);
  }
  *pieceLength = end > start ? end - start : 0;
  return start < length ? start : length;
}

int32_t vh_build_delimited_span(const DelimitedFieldScanner* scanner, const int32_t position[6],
                                bool analyseEnclosure, const unsigned char* record,
                                int32_t length, const char* joiner, int32_t joinerLength,
                                unsigned char* out) {
  const char* bytes = reinterpret_cast<const char*>(record);
  DelimitedFieldSpan span;
  vh_find_delimited_field(scanner, bytes, length, position, analyseEnclosure, &span);
  if (span.found == 0) return 0;
  const int32_t spanStart = span.start;
  const int32_t spanEnd = span.start + span.length;
  const FieldSeparatorScanner& finder = scanner->separatorScanner();
  const EnclosedFieldScanner* enclosing = analyseEnclosure ? scanner->enclosedScanner() : nullptr;
  const int32_t w = scanner->width() > 1 ? scanner->width() : 1;
  // Fields parted by runs of blanks start at the blank that ended the one before, as they are
  // found (vh_find_delimited_field): the run parts them and is no part of the text behind it.
  const bool blankRuns = finder.mode() == 2 || finder.mode() == 3;
  const auto separatorLength = blankRuns ? 0 : static_cast<int32_t>(finder.separatorLength());
  const int32_t startField = position[0];
  const int32_t endField = position[3] > startField ? position[3] : startField;
  const char* end = bytes + length;
  const char* fieldStart = bytes;
  int32_t n = 0;
  for (int32_t field = 0;; ++field) {
    EnclosureAnalysis analysis{};
    const char* separator = fieldEnd(finder, enclosing, fieldStart, end, &analysis);
    if (field >= startField) {
      const auto fieldOffset = static_cast<int32_t>(fieldStart - bytes);
      if (fieldOffset > spanEnd) break;
      int32_t a = fieldOffset > spanStart ? fieldOffset : spanStart;
      if (field > startField) {
        std::memcpy(out + n, joiner, static_cast<size_t>(joinerLength));
        n += joinerLength;
        if (blankRuns && analysis.enclosed == 0) {
          const char* past = w == 1 ? passBlanks(bytes + a, separator)
                                    : passWideBlanks(scanner, bytes + a, separator);
          a = static_cast<int32_t>(past - bytes);
        }
      }
      const auto fieldEnd = static_cast<int32_t>(separator - bytes);
      const int32_t b = fieldEnd < spanEnd ? fieldEnd : spanEnd;
      const int32_t opening = fieldOffset + analysis.openingOffset;
      if (analysis.enclosed != 0 && a <= opening) {
        // The text between the enclosing characters, each doubled closing character once
        // (characters of w bytes, counted from the opening one).
        const auto* closing = reinterpret_cast<const unsigned char*>(analysis.closing);
        const auto width = static_cast<size_t>(w);
        int32_t textEnd = fieldOffset + analysis.closingOffset;
        if (textEnd > b) textEnd = b;
        for (int32_t i = opening + w; i + w <= textEnd; i += w) {
          std::memcpy(out + n, record + i, width);
          n += w;
          if (i + 2 * w <= textEnd && std::memcmp(record + i, closing, width) == 0 &&
              std::memcmp(record + i + w, closing, width) == 0)
            i += w;
        }
      } else if (b > a) {
        std::memcpy(out + n, record + a, static_cast<size_t>(b - a));
        n += b - a;
      }
    }
    if (field >= endField || separator >= end) break;
    fieldStart = separator + separatorLength;
  }
  return n;
}

namespace {

constexpr uint32_t kTypeUnsignedDecimal = 1;
constexpr uint32_t kTypeEditedNumeric = 16;
constexpr uint32_t kTypeDatetime = 15;
constexpr uint32_t kTypeScientific = 22;

// The fields of a record that is not bound for each new record (a record made for one
// evaluation): located per request into the thread's own entries, which grow and are kept.
struct ThreadLayout {
  DelimitedInputLayout layout{};
  std::vector<LocatedField> fields;
};

DelimitedInputLayout* threadLayout(const DelimitedScanInfo* info, int32_t count) {
  thread_local ThreadLayout own;
  // Taken from the descriptor on every use: the thread outlives the invocation whose descriptor
  // it last read.
  own.layout.fields = nullptr;
  own.layout.capacity = 0;
  own.layout.fieldCount = 0;
  delimitedinputlayout_init(&own.layout, info);
  if (static_cast<int32_t>(own.fields.size()) < count) own.fields.resize(static_cast<size_t>(count));
  own.layout.fields = own.fields.data();
  own.layout.capacity = static_cast<int32_t>(own.fields.size());
  own.layout.fieldCount = count;
  return &own.layout;
}

// The layout whose entries hold the record's delimited fields up to field index last. A bound
// record reads the entries its binding located; the first request of a record (or one for a
// field beyond those located so far, or of another input) locates them now, and a bound record
// keeps its layout so that every later binding locates as many fields at once.
const DelimitedInputLayout* locatedLayout(RecordInstance* record, const DelimitedScanInfo* info,
                                          int32_t last) {
  DelimitedInputLayout* layout = record->delimitedLayout;
  if (layout != nullptr && record->locatedFields == layout->fields && layout->source == info &&
      last < layout->fieldCount) {
    return layout;
  }
  const auto* data = reinterpret_cast<const uint8_t*>(record->data);
  if (record->bound == 0) {
    DelimitedInputLayout* own = threadLayout(info, last + 1);
    delimitedinputlayout_locate(own, data, record->length);
    return own;
  }
  if (layout == nullptr) {
    layout = static_cast<DelimitedInputLayout*>(vhgtmef(sizeof(DelimitedInputLayout)));
    std::memset(static_cast<void*>(layout), 0, sizeof(DelimitedInputLayout));
    record->delimitedLayout = layout;
  }
  if (layout->source != info) delimitedinputlayout_init(layout, info);
  delimitedinputlayout_reserve(layout, last + 1);
  delimitedinputlayout_locate(layout, data, record->length);
  record->locatedFields = layout->fields;
  return layout;
}

DelimitedRangeBuffer* rangeBuffer(const ProcessingDescriptor* node) {
  auto* n = const_cast<ProcessingDescriptor*>(node);
  if (n->slot[kEditSlotRangeBuffer].pointer == nullptr) {
    auto* buffer = static_cast<DelimitedRangeBuffer*>(vhgtmef(sizeof(DelimitedRangeBuffer)));
    *buffer = DelimitedRangeBuffer{};
    n->slot[kEditSlotRangeBuffer].pointer = buffer;
  }
  return static_cast<DelimitedRangeBuffer*>(n->slot[kEditSlotRangeBuffer].pointer);
}

int locate(RecordInstance* record, ValueResultFormat* format, const unsigned char** value,
           int32_t* length, const ProcessingDescriptor* node, bool enclosed) {
  const DelimitedScanInfo* info = delimitedInfoOf(record);
  // Inputs whose delimiters the record-processing set-up gave no descriptor cannot be scanned.
  if (info == nullptr || info->scanner == nullptr)
    vh_raise_not_built("not built: delimited fields of this input");
  DelimitedRangeReference range{};
  range.firstField = static_cast<int32_t>(node->slot[0].word);
  range.startPosition = static_cast<int32_t>(node->slot[1].word);
  range.skipFirst = static_cast<int32_t>(node->slot[2].word);
  const auto endField = static_cast<int32_t>(node->slot[3].word);
  range.lastField = endField >= range.firstField ? endField : range.firstField;
  range.endPosition = static_cast<int32_t>(node->slot[4].word);
  range.skipLast = static_cast<int32_t>(node->slot[5].word);
  if (range.firstField < 0) reportInternalError(__FILE__, __LINE__);
  const DelimitedInputLayout* layout = locatedLayout(record, info, range.lastField);
  const auto* data = reinterpret_cast<const uint8_t*>(record->data);
  DelimitedRangeInfo got{};
  const uint8_t* bytes = nullptr;
  if (enclosed) {
    DelimitedRangeBuffer* buffer = rangeBuffer(node);
    delimitedrange_extract(&range, layout, data, record->length, buffer, &bytes, length, &got);
    if (buffer->separators.count > 0) format->separators = &buffer->separators;
  } else {
    delimitedrange_locate(&range, layout, data, record->length, &bytes, length, &got);
    if (range.lastField > range.firstField) {
      format->separators = delimitedrange_note_separators(
          &range, layout, static_cast<int32_t>(bytes - data), *length, rangeBuffer(node));
    }
  }
  *value = bytes;
  if (got.missing != 0) format->shortRecord = 1;
  if (got.enclosed != 0) {
    format->enclosed = 1;
    format->enclosingLength = layout->bytesPerCharacter;
  }
  return got.missing != 0 ? 0 : range.firstField + 1;
}

}  // namespace

int vh_locate_delimited_field(RecordInstance* record, ValueResultFormat* format,
                              const unsigned char** value, int32_t* length,
                              const ProcessingDescriptor* node) {
  return locate(record, format, value, length, node, false);
}

int vh_locate_enclosed_field(RecordInstance* record, ValueResultFormat* format,
                             const unsigned char** value, int32_t* length,
                             const ProcessingDescriptor* node) {
  return locate(record, format, value, length, node, true);
}

namespace {

// What the compare routine of a delimited key needs: the input's descriptor (its scanner and
// enclosing pairs), the field's six position words and the key fill byte. Read only, so that
// every worker may compare with it at once.
struct DelimitedKeyLocator {
  const DelimitedScanInfo* info;
  // Inputs whose delimiters differ: each input's descriptor, by source number (a number beyond
  // them reads the first's), the field located in the key area as a record is stored; none when
  // every input reads with info.
  const DelimitedScanInfo** perSource;
  int32_t sourceCount;
  // The most enclosing pairs one of its sources' descriptors reads (at least 1): pairMarks
  // counts the sources by it.
  int32_t pairsPerSource;
  // Two- or four-byte characters: each closing character the sources' pairs read, once (width
  // bytes each), and the mark a located value read without a source's pair carries, by source
  // (none: the first) times pairsPerSource + the pair's number: 1 + its closing character's
  // number among them (kMostWideMarks).
  const uint8_t* closings;
  const uint16_t* pairMarks;
  int32_t position[6];
  // A field of sources whose headers place it apart: its six position words in each source's
  // records, by source number (a source without the field looks beyond every record's fields);
  // none when every source finds it at position.
  const int32_t (*placeOfSource)[6];
  bool analyseEnclosure;
  uint8_t fill;
  // An edited numeric field: the part's copy of the invocation's digit table (the locale's
  // decimal and grouping characters); none for character data.
  NumericTextWorkArea* numbers;
  // A field in scientific notation, compared by value.
  bool scientific;
  // A datetime field: the reader of its mask (vh_datetime_key_parameter); none otherwise.
  void* dates;
  // Such a field of a file in an EBCDIC code page: read as the characters it spells (its
  // parameter is the digit table); none otherwise.
  ForeignNumberText* foreign;
  // A field null when blank (NULLIFEMPTY): its blank list (none: spaces and tabs).
  bool nullIfBlank;
  const NullBlankValue* blanks;
  // Characters of two or four bytes (width above 1): compared character by character in the
  // order of their bytes, the shorter value filled with fillCharacter (the encoding's blank for
  // a blank fill byte), as the value read through the field's reader compares.
  int32_t width;
  uint32_t fillCharacter;
  // Such text null when blank: the encoding's blank and tab in that order (a value of them only,
  // or none, is null).
  uint32_t blankCharacter;
  uint32_t tabCharacter;
  // Text collated by the LC_COLLATE locale or by a sequence's weights (a field without a length
  // of its own): the routine that compares two values as they stand, without their enclosing
  // characters, with its parameter; none for text compared as its bytes.
  KeyItemCompareRoutine collate;
  void* collateParameter;
  // Text weighed by a sequence's table (a field without a length of its own): weightWidth bytes
  // of weight a byte, compared as the weights of the values filled with the fill byte; none for
  // text compared otherwise.
  const uint8_t* weights;
  int32_t weightWidth;
  // Text collated by the locale compared by its weights filled with the fill byte to this
  // length, the bytes beyond it that weigh as the fill byte left out (the length of a join
  // partner key at a fixed place); 0: at its own length.
  int32_t filledLength;
  // Text of two- or four-byte characters collated by the locale: how its characters are read
  // as the locale's (vhwideloc.h), which the locale then collates or weighs.
  WideLocaleForm wideLocale;
  // A span of several fields that lies in no record as it compares (vh_delimited_key_built):
  // built from the fields it spans, parted by each record's own input's separator, or by
  // spanJoiner (spanJoinerLength bytes) where one is given (joinerLength: the longest of the
  // separators it is parted by, for the room).
  bool built;
  // A field whose bytes a summary rewrites with its totals (a key over the summed field): the
  // key area keeps each record's value as it was read in its variable section
  // (vh_keep_delimited_key), and records are compared and folded by that value.
  bool keptAsRead;
  int32_t joinerLength;
  const char* spanJoiner;
  int32_t spanJoinerLength;
};

// A located value's length word: its length in the low 16 bits (a record holds at most 65535
// bytes) and, for a value read without its enclosing characters, its closing character plus 1
// above them.
constexpr int32_t kLocatedLengthBits = 16;
constexpr int32_t kLocatedLengthMask = (1 << kLocatedLengthBits) - 1;
// A located value of two- or four-byte characters carries above them 1 + the number of the
// closing character of the enclosing pair it was read without among those its sources' pairs read
// (DelimitedKeyLocator::closings), 0 when it was read without any, so that the located routines
// know its closing character; at most kMostWideMarks. (Characters of one byte each close at most
// 256 pairs: any number of inputs and pairs is so marked.)
constexpr int32_t kMostWideMarks = (1 << (31 - kLocatedLengthBits)) - 1;

constexpr int32_t kCharsetUtf8 = 13;  // FieldEncodingDescriptor::code of UTF-8 text

// The first position word of a source whose records hold the field at a fixed place (a text of
// an XML source beside a header's field): its offset and length follow.
constexpr int32_t kFixedPlace = -2;
// The first position word of a source whose records hold the field through their offset table
// (a text of an XML source's records in their varying form): its entry and the last table
// value's entry follow (XmlSourceRecordDescriptor::tableTextSpan). Both lie below every field's
// number.
constexpr int32_t kTablePlace = -3;

// The field's bytes in one record; an enclosed value without its enclosing characters, and the
// closing character that is doubled inside it (or -1).
struct DelimitedKeyValue {
  const unsigned char* data;
  int32_t length;
  int closing;
};

// A value of two- or four-byte characters; an enclosed one without its enclosing characters,
// and its closing character (or none).
struct WideKeyValue {
  const unsigned char* data;
  int32_t length;
  const uint8_t* closing;
};

// A value a source's records hold at a place of their own (kFixedPlace, kTablePlace): at a fixed
// place, cut by the record's end; through the record's offset table, an absent text empty, as
// the blanks that stand for it compare. Kept out of line, off the path of the delimited fields.
[[gnu::noinline]] DelimitedKeyValue placedKeyValue(const unsigned char* record, int32_t length,
                                                   const int32_t* position) {
  if (position[0] == kFixedPlace) {
    const int32_t at = position[1] < length ? position[1] : length;
    return DelimitedKeyValue{record + at, position[2] < length - at ? position[2] : length - at,
                             -1};
  }
  uint32_t start = 0;
  uint32_t bytes = 0;
  XmlSourceRecordDescriptor::tableTextSpan(record, static_cast<uint32_t>(length), position[1],
                                           position[2], &start, &bytes);
  return DelimitedKeyValue{record + start, static_cast<int32_t>(bytes), -1};
}

// The descriptor a record of that source is read by.
const DelimitedScanInfo* infoOfSource(const DelimitedKeyLocator* locator, uint16_t source) {
  return locator->perSource == nullptr   ? locator->info
         : source < locator->sourceCount ? locator->perSource[source]
                                         : locator->perSource[0];
}

// A piece of one field read with enclosing characters (vh_delimited_piece): of an enclosed field,
// the piece of its text, its offsets counted in the text's characters, as the field's own value
// reads it; of any other field, the bytes its offsets take. Kept out of line, off the path of
// whole fields.
[[gnu::noinline]] DelimitedKeyValue enclosedPieceValue(const DelimitedScanInfo* info,
                                                       const int32_t* position,
                                                       const unsigned char* record,
                                                       int32_t from, int32_t length) {
  const int32_t whole[6] = {position[0], 0, 0, -1, -1, 0};
  const char* fields = reinterpret_cast<const char*>(record) + from;
  DelimitedFieldSpan span;
  vh_find_delimited_field(info->scanner, fields, length - from, whole, true, &span);
  DelimitedKeyValue value{record + from + span.start, span.length, -1};
  if (span.enclosed != 0 && value.length >= 2 && info->opens[value.data[0]] != 0) {
    value.closing = info->closing[value.data[0]];
    int32_t n = 0;
    const int32_t at =
        vh_enclosed_piece(value.data + 1, value.length - 2, value.closing, position, &n);
    value.data += 1 + at;
    value.length = n;
    return value;
  }
  vh_find_delimited_field(info->scanner, fields, length - from, position, true, &span);
  return DelimitedKeyValue{record + from + span.start, span.length, -1};
}

// The value of a built span (DelimitedKeyLocator::built) in the thread's own buffer of that
// number (two, for the two records a comparison reads), which grows only for a longer value.
[[gnu::noinline]] DelimitedKeyValue builtKeyValue(const DelimitedKeyLocator* locator,
                                                  const unsigned char* record, int32_t length,
                                                  uint16_t source, int32_t buffer) {
  thread_local std::vector<unsigned char> built[2];
  std::vector<unsigned char>& out = built[buffer];
  const auto room = static_cast<size_t>(vh_built_delimited_key_room(locator, length));
  if (out.size() < room) out.resize(room);
  const int32_t n = vh_build_delimited_key(locator, record, length, source, out.data());
  return DelimitedKeyValue{out.data(), n, -1};
}

DelimitedKeyValue delimitedKeyValue(const DelimitedKeyLocator* locator,
                                    const unsigned char* record, int32_t length,
                                    uint16_t source = 0, int32_t buffer = 0) {
  const DelimitedScanInfo* info = infoOfSource(locator, source);
  if (locator->built) return builtKeyValue(locator, record, length, source, buffer);
  // Fields are counted from the record's first field (later in reshaped records).
  const int32_t from = info->recordStart < length ? info->recordStart : length;
  DelimitedFieldSpan span;
  const int32_t* position = locator->position;
  if (locator->placeOfSource != nullptr) {
    position = source < locator->sourceCount ? locator->placeOfSource[source]
                                             : locator->placeOfSource[0];
    if (position[0] <= kFixedPlace) return placedKeyValue(record, length, position);
  }
  if (locator->analyseEnclosure && locator->width == 1 && vh_delimited_piece(position))
    return enclosedPieceValue(info, position, record, from, length);
  vh_find_delimited_field(info->scanner, reinterpret_cast<const char*>(record) + from,
                          length - from, position, locator->analyseEnclosure, &span);
  DelimitedKeyValue value{record + from + span.start, span.length, -1};
  if (span.enclosed != 0 && value.length >= 2 && info->opens[value.data[0]] != 0) {
    value.closing = info->closing[value.data[0]];
    ++value.data;
    value.length -= 2;
  }
  return value;
}

// A value of two- or four-byte characters: the field's bytes, without its enclosing characters
// when it starts with an opening one of its source's pairs (the byte tables of
// delimitedKeyValue hold none of them); *pairAt the number of that pair, -1 for none.
// A piece of one field of two- or four-byte characters read with enclosing characters
// (vh_delimited_piece): of an enclosed field the piece of its text, its offsets counted in whole
// characters of the text, as a one-byte field's piece (enclosedPieceValue); of any other field
// the bytes its offsets take. Kept out of line, off the path of whole fields.
[[gnu::noinline]] WideKeyValue wideEnclosedPieceValue(const DelimitedScanInfo* info, int32_t w,
                                                      const int32_t* position,
                                                      const unsigned char* record, int32_t length,
                                                      int32_t* pairAt) {
  const int32_t from = info->recordStart < length ? info->recordStart : length;
  const int32_t whole[6] = {position[0], 0, 0, -1, -1, 0};
  const char* fields = reinterpret_cast<const char*>(record) + from;
  DelimitedFieldSpan span;
  vh_find_delimited_field(info->scanner, fields, length - from, whole, true, &span);
  const unsigned char* text = record + from + span.start;
  if (span.enclosed != 0 && span.length >= 2 * w) {
    for (int32_t i = 0; i < info->pairCount; ++i) {
      const uint8_t* pair = info->pairs + static_cast<ptrdiff_t>(2 * w * i);
      if (std::memcmp(text, pair, static_cast<size_t>(w)) != 0) continue;
      int32_t n = 0;
      const int32_t at =
          vh_wide_enclosed_piece(info->scanner, text + w, span.length - 2 * w, pair + w, position, &n);
      if (pairAt != nullptr) *pairAt = i;
      return WideKeyValue{text + w + at, n, pair + w};
    }
  }
  vh_find_delimited_field(info->scanner, fields, length - from, position, true, &span);
  return WideKeyValue{record + from + span.start, span.length, nullptr};
}

WideKeyValue wideKeyValue(const DelimitedKeyLocator* locator, const unsigned char* record,
                          int32_t length, uint16_t source = 0, int32_t* pairAt = nullptr,
                          int32_t buffer = 0) {
  if (locator->built) {
    // Built from its fields' texts, without their enclosing characters: a character of its
    // first text that opens a pair is its own.
    if (pairAt != nullptr) *pairAt = -1;
    const DelimitedKeyValue found = builtKeyValue(locator, record, length, source, buffer);
    return WideKeyValue{found.data, found.length, nullptr};
  }
  if (locator->analyseEnclosure) {
    const int32_t* position = locator->position;
    if (locator->placeOfSource != nullptr)
      position = source < locator->sourceCount ? locator->placeOfSource[source]
                                               : locator->placeOfSource[0];
    if (position[0] > kFixedPlace && vh_delimited_piece(position)) {
      if (pairAt != nullptr) *pairAt = -1;
      return wideEnclosedPieceValue(infoOfSource(locator, source), locator->width, position,
                                    record, length, pairAt);
    }
  }
  const DelimitedKeyValue found = delimitedKeyValue(locator, record, length, source);
  WideKeyValue value{found.data, found.length, nullptr};
  if (pairAt != nullptr) *pairAt = -1;
  const DelimitedScanInfo* info = infoOfSource(locator, source);
  const int32_t w = locator->width;
  if (value.length < 2 * w) return value;
  for (int32_t i = 0; i < info->pairCount; ++i) {
    const uint8_t* pair = info->pairs + static_cast<ptrdiff_t>(2 * w * i);
    if (std::memcmp(value.data, pair, static_cast<size_t>(w)) != 0) continue;
    value.closing = pair + w;
    value.data += w;
    value.length -= 2 * w;
    if (pairAt != nullptr) *pairAt = i;
    break;
  }
  return value;
}

// The next byte of an enclosed value (a doubled closing character is one), -1 at its end.
int nextEnclosedByte(const DelimitedKeyValue& value, int32_t* at) {
  if (*at >= value.length) return -1;
  const int byte = value.data[*at];
  *at += byte == value.closing && *at + 1 < value.length && value.data[*at + 1] == byte ? 2 : 1;
  return byte;
}

}  // namespace

namespace {

bool locatedField(const ProcessingDescriptor* node) {
  return node != nullptr && (node->kind == kDescDelimited || node->kind == kDescEnclosed);
}

// A character value at a fixed place of the record, without a null test of its own or with an
// indicator byte just before it (a nillable text of an XML source, whose place holds blanks when
// it is nil: beside another source's field it compares as the empty value it is written as).
bool fixedText(const ProcessingDescriptor* node) {
  constexpr int32_t kIndicatorBefore = 8;
  const auto* nulls = static_cast<const NullIndicationSpec*>(node->nullIndication);
  return node->kind == kDescRecordField && node->dataType == 0 &&
         node->slot[kFieldSlotFixed].word != 0 && node->slot[kFieldSlotBitOffset].word == 0 &&
         (nulls == nullptr || nulls->kind == 0 || nulls->kind == kIndicatorBefore);
}

// A text of an XML source's offset table filled with one-byte blanks: its entries.
bool tableText(const ProcessingDescriptor* node, int32_t* entry, int32_t* lastEntry) {
  if (node->kind != kDescCodeBaseValue || node->dataType != 0) return false;
  const auto* value = static_cast<const ValueDescriptor*>(node->slot[kCodeValueSlotValue].pointer);
  return value != nullptr && XmlSourceRecordDescriptor::tableTextEntries(value, entry, lastEntry);
}

// A field read by its record's source (kind 29, SourceFields.h) whose value in every source is
// such a field, a character value at a fixed place or through the offset table of a source's
// records, or missing: the first source's located field, and the position words per source in
// *places (a missing field starts beyond any record's fields; a fixed place is kFixedPlace, its
// offset and length; a table text kTablePlace, its entries). None for any other value.
const ProcessingDescriptor* placedBySource(const ProcessingDescriptor* node,
                                           const int32_t (**places)[6]) {
  *places = nullptr;
  if (node == nullptr || node->kind != kDescBySource) return node;
  const RecordProcessingControl* control = vhrpini_get_control();
  const auto count = static_cast<int32_t>(node->slot[kSourceCountSlot].word);
  if (control == nullptr || control->sourcesDelimitedApart == 0 || count < 1 ||
      count != control->inputCount) {
    return nullptr;
  }
  ProcessingDescriptor* const* entries =
      static_cast<ProcessingDescriptor* const*>(node->slot[kSourceDescriptorsSlot].pointer);
  const ProcessingDescriptor* first = nullptr;
  for (int32_t n = 0; n < count; ++n) {
    const ProcessingDescriptor* entry = entries[n];
    int32_t table[2];
    if (entry != nullptr && (entry->kind == kDescConstant || fixedText(entry) ||
                             tableText(entry, &table[0], &table[1])))
      continue;
    if (!locatedField(entry)) return nullptr;
    if (first == nullptr) first = entry;
    else if (entry->kind != first->kind || entry->dataType != first->dataType) return nullptr;
  }
  if (first == nullptr) return nullptr;
  for (int32_t n = 0; n < count; ++n) {
    if ((entries[n]->kind == kDescRecordField || entries[n]->kind == kDescCodeBaseValue) &&
        first->dataType != 0)
      return nullptr;
  }
  auto* each = static_cast<int32_t(*)[6]>(
      vhgtmef(static_cast<int64_t>(sizeof(int32_t[6])) * count));
  constexpr int32_t kBeyondEveryField = 1 << 20;
  for (int32_t n = 0; n < count; ++n) {
    const ProcessingDescriptor* entry = entries[n];
    if (entry->kind == kDescRecordField) {
      const int32_t place[6] = {kFixedPlace,
                                static_cast<int32_t>(entry->slot[kFieldSlotOffset].word),
                                static_cast<int32_t>(entry->slot[kFieldSlotLength].word)};
      std::memcpy(each[n], place, sizeof place);
      continue;
    }
    int32_t place[6] = {kTablePlace};
    if (tableText(entry, &place[1], &place[2])) {
      std::memcpy(each[n], place, sizeof place);
      continue;
    }
    for (int i = 0; i < 6; ++i) {
      each[n][i] = entry->kind == kDescConstant ? (i == 0 ? kBeyondEveryField : i == 4 ? -1 : 0)
                                                : static_cast<int32_t>(entry->slot[i].word);
    }
  }
  *places = each;
  return first;
}

// A text field running to the end of its delimited field (no length of its own) collated by the
// LC_COLLATE locale, as it stands or through the task's changes of one byte a byte, or by the
// weight strings of a sequence: the routine that compares two of its values at their own lengths
// (as the variable section compares them) and its parameter. With atOwnLength a field of a given
// length within one field, or one running over several whole fields (the bytes they span), is
// compared so too. False for any other collation and for text not in a single-byte encoding the
// locale reads.
bool collatedToFieldEnd(const FieldProcessingInfo* info, const ProcessingDescriptor* node,
                        const ContextCollation* collation, bool atOwnLength,
                        KeyItemCompareRoutine* routine, void** parameter) {
  const int32_t charset = info->encoding != nullptr ? info->encoding->code : 16;
  const bool several = node->slot[3].word > node->slot[0].word;
  if (info->dataType != 0 || (charset != 16 && (charset < 1 || charset > 12)) ||
      (node->slot[4].word >= 0 && !atOwnLength) || (several && !atOwnLength) ||
      collation->table != nullptr || collation->callerRoutine != nullptr)
    return false;
  if (collation->localeFlag != 0 && collation->weights == nullptr) {
    *routine = &vh_locale_compare_lengths;
    return true;
  }
  if (collation->weights == nullptr) return false;
  if (collation->localeFlag != 0 && collation->weights->width != 1) return false;
  *routine = collation->localeFlag != 0 ? &vh_locale_compare_weighted : &vh_compare_weight_strings;
  *parameter = const_cast<CollationTable*>(collation->weights);
  return true;
}

// A text field within one delimited field in a single-byte encoding weighed by a sequence's
// table of one weight a byte, running to the field's end (no length of its own), or of a given
// length whose weights the key area does not hold (longer than kLongestWeighedCopy), or running
// over several whole fields (the bytes they span): the table and its width. False for any other
// field and collation.
// With anyLength (text of two- or four-byte characters, which the key area does not weigh) a
// field of a given length within one field is weighed so too.
bool weighedToFieldEnd(const FieldProcessingInfo* info, const ProcessingDescriptor* node,
                       const ContextCollation* collation, const uint8_t** weights,
                       int32_t* width, bool anyLength = false) {
  const int32_t charset = info->encoding != nullptr ? info->encoding->code : 16;
  const bool several = node->slot[3].word > node->slot[0].word;
  if (info->dataType != 0 || (charset != 16 && (charset < 1 || charset > 12)) ||
      (node->slot[4].word >= 0 && info->length <= kLongestWeighedCopy && !several &&
       !anyLength) ||
      collation->table == nullptr || collation->weights != nullptr ||
      collation->localeFlag != 0 || collation->callerRoutine != nullptr)
    return false;
  *weights = collation->table;
  *width = collation->width > 0 ? collation->width : 1;
  return true;
}

// How many bytes of blanks a value's rest is compared against at a time.
constexpr int32_t kUnicodeBlankRun = 256;

// A caller's routine (or none) reading values filled with the encoding's blank of width bytes
// to length bytes.
CallerPadding unicodeBlankPadding(int (*routine)(const void*, const void*), int32_t length,
                                  const uint8_t* blank, int32_t width) {
  CallerPadding padding{routine, length, blank[0], width, {}};
  std::memcpy(padding.character, blank, static_cast<size_t>(width));
  return padding;
}

}  // namespace

// UTF-16 or UTF-32 text in records of one-byte characters compared as its encoding compares its
// code points, a shorter value as though filled with the encoding's blanks to the longer's length
// (a value and the same value with blanks behind it are equal); or, collated by the Unicode
// collator (whose order of two values is not the order of their parts), as whole values filled
// with the blanks to the field's length, as the key area holds them.
struct UnicodeFilledForm {
  UnicodeCompareFunction routine;  // none: the encoding's byte order is its code points'
  void* context;                   // the routine's comparison context
  uint8_t blanks[kUnicodeBlankRun];  // the encoding's blank, repeated
  // The blank of its width; collated whole, the length the values are filled to (0: by code
  // points).
  CallerPadding whole;
};

namespace {

// The order of the first length bytes of two values by form.
int compareUnicodeRun(const UnicodeFilledForm* form, const unsigned char* a,
                      const unsigned char* b, int32_t length) {
  if (form->routine == nullptr) return std::memcmp(a, b, static_cast<size_t>(length));
  const auto n = static_cast<uint32_t>(length);
  auto* context = static_cast<UnicodeComparisonContext*>(form->context);
  return form->routine(a, b, &n, &n, &context);
}

// True when the bytes are the form's blanks, counted from their start.
bool allBlanks(const UnicodeFilledForm* form, const unsigned char* bytes, int32_t length) {
  for (int32_t left = length; left > 0;) {
    const int32_t run = left < kUnicodeBlankRun ? left : kUnicodeBlankRun;
    if (std::memcmp(bytes, form->blanks, static_cast<size_t>(run)) != 0) return false;
    bytes += run;
    left -= run;
  }
  return true;
}

// Two values collated whole, each filled to the form's length. Values whose filled bytes are
// the same are equal without the collator.
int compareUnicodeWhole(const UnicodeFilledForm* form, const unsigned char* a,
                        const unsigned char* b, int32_t lengthA, int32_t lengthB) {
  const int32_t shorter = lengthA < lengthB ? lengthA : lengthB;
  const bool firstLonger = lengthA > lengthB;
  if (shorter % form->whole.width == 0 &&
      std::memcmp(a, b, static_cast<size_t>(shorter)) == 0 &&
      allBlanks(form, (firstLonger ? a : b) + shorter,
                (firstLonger ? lengthA : lengthB) - shorter))
    return 0;
  // (A value longer than the field's length is collated over that length, as the key area
  // cuts it.) Values equal at the collator's first level are told apart without its walking
  // the whole fill (vh_collate_filled_pair).
  return vh_collate_filled_pair(form->whole, form->routine, form->context, a, lengthA, b,
                                lengthB);
}

int compareUnicodeFilled(const unsigned char* a, const unsigned char* b, const int32_t* lengthA,
                         const int32_t* lengthB, void** parameter) {
  const auto* form = static_cast<const UnicodeFilledForm*>(*parameter);
  if (form->whole.length > 0) return compareUnicodeWhole(form, a, b, *lengthA, *lengthB);
  const int32_t shorter = *lengthA < *lengthB ? *lengthA : *lengthB;
  int order = compareUnicodeRun(form, a, b, shorter);
  if (order != 0 || *lengthA == *lengthB) return order;
  // The longer value's rest against the blanks the shorter is filled with.
  const bool firstLonger = *lengthA > *lengthB;
  const unsigned char* rest = (firstLonger ? a : b) + shorter;
  for (int32_t left = (firstLonger ? *lengthA : *lengthB) - shorter; left > 0;) {
    const int32_t run = left < kUnicodeBlankRun ? left : kUnicodeBlankRun;
    order = compareUnicodeRun(form, rest, form->blanks, run);
    if (order != 0) return firstLonger ? order : -order;
    rest += run;
    left -= run;
  }
  return 0;
}

// The form by which UTF-16 or UTF-32 text of encoding is compared where it is found
// (compareUnicodeFilled): under Unicode collation as whole values filled to length bytes (the
// field's), else by code points.
UnicodeFilledForm* unicodeFilledForm(const FieldEncodingDescriptor* encoding, int32_t length) {
  uint8_t blank[4] = {};
  int32_t width = 0;
  space_in_encoding(0, encoding, blank, &width);
  if (width <= 0 || kUnicodeBlankRun % width != 0) return nullptr;
  void* routine = nullptr;
  void* context = nullptr;
  const bool byRoutine = vh_unicode_compare_routine(encoding, &routine, &context) != 0;
  auto* form = static_cast<UnicodeFilledForm*>(vhgtmef(sizeof(UnicodeFilledForm)));
  *form = UnicodeFilledForm{};
  form->routine = byRoutine ? reinterpret_cast<UnicodeCompareFunction>(routine) : nullptr;
  form->context = context;
  for (int32_t k = 0; k < kUnicodeBlankRun; ++k) form->blanks[k] = blank[k % width];
  const bool collated = isUnicodeCollationEnabled();
  if (collated && (form->routine == nullptr || length <= 0)) return nullptr;
  form->whole = unicodeBlankPadding(nullptr, collated ? length : 0, blank, width);
  return form;
}

}  // namespace

UnicodeFilledForm* vh_unicode_filled_form(const FieldEncodingDescriptor* encoding, int32_t length) {
  return unicodeFilledForm(encoding, length);
}

UnicodeFilledForm* vh_unicode_filled_form_copy(const UnicodeFilledForm* form) {
  auto* copy = static_cast<UnicodeFilledForm*>(vhgtmef(sizeof(UnicodeFilledForm)));
  *copy = *form;
  if (form->context != nullptr) {
    auto* context =
        static_cast<UnicodeComparisonContext*>(vhgtmef(sizeof(UnicodeComparisonContext)));
    icu_utility_copy_comparison_context(static_cast<ICUUtility*>(vhctx()->icuUtility),
                                        static_cast<UnicodeComparisonContext*>(form->context),
                                        context);
    copy->context = context;
  }
  return copy;
}

void vh_unicode_filled_form_free(UnicodeFilledForm* form) {
  if (form == nullptr) return;
  void* context = form->context;
  if (context != nullptr) vhfrmef(&context);
  void* own = form;
  vhfrmef(&own);
}

int vh_compare_unicode_filled(const unsigned char* a, const unsigned char* b,
                              const int32_t* lengthA, const int32_t* lengthB, void** parameter) {
  return compareUnicodeFilled(a, b, lengthA, lengthB, parameter);
}

namespace {

// True when every input of the task is read in the encoding of scan's (its width and blank),
// or reads with it.
bool sameWideEncoding(const DelimitedScanInfo* scan) {
  const RecordProcessingControl* control = vhrpini_get_control();
  if (control == nullptr || control->sourcesDelimitedApart == 0) return true;
  for (int32_t n = 0; n < control->inputCount; ++n) {
    const DelimitedScanInfo* own = vh_input_delimited_info(n);
    if (own != nullptr && own->scanner != nullptr &&
        (own->width != scan->width || std::memcmp(own->blank, scan->blank, 4) != 0))
      return false;
  }
  return true;
}

// The most enclosing pairs the descriptor of one of the inputs (or first) reads, at least 1.
int32_t mostPairsOfASource(const RecordProcessingControl* sources, const DelimitedScanInfo* first) {
  int32_t most = first != nullptr && first->pairCount > 1 ? first->pairCount : 1;
  for (int32_t n = 0; sources != nullptr && n < sources->inputCount; ++n) {
    const DelimitedScanInfo* own = vh_input_delimited_info(n);
    if (own != nullptr && own->pairCount > most) most = own->pairCount;
  }
  return most;
}

// The closing characters a located value of two- or four-byte characters is marked by
// (DelimitedKeyLocator::closings, pairMarks), each source's pairs numbered; a source whose pairs
// are the previous one's takes its marks (a join side's inputs share their enclosing characters).
void markWideClosings(DelimitedKeyLocator* locator) {
  const int32_t w = locator->width;
  const int32_t sources = locator->perSource != nullptr ? locator->sourceCount : 1;
  const int32_t per = locator->pairsPerSource;
  auto* marks = static_cast<uint16_t*>(
      vhgtmef(static_cast<int64_t>(sizeof(uint16_t)) * sources * per));
  std::memset(marks, 0, sizeof(uint16_t) * static_cast<size_t>(sources) * per);
  std::vector<uint8_t> closings;
  const DelimitedScanInfo* previous = nullptr;
  for (int32_t n = 0; n < sources; ++n) {
    const DelimitedScanInfo* own = infoOfSource(locator, static_cast<uint16_t>(n));
    uint16_t* its = marks + static_cast<int64_t>(n) * per;
    if (previous != nullptr && previous->pairCount == own->pairCount &&
        (own->pairCount == 0 || own->pairs == previous->pairs ||
         std::memcmp(own->pairs, previous->pairs,
                     static_cast<size_t>(2 * w) * own->pairCount) == 0)) {
      std::memcpy(its, its - per, sizeof(uint16_t) * static_cast<size_t>(per));
      continue;
    }
    for (int32_t pair = 0; pair < own->pairCount; ++pair) {
      const uint8_t* closing = own->pairs + static_cast<ptrdiff_t>(w * (2 * pair + 1));
      size_t at = 0;
      while (at < closings.size() &&
             std::memcmp(closings.data() + at, closing, static_cast<size_t>(w)) != 0)
        at += static_cast<size_t>(w);
      if (at == closings.size()) closings.insert(closings.end(), closing, closing + w);
      const auto mark = static_cast<int32_t>(at) / w + 1;
      // Each pair's closing character is one character of the encoding, of one byte's code.
      if (mark > kMostWideMarks) vhinterr("vh_setup_delimited_key_part", 4);
      its[pair] = static_cast<uint16_t>(mark);
    }
    previous = own;
  }
  auto* kept = static_cast<uint8_t*>(vhgtmef(static_cast<int64_t>(closings.size()) + 1));
  if (!closings.empty()) std::memcpy(kept, closings.data(), closings.size());
  locator->closings = kept;
  locator->pairMarks = marks;
}

}  // namespace

bool vh_delimited_span_built(const DelimitedScanInfo* first,
                             const DelimitedScanInfo* const* inputs, int32_t count,
                             bool enclosedField, int32_t* longestSeparator, const char* joiner,
                             int32_t joinerLength) {
  if (first == nullptr || first->scanner == nullptr) return false;
  const auto separatorLength = [](const DelimitedScanInfo* s) {
    return static_cast<int32_t>(s->scanner->separatorScanner().getSeparator().size());
  };
  // The separator the spans are parted by: the joiner given, else first's (each record's own).
  const std::string& firstSeparator = first->scanner->separatorScanner().getSeparator();
  const std::string parting = joiner != nullptr
                                  ? std::string(joiner, static_cast<size_t>(joinerLength))
                                  : firstSeparator;
  int32_t longest = separatorLength(first);
  bool enclosing = enclosedField || first->scanner->enclosedScanner() != nullptr;
  bool apart = firstSeparator != parting;
  // Fields of one-byte characters parted by a separator of their own lie in the record as a
  // span of them compares; fields of two- or four-byte characters (whose blanks and enclosing
  // characters the record holds in its encoding) or parted by runs of blanks are built so only
  // where they must be.
  const auto separatedAlone = [](const DelimitedScanInfo* s) {
    const int32_t mode = s->scanner->separatorScanner().mode();
    return s->width <= 1 && (mode == 0 || mode == 1);
  };
  bool separated = separatedAlone(first);
  for (int32_t n = 0; n < count; ++n) {
    const DelimitedScanInfo* own = inputs[n];
    if (own == nullptr || own->scanner == nullptr) continue;
    separated = separated && separatedAlone(own);
    enclosing = enclosing || own->scanner->enclosedScanner() != nullptr;
    apart = apart || own->scanner->separatorScanner().getSeparator() != parting;
    longest = std::max(longest, separatorLength(own));
  }
  // A span of fields without enclosing characters compares as the record holds it, its own
  // input's separators among them: built (as a key collated into the key area takes it) where
  // the inputs' separators differ, else found where it lies; of two- or four-byte characters or
  // of fields parted by runs of blanks found where it lies, unless a joiner other than their
  // separators parts them. Any other span is built from its fields' texts, without their
  // enclosing characters, parted by one separator (vh_build_delimited_span, of any width).
  if (!enclosing && (!apart || (!separated && joiner == nullptr))) return false;
  if (longestSeparator != nullptr) *longestSeparator = joiner != nullptr ? joinerLength : longest;
  return true;
}

namespace {

// Whether a field's values lie in no record as they compare and are built from the fields they
// span (DelimitedKeyLocator::built): a span of several fields (vh_delimited_span_built). Fields
// a header places apart are found otherwise. *joinerLength: the longest of the inputs'
// separators, for the room a built value takes.
bool spanBuilt(const DelimitedScanInfo* scan, const ProcessingDescriptor* node,
               const int32_t (*places)[6], int32_t* joinerLength, const char* spanJoiner,
               int32_t spanJoinerLength) {
  if (scan == nullptr || places != nullptr || node->slot[3].word <= node->slot[0].word)
    return false;
  const RecordProcessingControl* control = vhrpini_get_control();
  std::vector<const DelimitedScanInfo*> inputs;
  for (int32_t n = 0; control != nullptr && control->sourcesDelimitedApart != 0 &&
                      n < control->inputCount;
       ++n) {
    inputs.push_back(vh_input_delimited_info(n));
  }
  return vh_delimited_span_built(scan, inputs.data(), static_cast<int32_t>(inputs.size()),
                                 node->kind == kDescEnclosed, joinerLength, spanJoiner,
                                 spanJoinerLength);
}

// Whether a field its sources' headers place apart (places), delimited in each source, of the
// records' own text of two- or four-byte characters (scan) is collated by the locale, or weighed
// by a sequence's table a byte at a time as a join key weighed as its partner at a fixed place
// is (wideWeighed): such a field keeps its records' encoding (vhkydsc), which would compare it by
// its characters' codes, not as the same field of one source and the join's pairing collate it.
bool placedApartAsRecordsText(const FieldProcessingInfo* info, const int32_t (*places)[6],
                              const ContextCollation* collation, const DelimitedScanInfo* scan,
                              bool wideWeighed) {
  // (So is such a field of records of an EBCDIC code page collated by the locale: read then as
  // the characters its bytes stand for.)
  const bool codePage =
      scan != nullptr && scan->width <= 1 && collation != nullptr && collation->localeFlag != 0 &&
      isEbcdicCodePage(vh_field_text_encoding(vhtask_current(), kEncodingDefaultAscii));
  if (places == nullptr || collation == nullptr ||
      (collation->localeFlag == 0 && !wideWeighed) ||
      collation->callerRoutine != nullptr || scan == nullptr || (scan->width <= 1 && !codePage) ||
      info->dataType != 0 || info->encoding == nullptr ||
      !vh_holds_records_text(vhtask_current(), info->encoding))
    return false;
  const RecordProcessingControl* control = vhrpini_get_control();
  for (int32_t n = 0; control != nullptr && n < control->inputCount; ++n) {
    if (places[n][0] <= kFixedPlace) return false;
  }
  return control != nullptr;
}

}  // namespace

bool vh_setup_delimited_key_part(const FieldProcessingInfo* info,
                                 const ProcessingContext* compared, KeyNode* part,
                                 int16_t* compareCode, void* dateReader, bool atOwnLength,
                                 int32_t filledLength, const char* spanJoiner,
                                 int32_t spanJoinerLength, bool aggregationDimension,
                                 bool wideWeighed) {
  const int32_t (*places)[6] = nullptr;
  const ProcessingDescriptor* node = placedBySource(info->valueDescriptor, &places);
  if (!locatedField(node)) return false;
  // Character data and unsigned display decimals (compared as their bytes, as such a field at a
  // fixed place is), and edited numerics and numbers in scientific notation compared by value.
  const bool date = info->dataType == kTypeDatetime && dateReader != nullptr;
  const bool scientific = info->dataType == kTypeScientific;
  const bool digits = info->dataType == kTypeUnsignedDecimal && info->collation == nullptr;
  if (info->dataType != 0 && info->dataType != kTypeEditedNumeric && !date && !scientific &&
      !digits)
    return false;
  // A field null when blank is tested as it is compared; other null tests keep their state
  // elsewhere.
  const auto* nulls = static_cast<const NullIndicationSpec*>(node->nullIndication);
  if (nulls != nullptr && nulls->kind != 0 && nulls->kind != kNullIfBlank) return false;
  const auto* collation = static_cast<const ContextCollation*>(info->collation);
  KeyItemCompareRoutine collate = nullptr;
  void* collateParameter = nullptr;
  RecordInstance first{};
  const DelimitedScanInfo* scan = delimitedInfoOf(&first);
  if (placedApartAsRecordsText(info, places, collation, scan, wideWeighed)) {
    // Collated by the locale, or weighed by the table, as the records' own text, as the same
    // field of one source is.
    auto* records = static_cast<FieldProcessingInfo*>(vhgtmef(sizeof(FieldProcessingInfo)));
    *records = *info;
    records->encoding = nullptr;
    info = records;
  }
  if (info->encoding != nullptr && info->encoding->code >= 13 && info->encoding->code <= 15) {
    // Unicode data compares through its own collation; UTF-8 text without one compares as its
    // bytes (their order is the characters'), as any text does here. UTF-16 or UTF-32 text in
    // records of one-byte characters is compared where it is found by its encoding's order,
    // filled with its blanks (neither a sequence nor the locale applies to it): by code points,
    // or by the Unicode collator as whole values filled to the field's length, as the key area
    // would hold them (a join key's partner's length does not change them), null when blank by
    // its encoding's blanks. One compared by a caller's routine is copied into the key area.
    void* routine = nullptr;
    void* parameter = nullptr;
    if (info->encoding->code != kCharsetUtf8) {
      if (info->dataType != 0 || scan == nullptr || scan->width > 1 ||
          (collation != nullptr && collation->callerRoutine != nullptr))
        return false;
      UnicodeFilledForm* form =
          unicodeFilledForm(info->encoding, static_cast<int32_t>(info->length));
      if (form == nullptr) return false;
      collate = &compareUnicodeFilled;
      collateParameter = form;
      collation = nullptr;
      filledLength = 0;
    } else if (info->dataType != 0 ||
               vh_unicode_compare_routine(info->encoding, &routine, &parameter) != 0) {
      return false;
    }
  }
  const uint8_t* weights = nullptr;
  int32_t weightWidth = 0;
  // A span of several fields has no length of its own (an end within its last field bounds
  // only that field's part of it): collated, it compares at its values' own lengths, as a field
  // running to its end does and as a join pairs it, never filled to the longest record.
  const bool wholeSpan = node->slot[3].word > node->slot[0].word && filledLength == 0;
  // A field of a given length weighed through a sequence's transform filled to a length (a join
  // key shorter than its partner) is weighed as its value within that length, filled.
  const bool filledWithin = filledLength > 0 && collation != nullptr &&
                            collation->weights != nullptr && collation->localeFlag == 0;
  // A field of two- or four-byte characters of a given length collated by the locale (as it
  // stands or through the task's changes to its order), whose weights the key area does not hold:
  // weighed where it lies, its value within that length filled with the fill character to it, as
  // the key area weighs a shorter one. (A span of several fields is collated at its own
  // length: wholeSpan.)
  const bool wideBeyondArea =
      collation != nullptr && collation->localeFlag != 0 && filledLength == 0 && !atOwnLength &&
      !wholeSpan && scan != nullptr && scan->width > 1 && node->slot[4].word >= 0 &&
      info->length * static_cast<uint64_t>(scan->width) > kLongestFoundLocaleText;
  if (wideBeyondArea) filledLength = static_cast<int32_t>(info->length) * scan->width;
  // Such a field weighed through the task's changes filled to a longer partner's length (a join
  // key, its length counted in bytes) is weighed where it lies so too.
  const bool wideFilled = collation != nullptr && collation->localeFlag != 0 &&
                          filledLength > 0 && !wideBeyondArea && scan != nullptr &&
                          scan->width > 1 && node->slot[4].word >= 0;
  // A join key compared by a caller's routine, paired with a key of a length: each value is
  // handed to the routine filled with the key fill byte (the records' blank for a blank one) to
  // that length, as the join pairs it
  // (the routine is told no lengths and reads as many bytes from where each value starts).
  // A multi-level aggregation's dimension compared so is handed to the routine filled with the
  // records' blank to their longest length, as its hierarchies hand it (a value the records
  // hold never reads past the filled one).
  const bool aggregated = aggregationDimension && collation != nullptr &&
                          collation->callerRoutine != nullptr && filledLength == 0 &&
                          info->dataType == 0 && scan != nullptr;
  if (aggregated) {
    auto* padding = static_cast<CallerPadding*>(vhgtmef(sizeof(CallerPadding)));
    const int32_t width = scan->width > 1 ? scan->width : 1;
    const int32_t longest =
        compared->maximumRecordLength > 0 ? compared->maximumRecordLength : 65535;
    *padding = CallerPadding{
        reinterpret_cast<int (*)(const void*, const void*)>(collation->callerRoutine),
        (longest + width - 1) / width * width, scan->blank[0], width > 1 ? width : 0, {}};
    if (width > 1) std::memcpy(padding->character, scan->blank, static_cast<size_t>(width));
    collate = &vh_compare_caller_sequence_padded;
    collateParameter = padding;
  } else if (collation != nullptr && collation->callerRoutine != nullptr && filledLength > 0 &&
             info->dataType == 0) {
    auto* padding = static_cast<CallerPadding*>(vhgtmef(sizeof(CallerPadding)));
    *padding = CallerPadding{
        reinterpret_cast<int (*)(const void*, const void*)>(collation->callerRoutine),
        filledLength, compared->keyFillByte, 0, {}};
    if (scan != nullptr && scan->width > 1 && compared->keyFillByte == ' ') {
      // In records of two- or four-byte characters a blank fill is their blank, as the join
      // pairs it.
      padding->width = scan->width;
      std::memcpy(padding->character, scan->blank, static_cast<size_t>(scan->width));
    }
    collate = &vh_compare_caller_sequence_padded;
    collateParameter = padding;
  } else if (collation != nullptr &&
             (collation->table != nullptr || collation->weights != nullptr ||
              collation->localeFlag != 0 || collation->callerRoutine != nullptr) &&
             !collatedToFieldEnd(info, node, collation,
                                 atOwnLength || filledWithin || wideBeyondArea || wideFilled ||
                                     wholeSpan,
                                 &collate,
                                 &collateParameter) &&
      !weighedToFieldEnd(info, node, collation, &weights, &weightWidth, wideWeighed))
    return false;
  // Inputs of one task share their delimiters (the first input's descriptor serves all).
  if (scan == nullptr || scan->scanner == nullptr) return false;
  const bool severalFields = node->slot[3].word > node->slot[0].word;
  const bool enclosing =
      node->kind == kDescEnclosed || scan->scanner->enclosedScanner() != nullptr;
  // Weighed a byte at a time in two- or four-byte characters: within one field, its value
  // without its enclosing characters (a doubled closing character once; a piece of it counted in
  // the text's characters), over several fields read without them as their bytes stand, their
  // separators among them, or over several read with them as the span built of their texts (a
  // span of inputs delimited apart is refused below).
  if (wideWeighed && (weights == nullptr || scan->width <= 1)) return false;
  // A span of several fields read with enclosing characters or of inputs whose separators
  // differ is built as it compares, collated or weighed as any value.
  int32_t joinerLength = 0;
  const bool built = spanBuilt(scan, node, places, &joinerLength, spanJoiner, spanJoinerLength);
  // A weighed field of a given length is found as its bytes stand: the first bytes of an
  // enclosed value would be read with its opening character.
  // (In two- or four-byte characters such a piece is read within the text: wideKeyValue.)
  if (weights != nullptr && !built && (node->slot[4].word >= 0 || severalFields) && enclosing &&
      (scan->width <= 1 || severalFields))
    return false;
  // So is a collated one of two- or four-byte characters (its offsets would count the opening
  // character too; a piece of a field of one-byte characters is read within its text), and a
  // weighed or collated one over several fields that is not built (the first field's opening
  // character would be taken for the value's). A piece of one field compared at its own length
  // (a join key beside a partner without a length) is read within the field's text, its offsets
  // counted in the text's characters (wideKeyValue), as the join pairs it.
  if (collate != nullptr && !built && node->slot[4].word >= 0 && scan->width > 1 &&
      scan->scanner->enclosedScanner() != nullptr && !(atOwnLength && !severalFields))
    return false;
  const RecordProcessingControl* delimiting = vhrpini_get_control();
  // (A span of two- or four-byte characters weighed by a table a byte at a time, or collated by
  // the locale as its characters at its own length or filled to a join partner's, is found where
  // it lies, its separators among them.)
  const bool wideSpan =
      (wideWeighed && weights != nullptr) ||
      ((collate == &vh_locale_compare_lengths || collate == &vh_locale_compare_weighted) &&
       !wideBeyondArea && (atOwnLength || wholeSpan || filledLength > 0));
  // Of inputs read apart (their headers place names apart) that share their separators and
  // read no enclosing characters (a span not built though the join's separator parts it), such a
  // span weighed by a table lies in each record as it compares too, its fields found by its own
  // input's descriptor.
  const bool sharedSeparators =
      wideWeighed && weights != nullptr && !enclosing && spanJoiner != nullptr;
  // Outside a join (which parts a span by its own separator) such a span of inputs read apart
  // lies in each record as it compares, its own input's separators among them, as the span
  // built of fields of one-byte characters is.
  const bool ownSeparators =
      spanJoiner == nullptr && delimiting != nullptr && delimiting->joinSide == 0;
  if ((collate != nullptr || weights != nullptr) && severalFields && !built &&
      (enclosing || (scan->width > 1 && !wideSpan) ||
       (delimiting != nullptr && delimiting->sourcesDelimitedApart != 0 && !sharedSeparators &&
        !ownSeparators)))
    return false;
  // Characters of two or four bytes: text without a null test of its own, edited numerics and
  // dates (compared as the characters they spell, null when blank); of inputs whose delimiters
  // differ, located as each record is stored with the number of its enclosing pair.
  if (scan->width > 1) {
    // Text null when blank is tested by the records' blank and tab where it is compared as
    // their characters, as they stand or collated by the locale (not weighed by a table), each
    // input's of one encoding.
    const bool spelled = info->dataType == kTypeEditedNumeric || date || scientific;
    const bool byLocale =
        collate == &vh_locale_compare_lengths || collate == &vh_locale_compare_weighted;
    // (So is it weighed by a table a byte at a time, as a join pairs it: wideWeighed.)
    const bool blankText = info->dataType == 0 && (collate == nullptr || byLocale) &&
                           (weights == nullptr || wideWeighed) && sameWideEncoding(scan);
    if ((info->dataType != 0 && !digits && !spelled) ||
        (!spelled && !blankText && nulls != nullptr && nulls->kind != 0))
      return false;
  }

  auto* locator = static_cast<DelimitedKeyLocator*>(vhgtmef(sizeof(DelimitedKeyLocator)));
  *locator = DelimitedKeyLocator{};
  locator->info = scan;
  for (int i = 0; i < 6; ++i) locator->position[i] = static_cast<int32_t>(node->slot[i].word);
  locator->placeOfSource = places;
  locator->analyseEnclosure =
      node->kind == kDescEnclosed || scan->scanner->enclosedScanner() != nullptr;
  const RecordProcessingControl* control = vhrpini_get_control();
  if (control != nullptr && control->sourcesDelimitedApart != 0) {
    // Found as each record is stored, by its own input's descriptor (an input without one reads
    // with the first's).
    locator->sourceCount = control->inputCount;
    locator->perSource = static_cast<const DelimitedScanInfo**>(
        vhgtmef(static_cast<int64_t>(sizeof(DelimitedScanInfo*)) * control->inputCount));
    for (int32_t n = 0; n < control->inputCount; ++n) {
      const DelimitedScanInfo* own = vh_input_delimited_info(n);
      locator->perSource[n] = own != nullptr && own->scanner != nullptr ? own : scan;
      if (locator->perSource[n]->scanner->enclosedScanner() != nullptr) {
        locator->analyseEnclosure = true;
      }
    }
  }
  locator->pairsPerSource =
      mostPairsOfASource(locator->sourceCount > 0 ? control : nullptr, scan);
  locator->fill = compared->keyFillByte;
  locator->width = scan->width > 1 ? scan->width : 1;
  if (locator->width > 1) markWideClosings(locator);
  // Each record's span is parted by its own input's separator, as the record holds it, or by
  // the joiner given; the room a built value takes allows for the longest of them.
  locator->built = built;
  locator->joinerLength = joinerLength;
  if (built && spanJoiner != nullptr) {
    locator->spanJoiner = spanJoiner;
    locator->spanJoinerLength = spanJoinerLength;
  }
  if (locator->width > 1) {
    // Character positions in the field count characters: found as bytes of the encoding, each
    // source's where its header places the field too.
    const int32_t w = locator->width;
    locator->position[1] *= w;
    if (locator->position[4] >= 0) locator->position[4] = (locator->position[4] + 1) * w - 1;
    if (places != nullptr && locator->sourceCount > 0) {
      auto* widened = static_cast<int32_t(*)[6]>(
          vhgtmef(static_cast<int64_t>(sizeof(int32_t[6])) * locator->sourceCount));
      for (int32_t n = 0; n < locator->sourceCount; ++n) {
        std::memcpy(widened[n], places[n], sizeof widened[n]);
        if (widened[n][0] <= kFixedPlace) continue;
        widened[n][1] *= w;
        if (widened[n][4] >= 0) widened[n][4] = (widened[n][4] + 1) * w - 1;
      }
      locator->placeOfSource = widened;
    }
    // The fill character in the order its bytes compare: a blank fill is the encoding's blank.
    for (int32_t k = 0; k < locator->width; ++k) {
      const uint8_t byte = locator->fill == ' ' ? scan->blank[k] : locator->fill;
      locator->fillCharacter = (locator->fillCharacter << 8) | byte;
      // The encoding's tab is its blank with the tab's code in place of the blank's.
      locator->blankCharacter = (locator->blankCharacter << 8) | scan->blank[k];
      locator->tabCharacter =
          (locator->tabCharacter << 8) | (scan->blank[k] == ' ' ? '\t' : scan->blank[k]);
    }
  }
  locator->dates = date ? dateReader : nullptr;
  locator->collate = collate;
  locator->collateParameter = collateParameter;
  // (A caller's routine reads the value's characters without their enclosing ones, filled as
  // the join fills its partner's: the key fill byte in every byte, compareWideCallerValues.)
  if (locator->width > 1 && collate != nullptr && collate != &vh_compare_weight_strings &&
      collate != &vh_compare_caller_sequence_padded) {
    // The locale collates the characters, read as its own (through the task's changes to its
    // order, which weigh the characters it writes as one byte); inputs delimited apart in other
    // encodings would read them otherwise.
    // No other routine collates them: a sequence's table or transform does not apply to such
    // characters (vh_wide_key_ignores_sequence) but where they are weighed a byte at a time
    // (weights, no routine), the Unicode forms' routine only to one-byte records, and the
    // sequences give the locale's routines or the weight strings' alone (collatedToFieldEnd).
    if (collate != &vh_locale_compare_lengths && collate != &vh_locale_compare_weighted)
      vhinterr("vh_setup_delimited_key_part", 3);
    // No task reads inputs apart in other encodings: the source checks refuse sources of a
    // task in different encodings (CESD, UCES), and UTF-16 or UTF-32 naming no byte order is
    // read in the one order settled for all of them.
    for (int32_t n = 0; n < locator->sourceCount; ++n) {
      const DelimitedScanInfo* own = locator->perSource[n];
      if (own->width != scan->width || std::memcmp(own->blank, scan->blank, 4) != 0)
        vhinterr("vh_setup_delimited_key_part", 2);
    }
    locator->wideLocale = vh_wide_locale_form(locator->width, scan->blank);
    if (collate == &vh_locale_compare_weighted)
      locator->wideLocale.changes = static_cast<const CollationTable*>(collateParameter);
  } else if (info->encoding == nullptr &&
             (collate == &vh_locale_compare_lengths || collate == &vh_locale_compare_weighted)) {
    // Text of an EBCDIC code page collated by the locale: read as the locale's characters.
    const int32_t codePage = vh_field_text_encoding(vhtask_current(), kEncodingDefaultAscii);
    if (isEbcdicCodePage(codePage)) {
      // Filled to a join partner's length, it is filled with the code page's blank as it is
      // compared (filledText), then read as the locale's characters (changed as them) and
      // weighed, as the join weighs it.
      locator->wideLocale = vh_code_page_locale_form(codePage);
      if (collate == &vh_locale_compare_weighted)
        locator->wideLocale.changes = static_cast<const CollationTable*>(collateParameter);
    }
  }
  // A caller's routine fills the values itself.
  if (collate == &vh_compare_caller_sequence_padded) filledLength = 0;
  // Only text collated by the locale, or through a sequence's transform in one-byte characters,
  // is compared filled (the join asks for it of no other key).
  if (filledLength > 0 && collate != &vh_locale_compare_lengths &&
      collate != &vh_locale_compare_weighted &&
      (collate != &vh_compare_weight_strings || locator->width > 1))
    vhinterr("vh_setup_delimited_key_part", 1);
  locator->filledLength = filledLength;
  locator->weights = weights;
  locator->weightWidth = weightWidth;
  if (nulls != nullptr && nulls->kind == kNullIfBlank) {
    locator->nullIfBlank = true;
    locator->blanks = static_cast<const NullBlankValue*>(nulls->datum.pointer);
  }
  if (info->dataType == kTypeEditedNumeric) {
    locator->numbers = vh_new_numeric_text_area();
    locator->foreign =
        vh_foreign_number_text(scan->encoding, &vh_compare_edited_numeric, locator->numbers);
  } else if (scientific) {
    // Read by value; a file in an EBCDIC code page or of two- or four-byte characters spells it
    // in its own characters.
    locator->scientific = true;
    locator->foreign = vh_foreign_number_text(scan->encoding, &vh_compare_scientific_key, nullptr);
  } else if (date && locator->width > 1) {
    // Read as the characters it spells by the same form (its comparison is the date's).
    locator->foreign = vh_foreign_number_text(scan->encoding, nullptr, nullptr);
  }
  // The part is read from the record's first byte over the longest record of the compared side.
  const int32_t longest = compared->maximumRecordLength > 0 ? compared->maximumRecordLength : 1;
  part->kind = kKeyPartInRecord;
  part->position = 0;
  part->fieldPosition = 0;
  part->dataLength = part->keyLength = part->sourceLength = longest;
  part->slotLength = (longest + 1) & ~1;
  part->padAllowed = 1;
  part->routine = locator;
  part->routineSet = kDelimitedKeyRoutineSet;
  *compareCode = kCmpRoutineFixed;
  return true;
}

namespace {
int compareDelimitedWideKeys(const unsigned char* record1, const unsigned char* record2,
                             const int32_t* length1, const int32_t* length2, void** parameter);
int compareDelimitedWideNumbers(const unsigned char* record1, const unsigned char* record2,
                                const int32_t* length1, const int32_t* length2,
                                void** parameter);
int compareDelimitedWideDates(const unsigned char* record1, const unsigned char* record2,
                              const int32_t* length1, const int32_t* length2, void** parameter);
int compareDelimitedCollatedKeys(const unsigned char* record1, const unsigned char* record2,
                                 const int32_t* length1, const int32_t* length2, void** parameter);
int compareLocatedCollatedKeys(const unsigned char* value1, const unsigned char* value2,
                               const int32_t* length1, const int32_t* length2, void** parameter);
int compareDelimitedWeighedKeys(const unsigned char* record1, const unsigned char* record2,
                                const int32_t* length1, const int32_t* length2, void** parameter);
int compareLocatedWeighedKeys(const unsigned char* value1, const unsigned char* value2,
                              const int32_t* length1, const int32_t* length2, void** parameter);
int compareDelimitedWideWeighedKeys(const unsigned char* record1, const unsigned char* record2,
                                    const int32_t* length1, const int32_t* length2,
                                    void** parameter);
int compareLocatedWideWeighedKeys(const unsigned char* value1, const unsigned char* value2,
                                  const int32_t* length1, const int32_t* length2,
                                  void** parameter);
}  // namespace

namespace {

// Whether a locator's values are numbers compared by value (edited numerics, scientific
// notation).
bool byValue(const DelimitedKeyLocator* locator) {
  return locator->numbers != nullptr || locator->scientific;
}

}  // namespace

bool vh_delimited_key_item(const KeyNode* part, KeyCompareItem* item) {
  if (part->routineSet != kDelimitedKeyRoutineSet || part->routine == nullptr) return false;
  const auto* locator = static_cast<const DelimitedKeyLocator*>(part->routine);
  item->compareRoutine = locator->dates != nullptr && locator->width > 1
                             ? &compareDelimitedWideDates
                         : locator->dates != nullptr   ? &vh_compare_delimited_dates
                         : byValue(locator) && locator->width > 1
                             ? &compareDelimitedWideNumbers
                         : byValue(locator)            ? &vh_compare_delimited_numbers
                         : locator->collate != nullptr ? &compareDelimitedCollatedKeys
                         : locator->weights != nullptr && locator->width > 1 &&
                                 (locator->analyseEnclosure || locator->nullIfBlank ||
                                  locator->perSource != nullptr)
                             ? &compareDelimitedWideWeighedKeys
                         : locator->weights != nullptr ? &compareDelimitedWeighedKeys
                         : locator->width > 1          ? &compareDelimitedWideKeys
                                                       : &vh_compare_delimited_keys;
  item->routineParameter = part->routine;
  return true;
}

namespace {

// A field null when blank: true when either value is null, with their order in *order (a null
// before every value, two nulls equal).
bool compareNulls(const DelimitedKeyLocator* locator, const DelimitedKeyValue& x,
                  const DelimitedKeyValue& y, int* order) {
  if (!locator->nullIfBlank) return false;
  const bool xNull = vh_is_blank_value(locator->blanks, x.data, x.length);
  const bool yNull = vh_is_blank_value(locator->blanks, y.data, y.length);
  if (!xNull && !yNull) return false;
  *order = xNull == yNull ? 0 : xNull ? -1 : 1;
  return true;
}

// The comparisons of two values found, shared by the routines over whole records and those over
// values the key area locates.
int compareNumberValues(const DelimitedKeyLocator* locator, const DelimitedKeyValue& x,
                        const DelimitedKeyValue& y) {
  int order;
  if (compareNulls(locator, x, y, &order)) return order;
  if (locator->foreign != nullptr) {
    void* foreign = locator->foreign;
    return vh_compare_foreign_number_text(x.data, y.data, &x.length, &y.length, &foreign);
  }
  if (locator->scientific)
    return vh_compare_scientific_key(x.data, y.data, &x.length, &y.length, nullptr);
  void* numbers = locator->numbers;
  return vh_compare_edited_numeric(x.data, y.data, &x.length, &y.length, &numbers);
}

int compareDateValues(const DelimitedKeyLocator* locator, const DelimitedKeyValue& x,
                      const DelimitedKeyValue& y) {
  int order;
  if (compareNulls(locator, x, y, &order)) return order;
  void* reader = locator->dates;
  return vh_compare_datetime_key(x.data, y.data, &x.length, &y.length, &reader);
}

// The next character of a value of two- or four-byte characters as a number that orders as
// its bytes do (a doubled closing character is one; bytes of a character cut short are filled
// with 0), -1 at its end.
int64_t nextWideCharacter(const WideKeyValue& value, int32_t w, int32_t* at) {
  if (*at >= value.length) return -1;
  const unsigned char* c = value.data + *at;
  const int32_t left = value.length - *at;
  uint32_t unit = 0;
  for (int32_t k = 0; k < w; ++k) unit = (unit << 8) | (k < left ? c[k] : 0);
  const auto n = static_cast<size_t>(w);
  const bool doubled = value.closing != nullptr && left >= 2 * w &&
                       std::memcmp(c, value.closing, n) == 0 &&
                       std::memcmp(c + w, value.closing, n) == 0;
  *at += doubled ? 2 * w : w;
  return unit;
}

// Whether a value of two- or four-byte characters holds only blanks and tabs.
bool wideBlank(const DelimitedKeyLocator* locator, const WideKeyValue& value) {
  int32_t at = 0;
  for (int64_t c; (c = nextWideCharacter(value, locator->width, &at)) >= 0;) {
    if (c != locator->blankCharacter && c != locator->tabCharacter) return false;
  }
  return true;
}

// As compareNulls, for values of two- or four-byte characters (of the encoding's blanks and tabs
// only: null).
bool compareNulls(const DelimitedKeyLocator* locator, const WideKeyValue& x,
                  const WideKeyValue& y, int* order) {
  if (!locator->nullIfBlank) return false;
  const bool xNull = wideBlank(locator, x);
  const bool yNull = wideBlank(locator, y);
  if (!xNull && !yNull) return false;
  *order = xNull == yNull ? 0 : xNull ? -1 : 1;
  return true;
}

int compareWideTextValues(const DelimitedKeyLocator* locator, const WideKeyValue& x,
                          const WideKeyValue& y) {
  const int32_t w = locator->width;
  if (int order = 0; compareNulls(locator, x, y, &order)) return order;
  int32_t i = 0;
  int32_t j = 0;
  for (;;) {
    int64_t a = nextWideCharacter(x, w, &i);
    int64_t b = nextWideCharacter(y, w, &j);
    if (a < 0 && b < 0) return 0;
    if (a < 0) a = locator->fillCharacter;
    if (b < 0) b = locator->fillCharacter;
    if (a != b) return a < b ? -1 : 1;
  }
}

int compareTextValues(const DelimitedKeyLocator* locator, const DelimitedKeyValue& x,
                      const DelimitedKeyValue& y) {
  int r;
  if (compareNulls(locator, x, y, &r)) return r;
  if (x.closing < 0 && y.closing < 0) {
    r = vh_key_compare_padded(x.data, x.length, y.data, y.length, locator->fill);
  } else {
    int32_t i = 0;
    int32_t j = 0;
    r = 0;
    for (;;) {
      int a = x.closing < 0 ? (i < x.length ? x.data[i++] : -1) : nextEnclosedByte(x, &i);
      int b = y.closing < 0 ? (j < y.length ? y.data[j++] : -1) : nextEnclosedByte(y, &j);
      if (a < 0 && b < 0) break;
      if (a < 0) a = locator->fill;
      if (b < 0) b = locator->fill;
      if (a != b) {
        r = a - b;
        break;
      }
    }
  }
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Text weighed by a sequence's table (DelimitedKeyLocator::weights): a null when blank orders
// first, two values compare as the weights of their bytes, the shorter filled with the fill
// byte's, as the same field of a given length compares in the key area; in two- or four-byte
// characters with the fill character's bytes', each in its place within the character.
int compareWeighedValues(const DelimitedKeyLocator* locator, const DelimitedKeyValue& x,
                         const DelimitedKeyValue& y) {
  int order;
  if (compareNulls(locator, x, y, &order)) return order;
  const int32_t w = locator->weightWidth;
  const auto width = static_cast<size_t>(w);
  const int32_t characterWidth = locator->width;
  int32_t i = 0;
  int32_t j = 0;
  for (int32_t at = 0;; ++at) {
    int a = x.closing < 0 ? (i < x.length ? x.data[i++] : -1) : nextEnclosedByte(x, &i);
    int b = y.closing < 0 ? (j < y.length ? y.data[j++] : -1) : nextEnclosedByte(y, &j);
    if (a < 0 && b < 0) return 0;
    if ((a < 0 || b < 0) && characterWidth > 1) {
      const int fill = static_cast<int>(
          (locator->fillCharacter >> (8 * (characterWidth - 1 - at % characterWidth))) & 0xff);
      if (a < 0) a = fill;
      if (b < 0) b = fill;
    }
    if (a < 0) a = locator->fill;
    if (b < 0) b = locator->fill;
    if (a == b) continue;
    const int r = std::memcmp(locator->weights + a * w, locator->weights + b * w, width);
    if (r != 0) return r < 0 ? -1 : 1;
  }
}

// Text of two- or four-byte characters weighed by a sequence's table a byte at a time, each value
// without its enclosing characters (a doubled closing character once): as compareWeighedValues,
// a null when blank (of the encoding's blanks and tabs only) first, the shorter filled with the
// fill character, each of its bytes weighed in its place.
int compareWideWeighedValues(const DelimitedKeyLocator* locator, const WideKeyValue& x,
                             const WideKeyValue& y) {
  if (int order = 0; compareNulls(locator, x, y, &order)) return order;
  const int32_t c = locator->width;
  const auto width = static_cast<size_t>(locator->weightWidth);
  int32_t i = 0;
  int32_t j = 0;
  for (;;) {
    int64_t a = nextWideCharacter(x, c, &i);
    int64_t b = nextWideCharacter(y, c, &j);
    if (a < 0 && b < 0) return 0;
    if (a < 0) a = locator->fillCharacter;
    if (b < 0) b = locator->fillCharacter;
    if (a == b) continue;
    for (int32_t k = c - 1; k >= 0; --k) {
      const auto p = static_cast<size_t>((a >> (8 * k)) & 0xff);
      const auto q = static_cast<size_t>((b >> (8 * k)) & 0xff);
      if (p == q) continue;
      const int r = std::memcmp(locator->weights + p * width, locator->weights + q * width, width);
      if (r != 0) return r < 0 ? -1 : 1;
    }
  }
}

// The bytes of a value collated as it stands: an enclosed value holding a doubled closing
// character is read with it once into buffer (the thread's own, grown to the longest such value
// once). Answers them and their number in *length.
const unsigned char* collatedText(const DelimitedKeyValue& value,
                                  std::vector<unsigned char>* buffer, int32_t* length) {
  *length = value.length;
  if (value.closing < 0 || value.length <= 0 ||
      std::memchr(value.data, value.closing, static_cast<size_t>(value.length)) == nullptr)
    return value.data;
  if (buffer->size() < static_cast<size_t>(value.length)) buffer->resize(value.length);
  int32_t n = 0;
  int32_t at = 0;
  for (int byte; (byte = nextEnclosedByte(value, &at)) >= 0;)
    (*buffer)[n++] = static_cast<unsigned char>(byte);
  *length = n;
  return buffer->data();
}

// A collated value of a locator with a filled length (filledLength): the bytes beyond that
// length that weigh as the fill byte (through the task's changes to the locale's order) left out
// and a shorter value filled to it with the fill byte (into buffer, the thread's own, grown to
// that length once); in a field of two- or four-byte characters the whole fill characters beyond
// it left out and the fill character filled in. Answers the bytes and their number in *length.
const unsigned char* filledText(const DelimitedKeyLocator* locator, const unsigned char* text,
                                int32_t* length, std::vector<unsigned char>* buffer) {
  const int32_t to = locator->filledLength;
  int32_t n = *length;
  const uint8_t* changed =
      locator->collate == &vh_locale_compare_weighted
          ? static_cast<const CollationTable*>(locator->collateParameter)->weights
          : nullptr;
  // The fill character in its encoding's bytes: two or four of them where characters take as
  // many (fillCharacter), else the fill byte.
  // (Text of an EBCDIC code page read as the locale's characters is filled with the code page's
  // byte for the fill character.)
  const int32_t w = locator->width > 1 ? locator->width : 1;
  const WideLocaleForm& page = locator->wideLocale;
  uint8_t fill[4] = {page.codePage != nullptr && page.fromLatin1 != nullptr
                         ? page.fromLatin1[locator->fill]
                         : locator->fill};
  for (int32_t k = 0; w > 1 && k < w; ++k)
    fill[k] = static_cast<uint8_t>(locator->fillCharacter >> (8 * (w - 1 - k)));
  if (w > 1) {
    while (n - w >= to && std::memcmp(text + n - w, fill, static_cast<size_t>(w)) == 0) n -= w;
  } else if (changed == nullptr) {
    while (n > to && text[n - 1] == fill[0]) --n;
  } else {
    // (Text of an EBCDIC code page is changed as the characters its bytes stand for.)
    const auto weight = [&](unsigned char b) {
      return changed[page.codePage != nullptr ? page.codePage[b] : b];
    };
    while (n > to && weight(text[n - 1]) == weight(fill[0])) --n;
  }
  *length = n;
  if (n >= to) return text;
  if (buffer->size() < static_cast<size_t>(to)) buffer->resize(static_cast<size_t>(to));
  if (n > 0) std::memmove(buffer->data(), text, static_cast<size_t>(n));
  for (int32_t k = n; k < to; ++k) (*buffer)[k] = fill[(k - n) % w];
  *length = to;
  return buffer->data();
}

// The weights of a text collated by the locale, as a join weighs its partner key at a fixed
// place: the text passed through the task's changes to the locale's order (a locator collated by
// vh_locale_compare_weighted), each part between NUL bytes weighed on its own (strxfrm), the
// parts' weights joined by a 0 byte, into weights (the thread's own, grown once). Answers their
// number.
int32_t localeWeights(const DelimitedKeyLocator* locator, const unsigned char* value,
                      int32_t length, std::vector<char>* text,
                      std::vector<unsigned char>* weights) {
  // (Text of two- or four-byte characters was changed as it was read as the locale's.)
  const auto* changes = locator->collate == &vh_locale_compare_weighted &&
                                !vh_wide_locale_reads(locator->wideLocale)
                            ? static_cast<const CollationTable*>(locator->collateParameter)
                            : nullptr;
  if (text->size() < static_cast<size_t>(length) + 1) text->resize(static_cast<size_t>(length) + 1);
  int32_t n = 0;
  for (int32_t k = 0; k < length; ++k) {
    const unsigned char c = value[k];
    if (changes == nullptr) {
      (*text)[n++] = static_cast<char>(c);
    } else if (changes->lengths == nullptr || changes->lengths[c] != 0) {
      (*text)[n++] = static_cast<char>(changes->weights[c]);
    }
  }
  (*text)[n] = 0;
  if (weights->size() < 64) weights->resize(64);
  size_t at = 0;
  for (int32_t part = 0; part <= n;) {
    const char* from = text->data() + part;
    for (;;) {
      const size_t room = weights->size() - at;
      const size_t need = std::strxfrm(reinterpret_cast<char*>(weights->data() + at), from, room);
      if (need < room) {
        at += need;
        break;
      }
      weights->resize(std::max(2 * weights->size(), at + need + 64));
    }
    part += static_cast<int32_t>(std::strlen(from)) + 1;
    // The next part behind a 0 byte (the room holds it: strxfrm's answer was short of it).
    if (part <= n) (*weights)[at++] = 0;
  }
  return static_cast<int32_t>(at);
}

// The thread's weights of the texts it weighed last (localeWeights), of one locator: a sort
// compares one value with several others in turn, weighed once.
struct WeighedText {
  const DelimitedKeyLocator* locator = nullptr;
  std::vector<unsigned char> text;
  int32_t length = -1;
  std::vector<unsigned char> weights;
  int32_t weighed = 0;
};

// The weights of text (length bytes) from one of the thread's two held texts, weighed into the
// one other than keep when neither holds it.
const WeighedText& heldWeights(const DelimitedKeyLocator* locator, const unsigned char* text,
                               int32_t length, WeighedText* held, const WeighedText* keep) {
  for (int i = 0; i < 2; ++i) {
    const WeighedText& h = held[i];
    if (h.locator == locator && h.length == length &&
        std::memcmp(h.text.data(), text, static_cast<size_t>(length)) == 0)
      return h;
  }
  WeighedText& into = &held[0] == keep ? held[1] : held[0];
  thread_local std::vector<char> work;
  into.locator = locator;
  into.text.assign(text, text + length);
  into.length = length;
  into.weighed = localeWeights(locator, text, length, &work, &into.weights);
  return into;
}

// Two values filled to a length and collated by the locale: by their weights (localeWeights),
// the common length byte by byte, then the rest of the longer against 0 bytes, as a join
// compares the weights of its keys (strcoll's order may differ from them where one character
// weighs by its position).
int compareLocaleWeights(const DelimitedKeyLocator* locator, const unsigned char* p, int32_t a,
                         const unsigned char* q, int32_t b) {
  // Equal texts weigh the same: the commonest comparison in a sort of repeated keys.
  if (a == b && std::memcmp(p, q, static_cast<size_t>(a)) == 0) return 0;
  thread_local WeighedText held[2];
  const WeighedText& first = heldWeights(locator, p, a, held, nullptr);
  const WeighedText& second = heldWeights(locator, q, b, held, &first);
  const int32_t x = first.weighed;
  const int32_t y = second.weighed;
  const int32_t common = std::min(x, y);
  const int r =
      std::memcmp(first.weights.data(), second.weights.data(), static_cast<size_t>(common));
  if (r != 0) return r < 0 ? -1 : 1;
  const std::vector<unsigned char>& rest = x > y ? first.weights : second.weights;
  for (int32_t k = common; k < std::max(x, y); ++k) {
    if (rest[k] != 0) return x > y ? 1 : -1;
  }
  return 0;
}

// Text collated by the locale or a sequence (DelimitedKeyLocator::collate): a null when blank
// orders first, two values compare by the collating routine at their own lengths (or filled to
// the locator's filled length, by the locale's weights).
// The length bytes at text read as the locale's characters by form into text (the thread's own,
// grown to the longest value once). Answers their number.
int32_t localeCharacters(const WideLocaleForm& form, const unsigned char* value, int32_t length,
                         std::vector<char>* text) {
  const auto room = static_cast<size_t>(vh_wide_locale_room(length, form.width));
  if (text->size() < room) text->resize(room);
  return vh_wide_locale_text(form, value, length, text->data());
}

int compareCollatedValues(const DelimitedKeyLocator* locator, const DelimitedKeyValue& x,
                          const DelimitedKeyValue& y) {
  int order;
  if (compareNulls(locator, x, y, &order)) return order;
  thread_local std::vector<unsigned char> first;
  thread_local std::vector<unsigned char> second;
  thread_local std::vector<unsigned char> firstFilled;
  thread_local std::vector<unsigned char> secondFilled;
  int32_t a = 0;
  int32_t b = 0;
  const unsigned char* p = collatedText(x, &first, &a);
  const unsigned char* q = collatedText(y, &second, &b);
  if (locator->filledLength > 0) {
    p = filledText(locator, p, &a, &firstFilled);
    q = filledText(locator, q, &b, &secondFilled);
  }
  thread_local std::vector<char> firstText;
  thread_local std::vector<char> secondText;
  if (locator->wideLocale.codePage != nullptr) {
    // Text of an EBCDIC code page: its characters as the locale's (changed as them), filled
    // first where it is compared filled, then weighed as the join weighs them.
    a = localeCharacters(locator->wideLocale, p, a, &firstText);
    b = localeCharacters(locator->wideLocale, q, b, &secondText);
    p = reinterpret_cast<const unsigned char*>(firstText.data());
    q = reinterpret_cast<const unsigned char*>(secondText.data());
    if (locator->filledLength > 0) return compareLocaleWeights(locator, p, a, q, b);
  }
  // A sequence's transform weighs the filled values as the routine weighs any two.
  if (locator->filledLength > 0 && locator->collate != &vh_compare_weight_strings)
    return compareLocaleWeights(locator, p, a, q, b);
  if (locator->wideLocale.codePage != nullptr) {
    order = vh_locale_compare(reinterpret_cast<const unsigned char*>(firstText.data()),
                              reinterpret_cast<const unsigned char*>(secondText.data()), a, b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  }
  void* parameter = locator->collateParameter;
  order = locator->collate(p, q, &a, &b, &parameter);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The thread's room for a value of two- or four-byte characters read as the locale's
// characters: its characters without a doubled closing character's repeat, filled to the
// locator's filled length, and the locale's characters they are.
struct WideLocaleWork {
  std::vector<unsigned char> units;
  std::vector<unsigned char> filled;
  std::vector<char> text;
};

// A value of two- or four-byte characters collated by the locale, without its enclosing
// characters (a doubled closing character once), filled as filledText fills it where the locator
// compares filled values, as the locale's characters (vh_wide_locale_text), into work. Answers
// them and their number in *length.
// The characters of a value of two- or four-byte characters without its enclosing characters (a
// doubled closing character once: into work's units where it holds one). Answers them and their
// number of bytes in *length.
const unsigned char* wideUnits(const DelimitedKeyLocator* locator, const WideKeyValue& value,
                               WideLocaleWork* work, int32_t* length) {
  const int32_t w = locator->width;
  const unsigned char* bytes = value.data;
  int32_t n = value.length;
  if (value.closing != nullptr && n >= 2 * w) {
    if (work->units.size() < static_cast<size_t>(n)) work->units.resize(static_cast<size_t>(n));
    const auto width = static_cast<size_t>(w);
    int32_t kept = 0;
    for (int32_t at = 0; at + w <= n;) {
      std::memcpy(work->units.data() + kept, bytes + at, width);
      kept += w;
      const bool doubled = n - at >= 2 * w && std::memcmp(bytes + at, value.closing, width) == 0 &&
                           std::memcmp(bytes + at + w, value.closing, width) == 0;
      at += doubled ? 2 * w : w;
    }
    bytes = work->units.data();
    n = kept;
  }
  *length = n;
  return bytes;
}

const unsigned char* wideLocaleText(const DelimitedKeyLocator* locator, const WideKeyValue& value,
                                    WideLocaleWork* work, int32_t* length) {
  const int32_t w = locator->width;
  int32_t n = 0;
  const unsigned char* bytes = wideUnits(locator, value, work, &n);
  if (locator->filledLength > 0) bytes = filledText(locator, bytes, &n, &work->filled);
  const auto room = static_cast<size_t>(vh_wide_locale_room(n, w));
  if (work->text.size() < room) work->text.resize(room);
  *length = vh_wide_locale_text(locator->wideLocale, bytes, n, work->text.data());
  return reinterpret_cast<const unsigned char*>(work->text.data());
}

// Text of two- or four-byte characters collated by the locale: the locale's characters of the
// two values compared as compareCollatedValues compares one-byte text.
int compareWideCollatedValues(const DelimitedKeyLocator* locator, const WideKeyValue& x,
                              const WideKeyValue& y) {
  if (int order = 0; compareNulls(locator, x, y, &order)) return order;
  thread_local WideLocaleWork first;
  thread_local WideLocaleWork second;
  int32_t a = 0;
  int32_t b = 0;
  const unsigned char* p = wideLocaleText(locator, x, &first, &a);
  const unsigned char* q = wideLocaleText(locator, y, &second, &b);
  if (locator->filledLength > 0) return compareLocaleWeights(locator, p, a, q, b);
  const int order = vh_locale_compare(p, q, a, b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Text of two- or four-byte characters compared by a caller's routine: the characters of the two
// values (wideUnits) handed to it as it is given them (filled to its length).
int compareWideCallerValues(const DelimitedKeyLocator* locator, const WideKeyValue& x,
                            const WideKeyValue& y) {
  if (int order = 0; compareNulls(locator, x, y, &order)) return order;
  thread_local WideLocaleWork first;
  thread_local WideLocaleWork second;
  int32_t a = 0;
  int32_t b = 0;
  const unsigned char* p = wideUnits(locator, x, &first, &a);
  const unsigned char* q = wideUnits(locator, y, &second, &b);
  void* parameter = locator->collateParameter;
  const int order = locator->collate(p, q, &a, &b, &parameter);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

inline DelimitedKeyValue locatedValue(const unsigned char* value, const int32_t* length) {
  return DelimitedKeyValue{value, *length & kLocatedLengthMask,
                           (*length >> kLocatedLengthBits) - 1};
}

}  // namespace

int vh_compare_delimited_numbers(const unsigned char* record1, const unsigned char* record2,
                                 const int32_t* length1, const int32_t* length2,
                                 void** parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(*parameter);
  return compareNumberValues(locator, delimitedKeyValue(locator, record1, *length1),
                             delimitedKeyValue(locator, record2, *length2, 0, 1));
}

int vh_compare_delimited_dates(const unsigned char* record1, const unsigned char* record2,
                               const int32_t* length1, const int32_t* length2, void** parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(*parameter);
  return compareDateValues(locator, delimitedKeyValue(locator, record1, *length1),
                           delimitedKeyValue(locator, record2, *length2, 0, 1));
}

namespace {

// A located value of two- or four-byte characters (kMostWideMarks above).
WideKeyValue locatedWideValue(const DelimitedKeyLocator* locator, const unsigned char* value,
                              const int32_t* length) {
  WideKeyValue found{value, *length & kLocatedLengthMask, nullptr};
  const int32_t mark = *length >> kLocatedLengthBits;
  if (mark > 0)
    found.closing = locator->closings + static_cast<ptrdiff_t>(locator->width) * (mark - 1);
  return found;
}

// vh_compare_delimited_keys of two- or four-byte characters, chosen once for the key part.
int compareDelimitedWideKeys(const unsigned char* record1, const unsigned char* record2,
                             const int32_t* length1, const int32_t* length2, void** parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(*parameter);
  return compareWideTextValues(locator, wideKeyValue(locator, record1, *length1),
                               wideKeyValue(locator, record2, *length2, 0, nullptr, 1));
}

int compareLocatedWideKeys(const unsigned char* value1, const unsigned char* value2,
                           const int32_t* length1, const int32_t* length2, void** parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(*parameter);
  return compareWideTextValues(locator, locatedWideValue(locator, value1, length1),
                               locatedWideValue(locator, value2, length2));
}

// Two values of a key in two- or four-byte characters, each without its enclosing characters,
// read as the one-byte characters it spells (the locator's foreign form).
struct SpelledPair {
  unsigned char text1[kLongestForeignNumberText];
  unsigned char text2[kLongestForeignNumberText];
  int32_t count1 = 0;
  int32_t count2 = 0;

  SpelledPair(const DelimitedKeyLocator* locator, const WideKeyValue& x, const WideKeyValue& y) {
    count1 = vh_foreign_number_ascii(locator->foreign, x.data, x.length, text1);
    count2 = vh_foreign_number_ascii(locator->foreign, y.data, y.length, text2);
  }

  // By value, a null when blank first.
  int numberOrder(const DelimitedKeyLocator* locator) {
    int order;
    if (compareNulls(locator, DelimitedKeyValue{text1, count1, -1},
                     DelimitedKeyValue{text2, count2, -1}, &order))
      return order;
    if (locator->scientific)
      return vh_compare_scientific_key(text1, text2, &count1, &count2, nullptr);
    void* numbers = locator->numbers;
    return vh_compare_edited_numeric(text1, text2, &count1, &count2, &numbers);
  }

  // By date and time.
  int dateOrder(const DelimitedKeyLocator* locator) const {
    return compareDateValues(locator, DelimitedKeyValue{text1, count1, -1},
                             DelimitedKeyValue{text2, count2, -1});
  }
};

// vh_compare_delimited_numbers of two- or four-byte characters: each value without its enclosing
// characters, read as the characters it spells (the locator's foreign form of the encoding).
int compareDelimitedWideNumbers(const unsigned char* record1, const unsigned char* record2,
                                const int32_t* length1, const int32_t* length2,
                                void** parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(*parameter);
  return SpelledPair(locator, wideKeyValue(locator, record1, *length1),
                     wideKeyValue(locator, record2, *length2, 0, nullptr, 1))
      .numberOrder(locator);
}

int compareLocatedWideNumbers(const unsigned char* value1, const unsigned char* value2,
                              const int32_t* length1, const int32_t* length2, void** parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(*parameter);
  return SpelledPair(locator, locatedWideValue(locator, value1, length1),
                     locatedWideValue(locator, value2, length2))
      .numberOrder(locator);
}

// vh_compare_delimited_dates of two- or four-byte characters: each value without its enclosing
// characters, read as the characters it spells, compared by its date and time.
int compareDelimitedWideDates(const unsigned char* record1, const unsigned char* record2,
                              const int32_t* length1, const int32_t* length2, void** parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(*parameter);
  return SpelledPair(locator, wideKeyValue(locator, record1, *length1),
                     wideKeyValue(locator, record2, *length2, 0, nullptr, 1))
      .dateOrder(locator);
}

int compareLocatedWideDates(const unsigned char* value1, const unsigned char* value2,
                            const int32_t* length1, const int32_t* length2, void** parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(*parameter);
  return SpelledPair(locator, locatedWideValue(locator, value1, length1),
                     locatedWideValue(locator, value2, length2))
      .dateOrder(locator);
}

int compareDelimitedCollatedKeys(const unsigned char* record1, const unsigned char* record2,
                                 const int32_t* length1, const int32_t* length2, void** parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(*parameter);
  if (locator->wideLocale.width > 1) {
    return compareWideCollatedValues(locator, wideKeyValue(locator, record1, *length1),
                                     wideKeyValue(locator, record2, *length2, 0, nullptr, 1));
  }
  if (locator->width > 1 && locator->collate == &vh_compare_caller_sequence_padded) {
    return compareWideCallerValues(locator, wideKeyValue(locator, record1, *length1),
                                   wideKeyValue(locator, record2, *length2, 0, nullptr, 1));
  }
  return compareCollatedValues(locator, delimitedKeyValue(locator, record1, *length1),
                               delimitedKeyValue(locator, record2, *length2, 0, 1));
}

int compareLocatedCollatedKeys(const unsigned char* value1, const unsigned char* value2,
                               const int32_t* length1, const int32_t* length2, void** parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(*parameter);
  if (locator->wideLocale.width > 1) {
    return compareWideCollatedValues(locator, locatedWideValue(locator, value1, length1),
                                     locatedWideValue(locator, value2, length2));
  }
  if (locator->width > 1 && locator->collate == &vh_compare_caller_sequence_padded) {
    return compareWideCallerValues(locator, locatedWideValue(locator, value1, length1),
                                   locatedWideValue(locator, value2, length2));
  }
  return compareCollatedValues(locator, locatedValue(value1, length1),
                               locatedValue(value2, length2));
}

int compareDelimitedWeighedKeys(const unsigned char* record1, const unsigned char* record2,
                                const int32_t* length1, const int32_t* length2, void** parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(*parameter);
  return compareWeighedValues(locator, delimitedKeyValue(locator, record1, *length1),
                              delimitedKeyValue(locator, record2, *length2, 0, 1));
}

int compareLocatedWeighedKeys(const unsigned char* value1, const unsigned char* value2,
                              const int32_t* length1, const int32_t* length2, void** parameter) {
  return compareWeighedValues(static_cast<const DelimitedKeyLocator*>(*parameter),
                              locatedValue(value1, length1), locatedValue(value2, length2));
}

// Such text of two- or four-byte characters read with enclosing characters, null when blank or
// of inputs delimited apart, each value found without its enclosing characters (a piece counted
// in the text's characters), by its own input's delimiters.
int compareDelimitedWideWeighedKeys(const unsigned char* record1, const unsigned char* record2,
                                    const int32_t* length1, const int32_t* length2,
                                    void** parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(*parameter);
  return compareWideWeighedValues(locator, wideKeyValue(locator, record1, *length1),
                                  wideKeyValue(locator, record2, *length2, 0, nullptr, 1));
}

int compareLocatedWideWeighedKeys(const unsigned char* value1, const unsigned char* value2,
                                  const int32_t* length1, const int32_t* length2,
                                  void** parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(*parameter);
  return compareWideWeighedValues(locator, locatedWideValue(locator, value1, length1),
                                  locatedWideValue(locator, value2, length2));
}

}  // namespace

int vh_compare_delimited_keys(const unsigned char* record1, const unsigned char* record2,
                              const int32_t* length1, const int32_t* length2, void** parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(*parameter);
  return compareTextValues(locator, delimitedKeyValue(locator, record1, *length1),
                           delimitedKeyValue(locator, record2, *length2, 0, 1));
}

int vh_compare_located_numbers(const unsigned char* value1, const unsigned char* value2,
                               const int32_t* length1, const int32_t* length2, void** parameter) {
  return compareNumberValues(static_cast<const DelimitedKeyLocator*>(*parameter),
                             locatedValue(value1, length1), locatedValue(value2, length2));
}

int vh_compare_located_dates(const unsigned char* value1, const unsigned char* value2,
                             const int32_t* length1, const int32_t* length2, void** parameter) {
  return compareDateValues(static_cast<const DelimitedKeyLocator*>(*parameter),
                           locatedValue(value1, length1), locatedValue(value2, length2));
}

int vh_compare_located_keys(const unsigned char* value1, const unsigned char* value2,
                            const int32_t* length1, const int32_t* length2, void** parameter) {
  return compareTextValues(static_cast<const DelimitedKeyLocator*>(*parameter),
                           locatedValue(value1, length1), locatedValue(value2, length2));
}

DelimitedKeyCompare vh_located_key_routine(DelimitedKeyCompare routine, const void* parameter) {
  DelimitedKeyCompare located = nullptr;
  if (routine == &vh_compare_delimited_keys) located = &vh_compare_located_keys;
  if (routine == &vh_compare_delimited_numbers) located = &vh_compare_located_numbers;
  if (routine == &vh_compare_delimited_dates) located = &vh_compare_located_dates;
  if (routine == &compareDelimitedCollatedKeys) located = &compareLocatedCollatedKeys;
  if (routine == &compareDelimitedWeighedKeys) located = &compareLocatedWeighedKeys;
  if (routine == &compareDelimitedWideKeys) located = &compareLocatedWideKeys;
  if (routine == &compareDelimitedWideNumbers) located = &compareLocatedWideNumbers;
  if (routine == &compareDelimitedWideDates) located = &compareLocatedWideDates;
  if (routine == &compareDelimitedWideWeighedKeys) located = &compareLocatedWideWeighedKeys;
  // Only these routines' parameter is a locator. A value of two- or four-byte characters is
  // compared in its record unless only a located value knows its input's delimiters, or it is
  // built (kept built once per record, not built again for each comparison).
  const auto* locator = static_cast<const DelimitedKeyLocator*>(parameter);
  if (located == nullptr || locator == nullptr ||
      (locator->width > 1 && locator->perSource == nullptr && !locator->built))
    return nullptr;
  return located;
}

int vh_located_key_compares_bytes(DelimitedKeyCompare located, const void* parameter,
                                  uint8_t pad) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(parameter);
  return located == &vh_compare_located_keys && locator != nullptr &&
                 !locator->analyseEnclosure && !locator->nullIfBlank && locator->fill == pad
             ? 1
             : 0;
}

int32_t vh_located_key_prefix_bytes(DelimitedKeyCompare located, const void* parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(parameter);
  // (A value of two- or four-byte characters is weighed as the locale's characters only as it
  // is compared.)
  return located == &compareLocatedCollatedKeys && locator != nullptr &&
                 !vh_wide_locale_reads(locator->wideLocale) &&
                 (locator->collate == &vh_locale_compare_lengths ||
                  locator->collate == &vh_locale_compare_weighted ||
                  locator->collate == &vh_compare_weight_strings)
             ? kLocatedPrefixBytes
             : 0;
}

void vh_located_key_prefix(const void* parameter, const unsigned char* value, int32_t lengthWord,
                           unsigned char* to) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(parameter);
  std::memset(to, 0, kLocatedPrefixBytes);
  const DelimitedKeyValue found = locatedValue(value, &lengthWord);
  if (locator->collate == &vh_compare_weight_strings && found.closing < 0) {
    // A sequence's transform weighs a value as it reads it (filled, where it is compared filled):
    // its first weights only, whatever its length.
    to[0] = 1;
    if (locator->nullIfBlank && vh_is_blank_value(locator->blanks, found.data, found.length))
      return;
    int32_t n = found.length;
    const unsigned char* bytes = found.data;
    thread_local std::vector<unsigned char> filled;
    if (locator->filledLength > 0) bytes = filledText(locator, bytes, &n, &filled);
    vh_first_level_weights(static_cast<const CollationTable*>(locator->collateParameter), bytes,
                           n, to + 1, kLocatedPrefixBytes - 1);
    return;
  }
  // A longer value is left without weights: strxfrm weighs all of it at every level, which
  // costs more than the comparisons strcoll stops at their first difference.
  if (found.length > kLongestWeighedValue || locator->filledLength > kLongestWeighedValue) return;
  to[0] = 1;
  if (locator->nullIfBlank && vh_is_blank_value(locator->blanks, found.data, found.length)) return;
  unsigned char unenclosed[kLongestWeighedValue];
  int32_t n = found.length;
  const unsigned char* bytes = found.data;
  if (found.closing >= 0) {
    n = 0;
    int32_t at = 0;
    for (int byte; (byte = nextEnclosedByte(found, &at)) >= 0;)
      unenclosed[n++] = static_cast<unsigned char>(byte);
    bytes = unenclosed;
  }
  // A value compared filled to a length is weighed so (filledText), as it is compared.
  thread_local std::vector<unsigned char> filled;
  if (locator->filledLength > 0) bytes = filledText(locator, bytes, &n, &filled);
  if (locator->collate == &vh_compare_weight_strings) {  // an enclosed value
    vh_first_level_weights(static_cast<const CollationTable*>(locator->collateParameter),
                           bytes, n, to + 1, kLocatedPrefixBytes - 1);
    return;
  }
  // strxfrm reads a text ended by a NUL (a NUL inside the value ends its first part, which
  // strcoll compares first too).
  char text[kLongestWeighedValue + 1];
  thread_local std::vector<char> weights(1024);
  if (locator->collate == &vh_locale_compare_weighted) {
    // The task's changes to the locale's order first: each byte replaced by its weight, the
    // ignored ones dropped, as vh_locale_compare_weighted weighs a value before collating it.
    const auto* changes = static_cast<const CollationTable*>(locator->collateParameter);
    int32_t kept = 0;
    for (int32_t k = 0; k < n; ++k) {
      if (changes->lengths == nullptr || changes->lengths[bytes[k]] != 0)
        text[kept++] = static_cast<char>(changes->weights[bytes[k]]);
    }
    n = kept;
  } else if (n > 0) {
    std::memcpy(text, bytes, static_cast<size_t>(n));
  }
  text[n] = 0;
  size_t need = std::strxfrm(weights.data(), text, weights.size());
  if (need >= weights.size()) {
    weights.resize(need + 1);
    need = std::strxfrm(weights.data(), text, weights.size());
  }
  // The first level's weights end at the byte 1 that parts the levels (or at their end).
  for (int32_t k = 0; k + 1 < kLocatedPrefixBytes && static_cast<size_t>(k) < need; ++k) {
    const auto w = static_cast<unsigned char>(weights[k]);
    if (w <= 1) break;
    to[k + 1] = w;
  }
}

void vh_delimited_key_span(const void* parameter, const unsigned char* record, int32_t length,
                           int32_t* start, int32_t* valueLength, uint16_t source) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(parameter);
  if (locator->width > 1) {
    // Its enclosing pair marked by the pair's closing character (locatedWideValue).
    int32_t pair = -1;
    const WideKeyValue value = wideKeyValue(locator, record, length, source, &pair);
    const int32_t read =
        locator->perSource != nullptr && source < locator->sourceCount ? source : 0;
    *start = static_cast<int32_t>(value.data - record);
    *valueLength = value.length;
    if (pair >= 0)
      *valueLength |= locator->pairMarks[read * locator->pairsPerSource + pair]
                      << kLocatedLengthBits;
    return;
  }
  // A built value lies in no record: the key area keeps it in the variable section.
  if (locator->built) vhinterr("vh_delimited_key_span", 1);
  // An enclosed value is kept without its enclosing characters, its closing character marked in
  // the length word (locatedValue).
  const DelimitedKeyValue value = delimitedKeyValue(locator, record, length, source);
  *start = static_cast<int32_t>(value.data - record);
  *valueLength = value.length | ((value.closing + 1) << kLocatedLengthBits);
}

int vh_delimited_keys_per_source(const void* parameter) {
  return static_cast<const DelimitedKeyLocator*>(parameter)->perSource != nullptr ? 1 : 0;
}

int vh_delimited_key_built(const void* parameter) {
  return static_cast<const DelimitedKeyLocator*>(parameter)->built ? 1 : 0;
}

void vh_keep_delimited_key_as_read(void* parameter) {
  static_cast<DelimitedKeyLocator*>(parameter)->keptAsRead = true;
}

int vh_delimited_key_kept(const void* parameter) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(parameter);
  return locator->keptAsRead && !locator->built ? 1 : 0;
}

int32_t vh_keep_delimited_key(const void* parameter, const unsigned char* record,
                              int32_t length, uint16_t source, unsigned char* out,
                              int32_t* marks) {
  int32_t start = 0;
  int32_t word = 0;
  vh_delimited_key_span(parameter, record, length, &start, &word, source);
  const int32_t bytes = word & kLocatedLengthMask;
  if (bytes > 0) std::memcpy(out, record + start, static_cast<size_t>(bytes));
  *marks = word & ~kLocatedLengthMask;
  return bytes;
}

int32_t vh_built_delimited_key_room(const void* parameter, int32_t length) {
  return vh_built_span_room(length, static_cast<const DelimitedKeyLocator*>(parameter)->joinerLength);
}

int32_t vh_build_delimited_key(const void* parameter, const unsigned char* record,
                               int32_t length, uint16_t source, unsigned char* out) {
  const auto* locator = static_cast<const DelimitedKeyLocator*>(parameter);
  const DelimitedScanInfo* info = infoOfSource(locator, source);
  const int32_t from = info->recordStart < length ? info->recordStart : length;
  if (locator->spanJoiner != nullptr)
    return vh_build_delimited_span(info->scanner, locator->position, locator->analyseEnclosure,
                                   record + from, length - from, locator->spanJoiner,
                                   locator->spanJoinerLength, out);
  const std::string& joiner = info->scanner->separatorScanner().getSeparator();
  return vh_build_delimited_span(info->scanner, locator->position, locator->analyseEnclosure,
                                 record + from, length - from, joiner.data(),
                                 static_cast<int32_t>(joiner.size()), out);
}
