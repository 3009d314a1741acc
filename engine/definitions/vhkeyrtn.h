// Comparison routines of key parts: the collating-table compare, the bit-string compare and the
// two compares of numbers written as text. The routine kinds of the key description list call
// them as (value 1, value 2, address of length 1, address of length 2, address of the part's
// parameter slot) and accept only -1, 0 or 1.
#pragma once

#include <cstdint>

// The work area of a part compared by a numeric-text routine: the digit table the values are
// read with and the part's grouping style (its numeric-text level 0-3, the one last applied).
struct NumericTextWorkArea {
  unsigned char digitFlags[256];      // 1 for '0'-'9'
  unsigned char skipFlags[256];       // leading characters skipped: blank and tab
  unsigned char decimalCharacter;     // the locale's decimal point
  unsigned char groupingCharacter;    // the locale's grouping character, '0' when none
  const unsigned char* separatorRest; // rest of a multi-character grouping separator, or none
  int32_t separatorRestLength;
  int32_t groupingStyle;              // 0-3
};

// Fills a work area: digits '0'-'9', blank and tab skipped, the given decimal and grouping
// characters (grouping '0' for none), no separator rest, the given style.
void vh_numeric_text_area_init(NumericTextWorkArea* area, unsigned char decimalCharacter,
                               unsigned char groupingCharacter, int32_t groupingStyle);

// Compares the common length byte by byte through the 256-byte table whose address the slot
// holds; with an equal prefix the shorter value is smaller. -1, 0 or 1.
int vh_compare_collated(const unsigned char* value1, const unsigned char* value2,
                        const int32_t* length1, const int32_t* length2, void** tableSlot);

// Compares two bit strings of the given bit lengths that begin bitOffset bits into their first
// byte: the first byte shifted left by the offset (masked to the length when the string lies in
// that byte), later bytes as they stand, the last byte with its bits beyond the string cleared, a
// string that has ended giving 0 bytes; the first unsigned difference decides. -1, 0 or 1.
int vh_compare_bits(const unsigned char* value1, int32_t bitLength1, const unsigned char* value2,
                    int32_t bitLength2, int32_t bitOffset);

// Compares two edited numbers as they stand in records (blanks, a sign character, grouping
// separators, a decimal character) by value, without converting them; the slot holds the
// address of the part's NumericTextWorkArea. -1, 0 or 1.
int vh_compare_edited_numeric(const unsigned char* value1, const unsigned char* value2,
                              const int32_t* length1, const int32_t* length2, void** areaSlot);

// Writes an edited number as vh_compare_edited_numeric reads it, as plain text a C reader of
// numbers takes: "-" when negative, the integer digits ("0" for none), "." and the fraction
// digits; a value without digits is 0. Answers the text's length, -1 when it needs more than
// room bytes. Two numbers' texts keep the order vh_compare_edited_numeric gives them.
int32_t vh_edited_numeric_plain(const unsigned char* value, int32_t length,
                                const NumericTextWorkArea* area, char* out, int32_t room);

// Compares two normalised number texts: an optional sign mark ("-" or "0" for negative),
// integer digits without leading zeros, then the decimal character and fraction digits. The
// lengths given are the texts' whole lengths: nothing past them is read, and the integer digits
// end at the first byte that is no digit (the decimal character or the end). The slot holds the
// address of the part's NumericTextWorkArea. -1, 0 or 1.
int vh_compare_normalised_number(const unsigned char* value1, const unsigned char* value2,
                                 const int32_t* length1, const int32_t* length2,
                                 void** areaSlot);

// The names the sort core's numeric-text option knows these two routines by.
inline constexpr auto& vh_compare_numeric_text_a = vh_compare_edited_numeric;
inline constexpr auto& vh_compare_numeric_text_b = vh_compare_normalised_number;

// Compares two number texts of the variable key parts that hold an edited number normalised by
// the key-length routine: a sign byte (1 zero or positive, 0 negative), a 2-byte digit count and
// the digits. The shorter text counts as padded with '0' characters; two negative numbers give
// the turned result. The slot is not read. -1, 0 or 1.
int vh_compare_number_text(const unsigned char* value1, const unsigned char* value2,
                           const int32_t* length1, const int32_t* length2, void** unusedSlot);

// Collates two values under the LC_COLLATE locale (strcoll). A value holding NUL bytes is
// collated segment by segment: while the segments collate equal, the segments after the next
// NUL of each follow (a value whose segments are used up takes part as an empty text). The
// values are copied into a NUL-terminated scratch buffer (on the stack up to 1023 bytes, else
// allocated and freed before returning); the caller's bytes are never written. -1, 0 or 1.
int vh_locale_compare(const unsigned char* value1, const unsigned char* value2, int32_t length1,
                      int32_t length2);

// vh_locale_compare with the lengths passed by address (the form key items and comparison nodes
// call); the slot is not read.
int vh_locale_compare_lengths(const unsigned char* value1, const unsigned char* value2,
                              const int32_t* length1, const int32_t* length2, void** unusedSlot);

// vh_locale_compare of two texts of two- or four-byte characters (UTF-16, UTF-32) or of an
// EBCDIC code page read as the locale's characters (engine/conversions/vhwideloc.h): the slot
// holds their WideLocaleForm.
// Allocates nothing once the thread's buffers have grown to the longest text. -1, 0 or 1.
int vh_locale_compare_wide(const unsigned char* value1, const unsigned char* value2,
                           const int32_t* length1, const int32_t* length2, void** formSlot);

// The shorter value filled with the fill byte (the first byte of the slot) up to the longer
// length, then both collated over that length as vh_locale_compare does.
int vh_locale_compare_padded(const unsigned char* value1, const unsigned char* value2,
                             const int32_t* length1, const int32_t* length2, void** fillSlot);

// The common length collated first; when equal, the rest of the longer value: characters equal
// to the fill byte (the first byte of the slot) are skipped, each further character collated as
// a one-character text against the fill byte; the first that collates unequal decides.
int vh_locale_compare_fill(const unsigned char* value1, const unsigned char* value2,
                           const int32_t* length1, const int32_t* length2, void** fillSlot);

struct CollationTable;

// Compares two values by the weights a collating transform gives them (two-byte weights,
// ignored characters, several levels), level by level: the first level whose weights differ
// decides, a level whose weights end first orders first, and ignored characters leave no trace
// (so "--A" equals "A" when "-" is ignored, whatever the lengths). For values of equal length
// this is the order of the filled weight strings vh_collation_compare builds. Each side's weights
// are produced as the comparison reads them: nothing is allocated and the routine may run on
// several threads at once. The slot holds the CollationTable. -1, 0 or 1.
int vh_compare_weight_strings(const unsigned char* value1, const unsigned char* value2,
                              const int32_t* length1, const int32_t* length2, void** tableSlot);

// The first level's weights of a value under a collating transform, as vh_compare_weight_strings
// reads them, into out: at most room bytes, ending before the first weight 0 (the bytes after it
// are left alone). Two values whose first-level weights differ within the bytes both give are
// ordered by those bytes as vh_compare_weight_strings orders them. Answers the bytes written.
int32_t vh_first_level_weights(const CollationTable* table, const unsigned char* value,
                               int32_t length, unsigned char* out, int32_t room);

// The weights of a value under a collating transform as one string that orders byte by byte
// (memcmp, the shorter first) as vh_compare_weight_strings orders the values: each level's
// weights in turn, each level ended by a 0 byte, a weight of 0 or 1 written as 1 and the weight
// plus 1. Unlike the transform's own output, whose levels each take a place fixed by the value's
// length, the levels of values of different lengths line up. out has room for
// vh_level_weights_room bytes; answers the bytes written.
int32_t vh_level_weights_room(const CollationTable* table, int32_t length);
int32_t vh_level_weight_string(const CollationTable* table, const unsigned char* value,
                               int32_t length, unsigned char* out);

// A collating transform with the byte a shorter value is filled with, and the length both values
// are filled to at least (0: the longer value's).
struct CollatedPadding {
  const CollationTable* table;
  unsigned char fill;
  int32_t length;
};

// vh_compare_weight_strings with the shorter value filled with the fill byte up to the longer
// length (or the padding's length, when longer) before it is weighed (the comparison of a field
// with a shorter constant; a join key weighed as its longer partner's values are). The slot
// holds the CollatedPadding. -1, 0 or 1.
int vh_compare_weight_strings_padded(const unsigned char* value1, const unsigned char* value2,
                                     const int32_t* length1, const int32_t* length2,
                                     void** paddingSlot);

// Collates two values under LC_COLLATE after passing them through a one-to-one table of the
// locale's order changed by the task: characters of weight length 0 are dropped, the others
// replaced by their weight (folding). The slot holds the CollationTable. -1, 0 or 1.
int vh_locale_compare_weighted(const unsigned char* value1, const unsigned char* value2,
                               const int32_t* length1, const int32_t* length2, void** tableSlot);

// vh_locale_compare_weighted with the shorter value filled with the fill byte up to the longer
// length before both are weighed. The slot holds the CollatedPadding. -1, 0 or 1.
int vh_locale_compare_weighted_padded(const unsigned char* value1, const unsigned char* value2,
                                      const int32_t* length1, const int32_t* length2,
                                      void** paddingSlot);

// Compares two values by the compare routine of a sequence the caller defined (a
// varn_compare_routine, whose address the slot holds): the routine gets the two values and
// its answer is passed on as it is, for the sort to check.
int vh_compare_caller_sequence(const unsigned char* value1, const unsigned char* value2,
                               const int32_t* length1, const int32_t* length2, void** routineSlot);

// A caller's compare routine with the length it reads of each value, the bytes of a shorter value
// up to it filled with the fill byte, or with a fill character of two or four bytes (width above
// 1: its bytes repeated from the value's end, as the key area fills text of such characters).
struct CallerPadding {
  int (*routine)(const void*, const void*);
  int32_t length;
  unsigned char fill;
  int32_t width;
  uint8_t character[4];
};

// vh_compare_caller_sequence over values of the padding's length: a shorter value (a key shorter
// than its join partner, a record ending inside its key) is handed to the routine filled with the
// fill byte to that length, so that the routine never reads beyond the value. The slot holds the
// CallerPadding.
int vh_compare_caller_sequence_padded(const unsigned char* value1, const unsigned char* value2,
                                      const int32_t* length1, const int32_t* length2,
                                      void** paddingSlot);

// As vh_compare_caller_sequence_padded over values that lead with their null state byte (0 a
// null, which holds nothing else; a sort's copy of a nullable value it keeps whole): a null
// orders before every value and equals another null; the routine compares the rest.
int vh_compare_caller_kept_null(const unsigned char* value1, const unsigned char* value2,
                                const int32_t* length1, const int32_t* length2,
                                void** paddingSlot);

// The two values filled as vh_compare_caller_sequence_padded hands them to the routine (each
// shorter value in a room of the calling thread's, of the padding's length): *first and *second.
void vh_caller_padded_pair(const CallerPadding& padding, const unsigned char* value1,
                           int32_t length1, const unsigned char* value2, int32_t length2,
                           const unsigned char** first, const unsigned char** second);

struct UnicodeComparisonContext;

// The order the Unicode collator gives two values of UTF-16 or UTF-32 text (lengths in bytes),
// each filled with the padding's character of its width to the padding's length as
// vh_caller_padded_pair fills them, by routine (a compare function of the collator, for that
// encoding and byte order) with its context. The fill is the same blanks behind both values,
// so neither their own trailing blanks nor a fill longer than what can still decide between
// them changes their order: host-order UTF-16, which the collator reads whole, is filled only
// to a bound of the weights the longer value can give; the forms it reads in chunks of at most
// 256 bytes only past the chunks that hold a byte of either value. Values of the padding's
// length or longer are collated as vh_caller_padded_pair hands them on.
int vh_collate_filled_pair(const CallerPadding& padding,
                           int (*routine)(const void*, const void*, const uint32_t*,
                                          const uint32_t*, UnicodeComparisonContext**),
                           void* context, const unsigned char* value1, int32_t length1,
                           const unsigned char* value2, int32_t length2);

// The parameter of vh_compare_sign_decimal: the field's data type (2 leading separate, 3 leading
// embedded, 4 trailing separate, 5 trailing embedded, 7 trailing embedded zoned, 18 leading
// embedded zoned) and its length.
void* vh_sign_decimal_parameter(int32_t dataType, int32_t length);

// Compares two display decimals with a sign of one data type and length (the slot holds
// vh_sign_decimal_parameter's word) by their values: the sign first (zero is never negative),
// then the digits. A value shorter than the field orders before every whole one; a value that is
// no number of its form (a bad sign, a byte that is no digit) orders after the short ones and
// before the numbers, by its bytes among such values. -1, 0 or 1.
int vh_compare_sign_decimal(const unsigned char* value1, const unsigned char* value2,
                            const int32_t* length1, const int32_t* length2, void** parameterSlot);

// A number written as text in a file whose characters are not ASCII bytes (an EBCDIC code page,
// UTF-16 or UTF-32 in either byte order): the values are read as the characters they spell and
// compared by the routine of the same number in ASCII.
constexpr int32_t kLongestForeignNumberText = 512;  // characters of one value
struct ForeignNumberText {
  int (*routine)(const unsigned char*, const unsigned char*, const int32_t*, const int32_t*,
                 void**);
  void* parameter;             // the routine's parameter for the ASCII value
  const unsigned char* table;  // an EBCDIC code page's table into ASCII, or none
  int32_t unit;                // bytes per character: 1, 2 or 4
  int32_t bigEndian;           // UTF-16 and UTF-32: 1 big-endian
};

// True for the data types whose values are numbers written as text of the record's characters
// (the display decimals with a sign and edited numerics), which a foreign encoding spells in its
// own characters.
bool vh_is_number_text_type(int32_t dataType);

// The parameter of vh_compare_foreign_number_text for the given encoding id (EncodingEnum), the
// routine and its parameter; none for an encoding whose text is ASCII.
ForeignNumberText* vh_foreign_number_text(int32_t encoding,
                                          int (*routine)(const unsigned char*, const unsigned char*,
                                                         const int32_t*, const int32_t*, void**),
                                          void* parameter);

// Compares two numbers written as text in a foreign encoding (the slot holds their
// ForeignNumberText): each value is taken into ASCII (a character beyond ASCII becomes a byte
// that is no digit, sign or point; a value's last incomplete character is dropped), then the
// routine compares the two as it does in ASCII. A value of more than kLongestForeignNumberText
// characters (only keys of varying length have such: the key set-up refuses longer fixed ones)
// has its leading blanks passed, then is cut to that many. -1, 0 or 1.
int vh_compare_foreign_number_text(const unsigned char* value1, const unsigned char* value2,
                                   const int32_t* length1, const int32_t* length2,
                                   void** parameterSlot);

// The characters of a value in the form's encoding as ASCII bytes into out (room for
// kLongestForeignNumberText; a character outside ASCII becomes 0xFF; a longer value is read as
// vh_compare_foreign_number_text reads it): their count.
int32_t vh_foreign_number_ascii(const ForeignNumberText* form, const unsigned char* value,
                                int32_t length, unsigned char* out);

// The parameter of vh_compare_datetime_key: a reader of the field's date mask into the canonical
// date-time text (year, month, day, hour, minute, second, fraction) that compares the parts a
// period keeps (periodKind 1-6: up to the year ... the second; 0 every part). Made once per key
// part in the invocation's memory.
struct DateMaskElement;
void* vh_datetime_key_parameter(const DateMaskElement* mask, int32_t periodKind);

// Makes the reader (vh_datetime_key_parameter's) read its values as the records' text of width
// (2 or 4) bytes a character whose blank is the bytes given (vhinf_wide_records), each written
// as the locale's characters before its mask reads it, by every routine below.
void vh_datetime_key_reads_wide(void* parameter, int32_t width, const uint8_t blank[4]);

// Compares two datetime values written by one mask (the slot holds vh_datetime_key_parameter's
// reader) by their date and time: the year first, down to the fraction of the second, or down to
// the period's last part. A value the mask does not read orders before every value it reads,
// and such values are equal among themselves. Nothing is allocated. -1, 0 or 1.
int vh_compare_datetime_key(const unsigned char* value1, const unsigned char* value2,
                            const int32_t* length1, const int32_t* length2, void** parameterSlot);

// Compares two numbers written in scientific notation ("1.5E+03", "-2e-4", "  7.25", blanks
// around, "E" or "e" before an optional signed exponent) by their exact value, digit by digit
// (no rounding through a binary float). A value that is no such number orders before every
// number, and such values are equal among themselves. Nothing is allocated; the slot is not
// read. -1, 0 or 1.
int vh_compare_scientific_key(const unsigned char* value1, const unsigned char* value2,
                              const int32_t* length1, const int32_t* length2, void** unusedSlot);

// Compares two datetime values each written by a mask of its own (two readers of
// vh_datetime_key_parameter's with one period) by their date and time, as
// vh_compare_datetime_key orders the values of either mask. Nothing is allocated. -1, 0 or 1.
int vh_compare_datetimes_of_two_masks(const unsigned char* value1, int32_t length1,
                                      const void* reader1, const unsigned char* value2,
                                      int32_t length2, const void* reader2);

// The canonical date-time text (VHCanonicalDateTime::kLength bytes, zero bytes where the mask
// has no part) of a value read by the reader (vh_datetime_key_parameter's with period 0): 1, or
// 0 with the text all zero bytes when the value is no date of the mask. Two values compare as
// vh_compare_datetime_key compares them when their texts compare as bytes. Nothing is allocated.
int vh_datetime_canonical_text(const unsigned char* value, int32_t length, const void* parameter,
                               char* text);

// 1 when the reader (vh_datetime_key_parameter's) reads the value as a date of its mask, 0 when
// the value is no date of it. Nothing is allocated.
int vh_datetime_value_reads(const unsigned char* value, int32_t length, const void* parameter);

// The parameter of vh_compare_big_endian_integer: signed 1 or 0 and the field's length.
void* vh_big_endian_parameter(int32_t isSigned, int32_t length);

// Compares two big-endian binary integers of one length (the slot holds vh_big_endian_parameter's
// word), signed or unsigned, by value. A value shorter than the field orders before every whole
// one. -1, 0 or 1.
int vh_compare_big_endian_integer(const unsigned char* value1, const unsigned char* value2,
                                  const int32_t* length1, const int32_t* length2,
                                  void** parameterSlot);

// Compares two binary integers of one length stored least significant byte first (the native
// order here), of a length the sort core has no kind for (3, 5, 6, 7, 9-15 bytes), by value; the
// slot holds vh_big_endian_parameter's word. A value shorter than the field orders before every
// whole one. -1, 0 or 1.
int vh_compare_little_endian_integer(const unsigned char* value1, const unsigned char* value2,
                                     const int32_t* length1, const int32_t* length2,
                                     void** parameterSlot);

using LocaleCompareRoutine = int (*)(const unsigned char*, const unsigned char*, const int32_t*,
                                     const int32_t*, void**);

// 1 when the LC_COLLATE locale of the calling thread has no collating rules, so that strcoll
// orders texts as strcmp does (C, POSIX, C.UTF-8 in the GNU C library); else 0. Under such a
// locale the padded locale compares give what a padded byte compare gives.
int vh_locale_collates_bytes();

// The locale compare for a comparison with or without padding: without it
// vh_locale_compare_lengths; with it vh_locale_compare_fill when the C library's largest
// character is one byte (MB_CUR_MAX 1), else vh_locale_compare_padded.
LocaleCompareRoutine vh_select_locale_compare(int padding);

struct FieldEncodingDescriptor;
struct UnicodeComparisonContext;

// The invocation's Unicode comparison context of a kind, made on first use on the thread that
// sets the run up: 0 the collator (loads the Unicode driver), 1 the code-point compare of fields,
// 2 the containment search. Workers compare through clones of its comparator.
UnicodeComparisonContext* vh_unicode_compare_context(int kind);

// How character values of a Unicode charset (13 UTF-8, 14 UTF-16, 15 UTF-32 in the field's
// encoding descriptor) compare: under TLV_UNICODE_COLLATION=1 by the collation routine of the
// form with the invocation's collator; else UTF-8 and UTF-32BE compare bytewise (answer 0, the
// code points' order); the other forms by the field compare routine of the encoding with the
// code-point context. Answers 1 with the routine (the Unicode compare functions' form: values,
// addresses of their lengths, address of the context pointer) and its parameter.
int vh_unicode_compare_routine(const FieldEncodingDescriptor* encoding, void** routine,
                               void** parameter);
