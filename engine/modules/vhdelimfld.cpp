// Delimited fields and code-base values; see vhdelimfld.h.
//
// A field is found by walking the record's separators from its start with the input's field
// scanner (its const search, so that workers may share it); nothing is allocated per record.
#include "engine/modules/vhdelimfld.h"

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/definitions/vhrvfld.h"
#include "engine/modules/RecordInstance.h"
#include "engine/sort/vhrecproc.h"
#include "engine/sort/vhrpini.h"

namespace {

// The delimited-record descriptor of the input the record came from, or none.
const DelimitedScanInfo* delimitedInfoOf(const RecordInstance* record) {
  const RecordProcessingControl* control = vhrpini_get_control();
  if (control == nullptr || control->inputs == nullptr || control->inputCount <= 0) return nullptr;
  // An index at or past the input count falls back to input 0, which exists because the count was
  // tested above to be greater than 0.
  const int32_t input = record->inputIndex < control->inputCount ? record->inputIndex : 0;
  const RecLevelProcInfo* info = control->inputs[input];
  if (info == nullptr || info->format == nullptr) return nullptr;
  // The code tells which structure format points to, so each cast must stay with its own code. A
  // code without a case here gives null, on which locate raises.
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

}  // namespace

// Walks the fields from the record's start with one separator search each, notes where the value
// begins at the start field and answers once the end field is reached. With a one-byte separator,
// record "a,bb,ccc" and position {1, 0, 0, 0, -1, 0}, the end field 0 lies below the start field
// and becomes 1. Field 1 begins at byte 2 and its separator is at byte 4, so the span is start 2,
// length 2 and the answer is 2.
int vh_find_delimited_field(const DelimitedFieldScanner* scanner, const char* record,
                            int32_t length, const int32_t position[6], bool analyseEnclosure,
                            DelimitedFieldSpan* span) {
  *span = DelimitedFieldSpan{};
  const FieldSeparatorScanner& finder = scanner->separatorScanner();
  // A null pointer here switches the analysis off, and every field then counts as not enclosed.
  const EnclosedFieldScanner* enclosing = analyseEnclosure ? scanner->enclosedScanner() : nullptr;
  const char* end = record + length;
  const int32_t separatorLength = static_cast<int32_t>(finder.separatorLength());
  // At least 1, or the loops that skip blanks below would never advance.
  const int32_t width = scanner->width() > 0 ? scanner->width() : 1;
  const int32_t startField = position[0];
  const int32_t endField = position[3] >= startField ? position[3] : startField;
  const char* fieldStart = record;
  const char* valueStart = nullptr;
  for (int32_t field = 0;; ++field) {
    EnclosureAnalysis analysis{};
    const char* from = fieldStart;
    if (enclosing != nullptr) {
      enclosing->analyseField(fieldStart, end, &analysis);
      // The search for the separator starts at the closing offset, so separators before it are
      // passed over as data.
      if (analysis.enclosed != 0) from = fieldStart + analysis.closingOffset;
    }
    // The start is held at the record's end so that the search is never handed a range that begins
    // behind it.
    const char* separator = finder.findSeparator(from < end ? from : end, end);
    if (field == startField) {
      span->found = 1;
      span->enclosed = analysis.enclosed;
      const char* p = fieldStart;
      if (position[2] != 0) {  // NOBLANK: the offset counts from the first non-blank
        while (p < separator && (*p == ' ' || *p == '\t')) p += width;
      }
      p += position[1];
      // Skipping blanks and adding the offset can carry p past the separator. The value is then
      // empty and lies at the separator instead of reaching into the next field.
      valueStart = p < separator ? p : separator;
    }
    if (field == endField) {
      const char* valueEnd = separator;
      // The first test fails when the end field was raised to the start field above, and the
      // last-byte words are then ignored.
      if (position[3] >= startField && position[4] >= 0) {
        const char* p = fieldStart;
        if (position[5] != 0) {
          while (p < separator && (*p == ' ' || *p == '\t')) p += width;
        }
        // The word names the last byte that belongs to the value, hence the 1. In field "abcdef" a
        // start offset of 1 and a last byte of 3 give "bcd".
        p += position[4] + 1;
        if (p < valueEnd) valueEnd = p;
      }
      span->start = static_cast<int32_t>(valueStart - record);
      // A last byte in front of the value's start gives length 0, not a negative length.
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
  // The start field was there but the end field was not, so the value runs to the record's end and
  // shortRecord stays 0. With record "a,b", start field 1 and end field 3 the span is start 2,
  // length 1.
  span->start = static_cast<int32_t>(valueStart - record);
  span->length = static_cast<int32_t>(end - valueStart);
  return startField + 1;
}

namespace {

// Shared by both entry points. The marks in format are set to 1 or left as they are, never
// cleared, so a caller that reads them must have initialised them.
int locate(RecordInstance* record, ValueResultFormat* format, const unsigned char** value,
           int32_t* length, const ProcessingDescriptor* node, bool enclosed) {
  const DelimitedScanInfo* info = delimitedInfoOf(record);
  // Inputs whose delimiters the record-processing set-up gave no descriptor cannot be scanned.
  if (info == nullptr || info->scanner == nullptr) vh_raise_not_built();
  int32_t position[6];
  // The node's first six slots hold the position words in the order vh_find_delimited_field reads
  // them.
  for (int i = 0; i < 6; ++i) position[i] = static_cast<int32_t>(node->slot[i].word);
  DelimitedFieldSpan span;
  // A separator inside an enclosed field is data whichever kind of node asks for the field.
  const bool analyse = enclosed || info->scanner->enclosedScanner() != nullptr;
  const int found =
      vh_find_delimited_field(info->scanner, record->data, record->length, position, analyse, &span);
  *value = reinterpret_cast<const unsigned char*>(record->data) + span.start;
  *length = span.length;
  if (span.shortRecord != 0) format->shortRecord = 1;
  // A plain node leaves the marks alone even when the field was enclosed. The bytes are not
  // stripped here, so with offset 0 the value still begins with the enclosing character.
  if (enclosed && span.enclosed != 0) {
    format->enclosed = 1;
    format->enclosingLength = 1;
  }
  return found;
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

void vhrvecfl_evaluate_value(ProcessingDescriptor*, RecordInstance*, ValueEvaluationState*,
                             const unsigned char**, int32_t*, ValueResultFormat*, int32_t*) {
  vh_raise_not_built();
}
