// Fields of delimited records and values of the shared code base for the record under
// evaluation, as value extraction asks for them.
//
// Values read delimited fields from the record's located fields (DelimitedInputLayout.h); keys
// find their fields per comparison with the input's field scanner. An input without a
// delimited-record descriptor ends the run with message 1402.
#pragma once

#include <cstdint>
#include <cstring>

class DelimitedFieldScanner;
struct DelimitedScanInfo;
struct FieldEncodingDescriptor;
struct FieldProcessingInfo;
struct KeyCompareItem;
struct KeyNode;
struct ProcessingContext;
struct ProcessingDescriptor;
struct RecordInstance;
struct ValueEvaluationState;
struct ValueResultFormat;

// Where a delimited field lies in a record: start and length; found 0 when the record has fewer
// fields than the start field (the span is empty at the record's end, shortRecord 1); enclosed
// when the start field begins with an enclosing character.
struct DelimitedFieldSpan {
  int32_t start;
  int32_t length;
  int32_t found;
  int32_t enclosed;
  int32_t shortRecord;
};

// The delimited-record descriptor of source input (the first for an index beyond the sources),
// or none when the run's inputs are not delimited. Under an input reformat that keeps several
// delimited fields, the descriptor of the input's reshaped records (fields counted from the
// first kept delimited field's place).
const DelimitedScanInfo* vh_input_delimited_info(int32_t input);

// Finds the field that the six position words describe (0-based): start field, byte offset in
// it, 1 when the offset counts from its first non-blank; end field (below the start field: the
// start field alone), last byte in it (-1: to the field's end), 1 when that counts from its first
// non-blank. Offsets beyond a field stop at its end. With analyseEnclosure a separator inside an
// enclosed field is not one. Answers the 1-based start field, 0 when the record has none.
int vh_find_delimited_field(const DelimitedFieldScanner* scanner, const char* record,
                            int32_t length, const int32_t position[6], bool analyseEnclosure,
                            DelimitedFieldSpan* span);

// Turns the character offsets of the six position words into the byte offsets
// vh_find_delimited_field takes, in records of width bytes a character.
inline void vh_widen_delimited_position(int32_t position[6], int32_t width) {
  if (width <= 1) return;
  position[1] *= width;
  if (position[4] >= 0) position[4] = (position[4] + 1) * width - 1;
}

// 1 when the six position words take a piece of one field (an offset within it, its blanks
// passed first, or an end within it) rather than the whole field or a span of several fields.
inline bool vh_delimited_piece(const int32_t position[6]) {
  const bool single = position[3] <= position[0];
  return single && (position[1] > 0 || position[2] != 0 ||
                    (position[3] == position[0] && (position[4] >= 0 || position[5] != 0)));
}

// The piece that such position words take of an enclosed field of one-byte characters, counted
// in the characters of the field's text (a doubled closing character is one), as the field's
// own value reads it: text and length are the field's text between its enclosing characters as
// the record holds it, closing the character it holds doubled. Answers the piece's start within
// text and its length in *pieceLength, its doubled closing characters still doubled.
int32_t vh_enclosed_piece(const unsigned char* text, int32_t length, int closing,
                          const int32_t position[6], int32_t* pieceLength);

// The piece such position words (widened: vh_widen_delimited_position) take of an enclosed field
// of two- or four-byte characters, counted in whole characters of its text (a doubled closing
// character is one): text and length are the field's text between its enclosing characters,
// closing the encoded closing character (of the scanner's width). Answers as vh_enclosed_piece.
int32_t vh_wide_enclosed_piece(const DelimitedFieldScanner* scanner, const unsigned char* text,
                               int32_t length, const uint8_t* closing,
                               const int32_t position[6], int32_t* pieceLength);

// A span of several delimited fields as it compares: the bytes its position words take of the
// record (scanner: its input's, of one, two or four bytes a character; offsets in bytes of whole
// characters), each field read with enclosing characters (analyseEnclosure) as its text without
// them, a doubled closing character once (one character of the scanner's width), and the fields
// parted by joiner (joinerLength bytes; the separator of the record's own input, as the record
// holds its fields). Fields parted by runs of blanks are parted by the joiner alone, the run in
// front of each later field left out (the first field's own leading blanks stay, as it is
// found). out holds at least
// vh_built_span_room bytes; answers the span's length (0 when the record lacks its first field).
int32_t vh_build_delimited_span(const DelimitedFieldScanner* scanner, const int32_t position[6],
                                bool analyseEnclosure, const unsigned char* record,
                                int32_t length, const char* joiner, int32_t joinerLength,
                                unsigned char* out);

// 1 when a span of several delimited fields is built as it compares (vh_build_delimited_span)
// rather than found where it lies: the field is read with enclosing characters (enclosedField,
// or the pairs of an input: first, or one of the count inputs of a run whose inputs' delimiters
// differ, a null entry reading with first) or the inputs' separators differ; its fields are
// parted by each record's own input's separator, of any width. A built span's *longestSeparator
// (none: not asked) is the longest of first's and the inputs' separators, the joiner's room
// vh_built_span_room allows for.
// With a joiner (joinerLength bytes; a join parts the spans of both its sides by one separator)
// every record's span is parted by it instead: the span is built where it is read with enclosing
// characters or where first's or an input's separator is not the joiner (a span of one-byte
// characters whose fields the joiner parts already lies in each record as it compares).
// *longestSeparator is then the joiner's length.
bool vh_delimited_span_built(const DelimitedScanInfo* first,
                             const DelimitedScanInfo* const* inputs, int32_t count,
                             bool enclosedField, int32_t* longestSeparator = nullptr,
                             const char* joiner = nullptr, int32_t joinerLength = 0);

// The bytes a span built from a record of length bytes may take with a joiner of joinerLength.
inline int32_t vh_built_span_room(int32_t length, int32_t joinerLength) {
  return (length + 1) * (joinerLength > 1 ? joinerLength : 1);
}

// vh_find_delimited_field for a whole field (0-based) of a record whose fields one separator
// byte parts, enclosing characters not looked at (inline: keys and summaries find their fields
// by it record by record).
inline int vh_find_separated_field(const char* record, int32_t length, int32_t field,
                                   char separator, DelimitedFieldSpan* span) {
  *span = DelimitedFieldSpan{};
  const char* p = record;
  const char* end = record + length;
  for (int32_t n = 0; n < field; ++n) {
    const void* hit = std::memchr(p, separator, static_cast<size_t>(end - p));
    if (hit == nullptr) {
      span->start = length;
      span->shortRecord = 1;
      return 0;
    }
    p = static_cast<const char*>(hit) + 1;
  }
  const void* hit = std::memchr(p, separator, static_cast<size_t>(end - p));
  span->found = 1;
  span->start = static_cast<int32_t>(p - record);
  span->length = static_cast<int32_t>((hit != nullptr ? static_cast<const char*>(hit) : end) - p);
  return field + 1;
}

// A field of a blank-separated record (scanner modes 2 and 3) holds the blanks (either blank
// character) that part it from the field before: moves the span of a found field of record past
// them, so that it holds the field's value. Spans of other records stay as they are.
void vh_delimited_value_span(const DelimitedFieldScanner* scanner, const unsigned char* record,
                             DelimitedFieldSpan* span);

// The bytes and length of the delimited field that node describes in the current record.
// Returns the number of the field found.
int vh_locate_delimited_field(RecordInstance* record, ValueResultFormat* format,
                              const unsigned char** value, int32_t* length,
                              const ProcessingDescriptor* node);

// As vh_locate_delimited_field for records with enclosing characters; marks the result format
// as enclosed (enclosing length 1) when the field had enclosing characters.
int vh_locate_enclosed_field(RecordInstance* record, ValueResultFormat* format,
                             const unsigned char** value, int32_t* length,
                             const ProcessingDescriptor* node);

// Keys over delimited fields are compared where the fields lie: the key part spans the whole
// record and its routine finds the field in each of the two records it compares (as GNU sort
// does for -k). Nothing is built per record, so the records travel through memory loads,
// sortwork and the merge unchanged. The part's routineSet word carries this mark.
constexpr int32_t kDelimitedKeyRoutineSet = 2;

// Sets up part as such a key when the field is a delimited or enclosed field (descriptor kinds
// 7 and 21) of character data in byte order or an unsigned display decimal (compared as its
// bytes), or an edited numeric or a number in scientific notation (compared by value), or a
// datetime given its mask reader (vh_datetime_key_parameter), without null indication and the
// inputs have a delimited-record descriptor: compare code 18 over the whole record of the
// compared side.
// Character data running to its field's end (no length of its own) collated by the LC_COLLATE
// locale (as it stands or changed by the task one byte a byte) or by a sequence's weight strings
// is such a key too: its values compare at their own lengths, as the variable section would
// compare them, and so is a span of whole fields. With atOwnLength a field of a given length
// within one field (of one-byte characters where the inputs have enclosing characters) is
// collated so too: its value within that length at its own length. A piece of a field read with
// enclosing characters is the piece of the field's text (its offsets counted in the text's
// characters); a span of several fields read so, or of inputs whose separators differ, is
// built from its fields (vh_delimited_key_built).
// With filledLength (a field without a length of its own collated by the locale, or in one-byte
// characters by a sequence's weight strings) each value is compared by its locale weights (its
// weight strings) filled with the fill byte to that length, the bytes beyond it that weigh as the
// fill byte left out; so is a field of a given length in one-byte characters weighed by a
// sequence's weight strings, in inputs without enclosing characters, its value within that
// length filled to filledLength. Answers false, leaving the part alone, for every other field.
// With a spanJoiner (spanJoinerLength bytes: a join side's sort, whose join parts the spans of
// both sides by one separator) a span of several fields is parted by it in every record
// (vh_delimited_span_built with that joiner).
// A dimension of a multi-level aggregation (aggregationDimension) compared by a caller's routine
// is handed to it filled with the records' blank to their longest length, as the dimension's
// hierarchies hand their elements to it.
// With wideWeighed a field of two- or four-byte characters within one field, without enclosing
// characters, weighed by a sequence's table (a join key whose partner at a fixed place of such
// records is weighed by it a byte at a time) is weighed byte by byte where it lies, to its
// field's end or within its given length, the shorter value filled with the fill character
// (the encoding's blank for a blank fill byte), each of its bytes weighed too.
bool vh_setup_delimited_key_part(const FieldProcessingInfo* info,
                                 const ProcessingContext* compared, KeyNode* part,
                                 int16_t* compareCode, void* dateReader = nullptr,
                                 bool atOwnLength = false, int32_t filledLength = 0,
                                 const char* spanJoiner = nullptr, int32_t spanJoinerLength = 0,
                                 bool aggregationDimension = false, bool wideWeighed = false);

// Gives the compare item of a part set up above its routine and parameter; false for other parts.
bool vh_delimited_key_item(const KeyNode* part, KeyCompareItem* item);

// UTF-16 or UTF-32 text compared as its encoding orders its code points, a shorter value as
// though filled with the encoding's blanks to the longer's length (a value and the same value
// with blanks behind it are equal); under Unicode collation as whole values filled to length
// bytes. The form for text of encoding: none when the encoding has no blank of its own, or
// under collation without a routine or a length.
struct UnicodeFilledForm;
UnicodeFilledForm* vh_unicode_filled_form(const FieldEncodingDescriptor* encoding, int32_t length);
// A copy of the form with a comparison context of its own (each worker compares with its own),
// and its release.
UnicodeFilledForm* vh_unicode_filled_form_copy(const UnicodeFilledForm* form);
void vh_unicode_filled_form_free(UnicodeFilledForm* form);
// Two values by the form (the parameter): below, at or above 0.
int vh_compare_unicode_filled(const unsigned char* a, const unsigned char* b,
                              const int32_t* lengthA, const int32_t* lengthB, void** parameter);

// The key compare routine of such parts: finds the field in both records (an enclosed value
// without its enclosing characters, a doubled closing character counting once) and compares the
// bytes, the shorter value padded with the key fill byte. A record without the field has an
// empty value.
// The same for an edited numeric field: the values found (without enclosing characters) are
// compared by value as edited numbers (vh_compare_edited_numeric); a record without the field
// has an empty value, which compares as zero. A field in scientific notation is compared so by
// vh_compare_scientific_key (an empty value is no number and orders first).
int vh_compare_delimited_numbers(const unsigned char* record1, const unsigned char* record2,
                                 const int32_t* length1, const int32_t* length2,
                                 void** parameter);
// The same for a datetime field: the values found are compared by their date and time
// (vh_compare_datetime_key); a record without the field has an empty value, which is no date.
int vh_compare_delimited_dates(const unsigned char* record1, const unsigned char* record2,
                               const int32_t* length1, const int32_t* length2, void** parameter);

int vh_compare_delimited_keys(const unsigned char* record1, const unsigned char* record2,
                              const int32_t* length1, const int32_t* length2, void** parameter);

// Keys built into the area before the record (engine/sort/vhkeyarea.h): the field of such a part
// is found once, when the record is stored, and its place and length kept in the area; the
// comparisons then read the value where the area points. The routines below compare two values
// so located as the routines above compare the fields they find.
int vh_compare_located_keys(const unsigned char* value1, const unsigned char* value2,
                            const int32_t* length1, const int32_t* length2, void** parameter);
int vh_compare_located_numbers(const unsigned char* value1, const unsigned char* value2,
                               const int32_t* length1, const int32_t* length2, void** parameter);
int vh_compare_located_dates(const unsigned char* value1, const unsigned char* value2,
                             const int32_t* length1, const int32_t* length2, void** parameter);

// The located routine of a part compared by one of the routines over whole records above (or
// the collated text's), with that routine's parameter; none for other routines.
using DelimitedKeyCompare = int (*)(const unsigned char*, const unsigned char*, const int32_t*,
                                    const int32_t*, void**);
DelimitedKeyCompare vh_located_key_routine(DelimitedKeyCompare routine, const void* parameter);

// 1 when the values a part with that located routine and parameter locates compare as their
// bytes, the shorter padded with pad: character data read without enclosing analysis whose fill
// byte is pad. The sort core then compares them itself (its located kinds with the pad rule).
int vh_located_key_compares_bytes(DelimitedKeyCompare located, const void* parameter,
                                  uint8_t pad);

// The longest delimited field of a given length weighed by a sequence's table whose weights the
// key area holds (engine/sort/vhgreci); a longer one is weighed where it lies, as a field without
// a length of its own is.
constexpr int32_t kLongestWeighedCopy = 256;

// The longest text found in each record (not at a fixed place) whose weights by the LC_COLLATE
// locale the key area holds (engine/sort/vhgreci); a longer field of two- or four-byte
// characters of a given length is weighed where it lies, filled to its length.
constexpr int32_t kLongestFoundLocaleText = 256;

// Text collated by the LC_COLLATE locale, as it stands or changed by the task one byte a byte (a
// field without a length of its own), takes the first weights of its value (so changed) in the
// area beside its slot: a byte 1, then the bytes strxfrm gives before its first level ends, at
// most kLocatedPrefixBytes - 1 of them, 0 bytes after them (a null when blank: all 0). A value
// longer than kLongestWeighedValue bytes is not weighed: its prefix is all 0. Text collated by a
// sequence's transform takes its first level's weights so (vh_first_level_weights), of a value
// of any length (an enclosed one of at most kLongestWeighedValue bytes). Two weighed values
// whose prefixes differ are ordered by them as strcoll orders the values (the first level decides
// wherever it differs; the later levels of glibc's strxfrm and strcoll disagree for some values
// holding blanks and '-'); any other two by the located routine.
constexpr int32_t kLocatedPrefixBytes = 32;
constexpr int32_t kLongestWeighedValue = 64;

// kLocatedPrefixBytes when values located by that routine with that parameter take a prefix of
// their weights (above), else 0.
int32_t vh_located_key_prefix_bytes(DelimitedKeyCompare located, const void* parameter);

// Writes the prefix of the located value (its first byte value, its length word as
// vh_delimited_key_span gives it) into kLocatedPrefixBytes bytes at to. Allocates nothing
// after the thread's buffers have grown to the longest value.
void vh_located_key_prefix(const void* parameter, const unsigned char* value, int32_t lengthWord,
                           unsigned char* to);

// Where such a part's field lies in a record of length bytes: its first byte from the record's
// start and its length (an empty value at the record's end when the record has no such field).
// A value read with enclosing characters is located without them, and its length word carries
// its closing character above the low 16 bits, so that the located routines read a doubled
// closing character once. source: the number of the record's input, whose delimiters find the
// field when the inputs' differ (vh_delimited_keys_per_source).
void vh_delimited_key_span(const void* parameter, const unsigned char* record, int32_t length,
                           int32_t* start, int32_t* valueLength, uint16_t source = 0);

// 1 when such a part's values are built from the fields they span (vh_build_delimited_span): a
// span of several fields read with enclosing characters or of inputs whose separators differ,
// which lies in no record as it compares. The key area keeps each record's value in its variable
// section (vh_build_delimited_key); a comparison of whole records builds both values.
int vh_delimited_key_built(const void* parameter);

// Marks such a part as one over a field whose bytes a summary rewrites (a key over a summed
// field): records are compared by the value each was read with, which the key area keeps in its
// variable section (vh_keep_delimited_key). vh_delimited_key_kept answers 1 for such a part
// (a built one is kept as built).
void vh_keep_delimited_key_as_read(void* parameter);
int vh_delimited_key_kept(const void* parameter);

// Copies such a part's value of a record of that source into out (at most length bytes), as it
// is located there; answers its length, and *marks the bits its located length word carries
// above the length (the closing character of a value read without its enclosing characters),
// which a slot over the copy carries as well.
int32_t vh_keep_delimited_key(const void* parameter, const unsigned char* record,
                              int32_t length, uint16_t source, unsigned char* out,
                              int32_t* marks);

// Builds such a part's value of a record of that source into out (vh_built_delimited_key_room
// bytes at least), parted by the record's own input's separator or by the part's joiner
// (vh_setup_delimited_key_part's spanJoiner); answers its length.
int32_t vh_build_delimited_key(const void* parameter, const unsigned char* record,
                               int32_t length, uint16_t source, unsigned char* out);
int32_t vh_built_delimited_key_room(const void* parameter, int32_t length);

// 1 when such a part finds its field by each record's input (the inputs' delimiters differ): it
// can only be compared over a key area whose slots were located with the records' sources.
int vh_delimited_keys_per_source(const void* parameter);
