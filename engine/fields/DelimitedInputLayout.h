// The delimited fields of the current record: each delimited field of an input record is located
// once, when the record is bound as a thread's current record (recordinstance_bind_layout), into a
// LocatedField entry with its offset, length and enclosure; every later reference to a delimited
// field of that record reads the entry. A range of delimited fields (from a character position in
// one field to a position in a later field) is cut from the entries.
//
// Invariants: a layout's LocatedField array holds at least fieldCount entries; locating writes
// exactly fieldCount entries and allocates nothing; an entry of a field the record lacks has
// offset -1 and length 0.
#pragma once

#include <cstdint>

class DelimitedFieldScanner;
class RecordDescriptor;
struct DelimitedScanInfo;
struct RecordInstance;
struct ValueEvaluationState;

// The location of one delimited field in the current record.
struct LocatedField {
  int32_t offset;           // -1: the record has no such field
  int32_t length;           // bytes of the field, separators excluded
  int32_t enclosed;         // 1: starts (after optional blanks) with an opening character
  const uint8_t* opening;   // the opening character in the record
  int32_t openingOffset;    // from the field's start
  const uint8_t* closing;   // the closing character that belongs to the opening one
  int32_t stillOpen;        // 1: the record ended before the closing character
  int32_t closingOffset;    // of the closing character (or of the field's end when still open)
  int32_t doubledClosings;  // doubled closing characters inside the field
};

// The delimited-input description of one input.
struct DelimitedInputLayout {
  int32_t hasSeparator;
  const uint8_t* separator;
  int32_t separatorLength;
  uint8_t separatorByte;
  uint8_t blanks[2];        // space and tab in the input's encoding
  int32_t blankCount;       // 2
  int32_t bytesPerCharacter;
  int32_t blankSeparated;   // fields are separated by runs of blanks
  LocatedField* fields;     // capacity entries
  int32_t capacity;
  int32_t fieldCount;       // fields to locate per record
  int32_t startOffset;      // of the first field in the record
  int32_t enclosingDefined;
  const uint8_t* opens;     // 256 flags: opening characters
  const uint8_t* closingOf; // 256 entries: the closing character of each opening one
  // Characters of two or four bytes (bytesPerCharacter): blank then tab, and the enclosing
  // pairs, each its opening then its closing character (pairCount pairs); the byte tables above
  // serve one-byte characters only.
  const uint8_t* wideBlanks;
  const uint8_t* pairs;
  int32_t pairCount;
  DelimitedFieldScanner* scanner;
  RecordDescriptor* descriptor;
  void* processedRecordInformation;  // VarnholtProcessedRecordInformation
  const DelimitedScanInfo* source;   // the input's descriptor the layout was made from
};

// The rules a layout locates its fields by.
enum DelimitedLocatingRule : int32_t {
  kLocateWholeRecord = 0,
  kLocateBlankRuns = 1,
  kLocateSingleSeparator = 2,
  kLocateSeveralByteSeparator = 3,
  kLocateEnclosed = 4,
  kLocateWideCharacters = 5,
};

// Fills a layout from an input's delimited-record descriptor (no fields to locate yet).
void delimitedinputlayout_init(DelimitedInputLayout* layout, const DelimitedScanInfo* info);

// Makes room for count fields (set-up time: the array is grown from the general area, never per
// record) and makes count the number of fields located per record when it is larger.
void delimitedinputlayout_reserve(DelimitedInputLayout* layout, int32_t count);

// The rule the layout selects: characters of two or four bytes, the wide-character rule (the
// whole-record rule without separator and enclosing characters); enclosing characters defined,
// the enclosed rule; a separator of 2 bytes or more, the several-byte rule; no separator, the
// whole-record rule; blank-separated, the blank-runs rule; else the single-separator rule.
// Character positions of a range count characters of the layout's width.
DelimitedLocatingRule delimitedinputlayout_rule(const DelimitedInputLayout* layout);

// Locates the layout's fieldCount fields of a record into its LocatedField array.
void delimitedinputlayout_locate(DelimitedInputLayout* layout, const uint8_t* data,
                                 int32_t length);

// A range of delimited fields (field indexes 0-based, character positions 0-based).
struct DelimitedRangeReference {
  int32_t firstField;
  int32_t startPosition;   // in the first field
  int32_t skipFirst;       // 1: leading blanks of the first field are passed over
  int32_t lastField;       // negative: up to the end of the record
  int32_t endPosition;     // in the last field; negative: the whole field
  int32_t skipLast;
};

// What a range extraction tells beside the value's bytes.
struct DelimitedRangeInfo {
  int32_t spansSeparators;  // 1: the value spans separators (the separator description applies)
  int32_t missing;          // 1: the first field is absent
  int32_t enclosed;         // 1: the value is an enclosed field with its enclosing characters
  uint8_t opening;
  uint8_t closing;
  int32_t doubledClosings;
  int32_t lastIndex;        // length - 1 of an enclosed value
  int32_t fieldOffset;      // the first field's offset and length (for messages)
  int32_t fieldLength;
};

// Where the separators between the fields of a value that spans several delimited fields lie:
// count separators of length bytes each, at the given offsets from the value's first byte
// (ascending). A separator character inside an enclosed field is data and has no entry. A writer
// with a separator of its own replaces each (SpanSeparators travel with the value, see
// ValueResultFormat).
struct SpanSeparators {
  const int32_t* offsets;
  int32_t count;
  int32_t length;
};

// A growable buffer that range extraction writes added bytes into, and the notes of the
// separators of the last span extracted; kept between records, grown only for a longer value or
// a span of more fields.
struct DelimitedRangeBuffer {
  uint8_t* bytes;
  int32_t capacity;
  int32_t* separatorOffsets;
  int32_t separatorCapacity;
  SpanSeparators separators;
};

// The plain bytes of a range of the located fields of a record (enclosing characters are data):
// *value and *length point into the record. Returns the count: 1, plus the fields absent at the
// end of a range of several fields; with no last field 1.
int32_t delimitedrange_locate(const DelimitedRangeReference* range,
                              const DelimitedInputLayout* layout, const uint8_t* data,
                              int32_t length, const uint8_t** value, int32_t* valueLength,
                              DelimitedRangeInfo* info);

// The bytes of a range with enclosing characters honoured: a whole enclosed field with its
// enclosing characters (the closing one appended when the record ended inside it), a piece of an
// enclosed field taken from its text with the doubled closing characters undone (enclosed again
// unless an end position is given and both skip flags are equal). Bytes that must be added are
// written into buffer, which grows only when too small. The separators between the fields of a
// span are noted in buffer->separators (those inside an enclosed field are data). Returns the
// count as above (0 for a plain piece of an enclosed field).
int32_t delimitedrange_extract(const DelimitedRangeReference* range,
                               const DelimitedInputLayout* layout, const uint8_t* data,
                               int32_t length, DelimitedRangeBuffer* buffer,
                               const uint8_t** value, int32_t* valueLength,
                               DelimitedRangeInfo* info);

// Notes in buffer->separators where the separators between the located fields of a range lie
// in a value cut from the record as it stands (delimitedrange_locate), the value starting at
// valueOffset of the record: none for a range of one field, for fields separated by runs of
// blanks, or when the value holds no separator. Answers the notes, or null when there are none.
// (delimitedrange_extract notes the separators of every value it answers itself.)
const SpanSeparators* delimitedrange_note_separators(const DelimitedRangeReference* range,
                                                     const DelimitedInputLayout* layout,
                                                     int32_t valueOffset, int32_t valueLength,
                                                     DelimitedRangeBuffer* buffer);

// An enclosed value without its enclosing characters, each doubled closing character once: the
// text is written to out (room bytes at least length - 2) and its length returned. A value that
// does not start with the opening character is copied unchanged; a value without its closing
// character (the record ended inside it) loses only the opening one.
int32_t delimitedrange_reduce(const uint8_t* value, int32_t length, uint8_t opening,
                              uint8_t closing, uint8_t* out);
