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
