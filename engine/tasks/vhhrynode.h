// vhHierarchyNodeOperations: the values of a hierarchy dimension that are not compared by their
// own bytes (numbers, dates/times, bits and collated text), in two forms. The comparison form is
// a fixed-length byte string that orders as the values do and is equal exactly for equal values,
// so that a record's value is matched, hashed and ordered by its bytes:
// - decimal numbers: the sign (0 below zero, 1 otherwise), then 31 digits of the whole part and 9
//   of the fraction, each turned round (9 - digit) below zero; exact for every zoned, packed and
//   binary integer value; a number with a scale (its stored digits times a power of ten) by the
//   value it stands for, with more whole or fraction places where the scale moves its digits
//   past those, a binary integer stored high byte first on this host by its value; an
//   edited number's text (an XML document's numbers among them, their digits ASCII as the
//   engine's) with as many whole and as many fraction digits as the field has bytes, when more
//   than those, so that every text the field holds is read with all its digits (no rounding);
// - floating-point numbers and numbers in scientific notation: the eight bytes of the value as a
//   double, most significant first, with the sign bit turned round (every bit of a negative
//   value);
// - dates and times: the canonical date-time text of the value read by the field's mask;
// - bits: the field's bits from the first bit of the form on, the rest of its last byte zero (a
//   constant B"..." shorter than the field as if padded with zero bits);
// - text of a field at a fixed place in an encoding of its own (UTF-8, UTF-16 or UTF-32 of a
//   given byte order, an EBCDIC code page), or naming none in records read from EBCDIC files
//   (their code page), compared by its bytes: its bytes as they stand, over
//   the field's length; a constant (the task's characters) converted into that encoding and
//   filled with its blank (one longer than the field, or that the encoding cannot hold, has none);
// - text compared by a collating sequence whose weights are one string of the same width for
//   every byte: each byte's weights, over the field's length (a constant padded with blanks; one
//   longer than the field has none, unless only blanks follow); text collated by the LC_COLLATE
//   locale (and the task's changes to its order): the locale's weights of the text padded with
//   blanks to the field's length (strxfrm), 0 bytes after them up to the longest weights a text
//   of that length has. In records read from EBCDIC files such text is weighed by its bytes as
//   the run's keys weigh it, a constant converted into their code page and filled with its blank
//   first (one longer than the field, or that the code page cannot hold, has none).
// - text at a fixed place collated by a caller's routine: its bytes over the field's length, as
//   the records hold them (a constant padded with blanks, converted into the field's encoding
//   and filled with its blank when the field's text is not the task's characters; one longer
//   than the field has none, unless only blanks follow), compared by the routine, which tells
//   two forms' order and their equality (forms of other bytes it calls equal are one value).
//   Delimited text collated by a caller's routine has no form: its values are compared where
//   they lie (vh_hierarchy_padded_order).
// The field form of a node value is the value written into the field (a number converted to the
// field's type, a scaled number's stored digits; text and a date/time hierarchy's parents and
// single children copied, padded with blanks), which replaces the record's value where an
// element above the leaves stands for it.
// A date/time range end is a date/time literal ("2005", "2005-06-30 12:00"): laid over
// "0000-01-01 00:00:00", written in the field's mask and read back by it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/conversions/vhcvstat.h"
#include "engine/definitions/AggregationDefinitions.h"

struct CallerPadding;
struct FieldDefinition;

// The most bytes the comparison form of a bit field takes.
constexpr int32_t kLongestHierarchyForm = 41;

constexpr int32_t kHierarchyFormDecimal = 1;
constexpr int32_t kHierarchyFormFloat = 2;
constexpr int32_t kHierarchyFormDatetime = 3;
constexpr int32_t kHierarchyFormBits = 4;
constexpr int32_t kHierarchyFormCollated = 5;
constexpr int32_t kHierarchyFormEncoded = 6;
constexpr int32_t kHierarchyFormRoutine = 7;

struct HierarchyNodeOperations {
  int32_t kind;                 // kHierarchyForm...
  int32_t formLength;           // bytes of a comparison form
  int32_t fieldType;
  int32_t fieldLength;          // bytes; a bit field's: the bytes its bits touch
  int32_t bitOffset;            // a bit field: its first bit (0 the high bit of its first byte)
  int32_t bitCount;
  int32_t trailingBlanks;       // an edited number, and a delimited date/time, is read
                                // without the blanks after it
  int32_t scale;                // a decimal: its value is the stored number times 10^scale
  int32_t wholeDigits;          // a decimal: the places of its form's whole part
  int32_t fractionDigits;       // and of its fraction
  int32_t swapped;              // a binary integer stored high byte first on this host
  const unsigned char* weights; // collated text: weightWidth bytes of weight per byte value;
  int32_t weightWidth;          // none for text collated by the locale
  const void* localeChanges;    // text collated by the locale: the task's changes to its order
                                // (a CollationTable), or none
  const void* transform;        // text collated by a sequence whose weights are not one string
                                // a byte (ignored bytes, several levels): its CollationTable
  ConversionRoutine toForm;     // the field's value as a 16-byte packed decimal or a double
  const void* dateReader;       // the field's mask reader (vh_datetime_key_parameter)
  void* literalEdit;            // a date/time literal into the field's mask (DateTimeEdit)
  CountedText fieldName;
  int32_t nextNumber;           // the next number of a date/time element above the leaves
  int32_t whole;                // collated delimited text of a dimension without hierarchies:
                                // weighed whole (vh_hierarchy_whole_text_form)
  void* encoder;                // text of an encoding of its own, or collated text of the
                                // records' EBCDIC code page: the converter from the task's
                                // characters into it (a UnicodeConverterOfVarnholt)
  unsigned char blank[4];       // and its blank, blankWidth bytes
  int32_t blankWidth;
  // A number or date/time written as text in records read from EBCDIC files (naming no
  // encoding of its own): the code page's tables into ASCII and back, through which a record's
  // text is read into its form and an element's value written into the field; none for other
  // fields.
  const unsigned char* textToAscii;
  const unsigned char* textFromAscii;
  // A date/time at a fixed place in records of two or four bytes a character (UTF-16 or UTF-32
  // of a byte order): the bytes of a character, its text read as the task's characters before
  // its form is taken (a character beyond ASCII is no date) and an element's value written as
  // the records' characters (fieldLength bytes, fieldLength / unitWidth characters); whether
  // they are little-endian. 0 for other fields.
  int32_t unitWidth;
  int32_t unitLittle;
  // Text at a fixed place of the records' EBCDIC code page collated by the locale: how its bytes
  // are read as the locale's characters before they are weighed (a WideLocaleForm), as the
  // run's keys weigh them; none for other fields.
  const void* localeText;
  // Text collated by a caller's routine: the routine, which is told no lengths (it reads each
  // form from its start); none for other fields.
  int (*callerRoutine)(const void*, const void*);
  // Delimited text collated by a caller's routine: the routine with the length each value is
  // handed to it filled to, and the fill (the records' blank); none for other fields. Such text
  // has no comparison form (formLength 0): a record's text is compared as its records hold it,
  // an element's converted into their encoding first (by encoder, when they are not the task's
  // characters).
  const CallerPadding* padding;
};

// The order of two values of delimited text collated by a caller's routine (a, m bytes; b, n
// bytes), each handed to the routine filled to the operations' padding: below 0, 0 or above 0.
int vh_hierarchy_padded_order(const HierarchyNodeOperations* operations, const unsigned char* a,
                              int32_t m, const unsigned char* b, int32_t n);

// The operations of a delimited character field collated by a caller's routine, or of one at a
// fixed place running to the record's end (none for any other field or collation): its values
// are handed to the routine filled to the longest of the field's own length, the records'
// longest (longestRecord; at least the longest value of the hierarchies of references as their
// records' encoding writes it), with the records' blank (one byte, or the two or four bytes of
// UTF-16 and UTF-32). The elements of its trees are written in the records' encoding
// (vh_hierarchy_encode_value).
HierarchyNodeOperations* vh_hierarchy_delimited_routine_operations(
    const FieldDefinition* field, const HierarchyReference* references, int32_t longestRecord);

// Writes a hierarchy value of the task's characters in the encoding of such operations (a copy
// from the invocation's general area), without the blanks after it; a value the encoding
// cannot hold is left as it is. Values of other operations stay as they are.
void vh_hierarchy_encode_value(const HierarchyNodeOperations* operations, HierarchyValue* value);

// The order of two comparison forms of the operations (formLength bytes each): below 0, 0 or
// above 0, by the caller's routine where the operations have one, else by their bytes.
int vh_hierarchy_form_order(const HierarchyNodeOperations* operations, const unsigned char* a,
                            const unsigned char* b);

// The operations of a dimension field of the value class at a fixed place, or of an edited
// number found by delimiters (its text read as a fixed edited number's, with 64 whole and 64
// fraction places; its elements above the leaves written 48 bytes wide): none for a character
// field of the task's characters compared by its bytes and for a field whose values no form
// covers here (a date/time without a mask; text of another encoding than the task's
// characters collated by a caller's routine; other fields without a fixed place). A number or
// date/time written as text in records read from EBCDIC files is read and written through the
// code page (textToAscii); text at a fixed place there collated by a sequence is weighed by its
// bytes as the run's keys weigh it, collated by the locale as its characters (localeText), an
// element's text converted into the code page first. Numbers and dates written as text in an EBCDIC code page of their own stop the
// run as not built.
HierarchyNodeOperations* vh_hierarchy_node_operations(const FieldDefinition* field,
                                                      int32_t valueClass);

// 1 when a character field at a fixed place of the task's characters compares by its bytes (no
// collating sequence, one in plain byte order, or a locale without collating rules): it needs
// no node operations. Text so compared in an encoding of its own, in EBCDIC files' code page or
// in UTF-16 or UTF-32 records is no plain text: its operations convert the elements into it.
// With toEnd, the same for a character field at a fixed place running to the record's end (any
// other field is no plain text then), and such text of UTF-16 or UTF-32 records under a
// sequence's transform, which the run's keys compare by its bytes.
int vh_hierarchy_plain_text(const FieldDefinition* field, int toEnd = 0);

// The same for a character field found by delimiters in the records' own characters (no
// encoding of its own, ASCII or UTF-8: a UTF-8 field compares by its bytes, which are its
// characters' order), in UTF-16 or UTF-32 of a given byte order of its own, or in an EBCDIC
// code page, its own or that of the EBCDIC files it is read from, without a collating sequence
// (by its bytes).
int vh_hierarchy_plain_delimited_text(const FieldDefinition* field);

// The operations of such a delimited character field collated by a sequence of one weight
// string a byte or by the LC_COLLATE locale, a dimension naming the hierarchies of references:
// the field has no length of its own, so it is weighed as a field as long as the longest value
// of those hierarchies (and of the hierarchies grafted below their parents; at least one byte),
// a record's text padded with blanks to that length; a text longer than that by more than
// blanks has no form and matches no leaf. So for text of the task's characters at a fixed place
// running to the record's end, in records of such text. None for any other field or collation.
HierarchyNodeOperations* vh_hierarchy_delimited_text_operations(
    const FieldDefinition* field, const HierarchyReference* references);

// The operations of such a delimited character field collated by a sequence or the locale as
// a dimension without hierarchies in a path that expands another's: no element bounds its
// length, so its form holds the first weights of the whole text (weighed as the run's sort
// compares it: by the locale at its own length, by a sequence as if padded with blanks) within
// the weights of kWholeTextBound bytes, and a text whose weights go past them is told apart by
// all of them (vh_hierarchy_whole_text_weights). So for text of the task's characters at a fixed
// place running to the record's end, in records of such text. None for any other field or
// collation.
constexpr int32_t kWholeTextBound = 24;
HierarchyNodeOperations* vh_hierarchy_whole_text_operations(const FieldDefinition* field);

// The weights of a whole text (length bytes from text) under whole-text operations into
// weights, which grows to hold them; their count.
int32_t vh_hierarchy_whole_text_weights(const HierarchyNodeOperations* operations,
                                        const unsigned char* text, int32_t length,
                                        std::vector<unsigned char>* weights);

// The form of a whole text into form (formLength bytes): its first weights, the rest 0 for
// the locale and a blank's weights for a sequence; 1 when the form holds all its weights, 2
// when they go on past it. weights: room for them (vh_hierarchy_whole_text_weights).
int vh_hierarchy_whole_text_form(const HierarchyNodeOperations* operations,
                                 const unsigned char* text, int32_t length, unsigned char* form,
                                 std::vector<unsigned char>* weights);

// Compares the whole weights of two texts (a, m bytes; b, n bytes), the shorter as if followed
// by 0 bytes for the locale, by a blank's weights for a sequence.
int vh_hierarchy_whole_text_compare(const HierarchyNodeOperations* operations,
                                    const unsigned char* a, int32_t m, const unsigned char* b,
                                    int32_t n);

// The comparison form of a field value (length bytes from at) into form: false, with form
// zeroed, when the bytes are no value of the field.
// zeroed, when the bytes are no value of the field.
bool vh_hierarchy_field_form(const HierarchyNodeOperations* operations, const unsigned char* at,
                             int32_t length, unsigned char* form);

// Which value of a hierarchy a node value is: a single value, or a range's low or high end.
constexpr int kHierarchyValue = 0;
constexpr int kHierarchyLowEnd = 1;
constexpr int kHierarchyHighEnd = 2;

// The comparison form of a node value into form (rangeEnd: kHierarchy...; a date/time range end
// is a literal; a decimal range end with more fraction digits than the field holds is rounded
// into the range at the field's places, up for a low end and down for a high end, so that a
// field value lies between the rounded ends exactly when it lies in the range as written):
// false when it has none (a date/time text that is no date of the field's mask matches no value).
bool vh_hierarchy_node_form(const HierarchyNodeOperations* operations,
                            const HierarchyValue& value, int rangeEnd, unsigned char* form);

// Whether a decimal range's low end lies above its high end as written, every digit counted
// (before vh_hierarchy_node_form rounds either into the range): 1 above, 0 not; -1 for other
// forms and ends that are no number written out (the caller compares their forms).
int vh_hierarchy_range_reversed(const HierarchyNodeOperations* operations,
                                const HierarchyValue& low, const HierarchyValue& high);

// The name of the component of a date/time range end that does not read as a date/time literal
// ("year", "month", "day", "hour", "minute", "second", "embedded text", "extraneous date/time"
// for a text longer than a literal), or none when it reads.
const char* vh_hierarchy_literal_fault(const HierarchyValue& value);

// The node value written into the field (fieldLength bytes into image; a bit field's bits at
// their place, the other bits zero): the conversion's answer, kConversionSuccess or an overflow
// (the image then holds what the conversion wrote).
int vh_hierarchy_node_image(const HierarchyNodeOperations* operations,
                            const HierarchyValue& value, unsigned char* image);

// The blank an image of the field is filled with (vh_hierarchy_node_image): the code page's of a
// number or date/time written as text in records read from EBCDIC files, else ASCII's.
unsigned char vh_hierarchy_image_blank(const HierarchyNodeOperations* operations);
