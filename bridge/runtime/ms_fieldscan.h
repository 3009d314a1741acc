// The field scanner of the runtime's line-oriented texts (option and parameter texts, attribute
// lists) and the extended-attribute strings built on it.
//
// The scanner splits a text into records, ended by ";" or a line end, and records into fields
// separated by a delimiter of the caller's choice. Blanks, control bytes and bytes of 0x80 and
// above between fields are skipped; "#" (or the caller's comment character) skips the rest of its
// line; a field bracketed in "<" ">" or "(" ")" keeps delimiters, ";" and line ends. The scanner
// ends each field in place with a NUL, so the text must be writable, and a field that runs to the
// end of the text writes its NUL at the end position itself: the text must be followed by one
// writable byte (a NUL-terminated string whose end points at its NUL will do).
//
// Results: 0 a field was found; 7 end of record; 8 end of text.
//
// An extended-attribute string is "name=value" pairs separated by commas, the values escaped
// (blank %1, line feed %2, ";" %3, byte 0x1A %4, "%" %%). Commas and equal signs inside values
// are not escaped.
//
// TOK_getnextfield, the two walkers and the two pair writers keep process-wide state: one thread
// at a time. TOK_parsenextfield and TOK_parsenextfield_2 keep theirs in the caller's record.
#pragma once

#include "bridge/runtime/tessexport.h"

extern "C" {
// The scanner's state. The caller zeroes it and sets cursor, end and delimiter.
struct tok_field_state {
  char* cursor;     // next byte to look at
  char* end;        // one past the last byte of the text
  char delimiter;   // the field separator
  char* field;      // start of the field last found
  short length;     // its length
  short count;      // fields found in the current record
  short eor;        // set when the last field ended its record
};

// The end-of-record flag of TOK_getnextfield.
TESS_EXPORT extern short tk_special_flag;

// The next field from *cursor; "#" comments; a bracketed field ends at the first ">" or ")"; a
// field ended by a line feed loses a carriage return before it.
TESS_EXPORT short TOK_getnextfield(char** cursor, char* end, char delimiter, char** field, short* length,
                                   short* count);
// The next field of the state's text; "#" comments; "<" closes at ">" and "(" at ")".
TESS_EXPORT short TOK_parsenextfield(tok_field_state* state);
// As TOK_parsenextfield with the caller's comment character; a bracketed field ends at the first
// ">" or ")".
TESS_EXPORT short TOK_parsenextfield_2(tok_field_state* state, char comment);

// Writes the escaped form of source and its NUL into destination (2 x strlen + 1 bytes at most).
TESS_EXPORT void ms_gen_intermediate_string(const char* source, char* destination);
// Turns an escaped text back into its value in place; a null text does nothing.
TESS_EXPORT void ms_gen_actual_string(char* text);

// Writes "name=value" with the value escaped (at most 4096 characters): position 1 with a comma
// before it, 2 alone, any other with a comma after it. The bytes used with the NUL, or 0 (nothing
// written) when the value is too long or the pair does not fit before end.
TESS_EXPORT int ms_put_extended_attribute(const char* name, const char* value, int position, char* buffer,
                                          char* end);
// As ms_put_extended_attribute with the value written as it is.
TESS_EXPORT int ms_put_unencoded_extended_attribute(const char* name, const char* value, int position,
                                                    char* buffer, char* end);
// The decoded value of the pair called name, copied into buffer (size bytes); the buffer (empty for
// a pair without "="), or null when the name is absent or the value needs size bytes or more.
TESS_EXPORT char* ms_get_extended_attribute_value(const char* attributes, const char* name, int size,
                                                  char* buffer);
// Walks the pairs of attributes (writing NULs into it), one a call; null continues the walk.
// Stores the pair's name and decoded value (null without "="), nulls at the end; returns the
// walk's position.
TESS_EXPORT char* ms_get_extended_attribute(char* attributes, char** name, char** value);
// As ms_get_extended_attribute with the value left escaped.
TESS_EXPORT char* ms_get_undecoded_extended_attribute(char* attributes, char** name, char** value);
}
