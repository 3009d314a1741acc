// Delimited-record descriptors: what the record cutters and the field scanners of an input (or
// a delimited output) need to know of its field delimiter and enclosing characters, in the
// file's encoding.
//
// A descriptor lives in the invocation's general area. With enclosing characters, record
// terminators inside an enclosed value are data unless VARNHOLT_NO_TERMINATORS_IN_FIELD_DATA
// holds a number (then the first terminator always ends a record); without enclosing characters
// terminators never occur inside fields.
#pragma once

#include <cstdint>

#include "engine/records/vhrecproc.h"

struct SeparatorText;
struct TextListNode;
struct InputEntry;
struct OutputEntry;

constexpr int32_t kDelimiterBlank = 0;   // blank-separated (a one-byte delimiter)
constexpr int32_t kDelimiterString = 1;  // a delimiter string
constexpr int32_t kDelimiterNone = 2;    // no delimiter string

// A file's delimiter options: its delimiter and its optional enclosing pairs.
struct DelimiterOptions {
  int32_t kind;                   // kDelimiter*
  const char* bytes;              // in ASCII
  int32_t length;
  int32_t encoding;               // the file's encoding id (8 ASCII, 9 default ASCII)
  const TextListNode* enclosing;  // opening text, closing secondText; or none
};

// A descriptor from the options: flag 1 delimited (options required), 2 undelimited. An
// unknown delimiter kind or a blank delimiter longer than one byte is an internal error.
DelimitedScanInfo* vhdlminf(int32_t flag, const DelimiterOptions* options);

// The field scanner of a file: flag 2 or kind kDelimiterNone the undelimited scanner; else one
// for the delimiter (ASCII bytes, converted to the encoding; default ASCII counts as ASCII), the
// encoding's blank and tab, and every enclosing pair (opening text, closing secondText or the
// opening one again) converted to the encoding. The run's object collector owns it; none when
// the run keeps no collector.
DelimitedFieldScanner* vhdlminf_scanner(int32_t flag, int32_t kind, const char* bytes,
                                        int32_t length, int32_t encoding,
                                        const TextListNode* enclosing);

// The 256-byte whitespace table of an encoding: the invocation's character table, or for an
// EBCDIC encoding a table of its blank and tab.
const uint8_t* vhdlminf_whitespace_table(int32_t encoding);

// The encoding an input's fields are cut in: its file's when that is an EBCDIC code page or of
// two or four bytes a character, else its separator's own (ASCII).
int32_t vhdlmini_separator_encoding(const InputEntry* input);
// The descriptor of one input from its separator and enclosing characters.
DelimitedScanInfo* vhdlmini_input_descriptor(const InputEntry* input);

// The descriptors of count inputs (first and its followers), hung on each input's format by its
// organisation (fixed, stream or variable; another code is an internal error). Inputs whose
// options are all equal share one descriptor. Returns the array (one per input).
DelimitedScanInfo** vhdlmini(const InputEntry* first, RecLevelProcInfo** inputs, int32_t count);

// The descriptor of an output: its own delimiter when it gives one (selector 1), undelimited for
// selector 2, else the first input's options (or a one-byte blank specification).
DelimitedScanInfo* vhdlmini_output_descriptor(const InputEntry* first, int32_t selector,
                                              const SeparatorText* own);

// One field-position array of maxFields entries shared by the descriptors.
void vhdlmini_share_fields(DelimitedScanInfo** descriptors, int32_t count, int32_t maxFields);

// Field-position arrays of their own: for first, for second and for every descriptor of the
// array after its first (each descriptor once). A descriptor of one-byte characters may hold
// maxFields positions; a wider one 0 (its fields are found by the scanner alone).
void vhdlmini_own_fields(DelimitedScanInfo** descriptors, int32_t count, DelimitedScanInfo* first,
                         DelimitedScanInfo* second, int32_t maxFields);

// 1 when the name is the single character "-" and the record's word is 0.
int vhdlmini_is_dash(const char* name, int32_t length, int32_t word);
