// Translation tables between EBCDIC and ASCII/Latin-1, by table code.
//
// Code 1 is the identity table; codes 2-12 are pairs of tables for the traditional Unix
// conversion (the "ascii" and "ebcdic" conversions of dd) and for ten IBM EBCDIC code pages.
// Every table is a permutation of the 256 byte values and the two tables of a pair are inverses,
// so a field translated one way and back comes back unchanged.
#pragma once

// The 256-byte table of a code: code 1 the identity (the same table for both directions);
// codes 2-12 EBCDIC to ASCII when direction is non-zero, ASCII to EBCDIC when it is 0. Any
// other code is internal error "VHGETTBL" 1.
const unsigned char* vhgettbl(int code, int direction);

// Whether an encoding id of a file or field (as a task or a caller gave it) is EBCDIC or one of
// its code pages (10-20, whose tables are the codes 2-12). An id outside the known encodings
// 0-20 ends the run with message 2306 (INVENCOD) naming the id; it never stops the process.
bool vh_encoding_is_ebcdic(int encoding);
