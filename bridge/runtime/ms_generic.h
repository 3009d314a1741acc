// Generic messages: a token message built from a format text and value addresses, much like a
// formatted print, parsed back into the caller's variables, and dumped as readable text checked
// item by item against the same format.
//
// The format is items separated by "%" (empty items skipped); only an item's first character
// counts. Letters and what each takes (an address; the string items take two):
//   l C F J T  LONG from a 32-bit integer       i G N P R  SHORT from a 16-bit integer
//   k          KEYWORD from a 16-bit unsigned   c          CHAR from a byte
//   d          DOUBLE from a double             v          VLONG from a 64-bit integer
//   p          ADDRESS from a pointer variable: its low 32 bits travel, and parsing stores them
//              zero-extended into the whole variable (such a pointer means nothing in another
//              process)
//   s S        STRING from a text pointer and a 16-bit length (null when building: the text's
//              length and its NUL, or 0 for a null text)
// A format has at most 255 characters. Reports are catalogue messages 1120-1126 of vh_mod_id;
// debug level 8 dumps each message built or parsed, 9 and above traces each item.
//
// The format is split with a reentrant tokenizer: a caller's own strtok walk is not disturbed.
#pragma once

#include "bridge/runtime/tessexport.h"

extern "C" {
// Writes the tokens between start and end (exclusive), a non-zero keyword first as a KEYWORD
// token. The bytes written, or -1 (a partial message may be left behind).
TESS_EXPORT int msg_create_generic(char* start, char* end, int keyword, const char* format, ...);
// Reads the tokens from start (a "k" item reads a keyword). With list 1 or more "S" items copy
// their texts onto that list; otherwise text pointers point into the buffer. 0, the bytes read
// stored at consumed when it is not null; -1 (items before the failing one are filled).
TESS_EXPORT int msg_parse_generic(char* start, int* consumed, int list, const char* format, ...);
// Dumps the tokens from start, one per item, as message 1125 above debug level 7; 0, or -1 after
// a token of no dumpable kind or one that does not fit its item (that token is still shown).
TESS_EXPORT int msg_tok_dump(char* start, const char* format);
}
