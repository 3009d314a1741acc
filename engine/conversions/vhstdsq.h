// Weight tables of the standard collating sequences (1 ASCII, 2 EBCDIC, 3 folded ASCII,
// 4 folded EBCDIC, 5 multinational). The tables are built once per process and never change.
#pragma once

#include <cstdint>

// The weight table of a standard sequence and its width (bytes of weight per input byte):
// ASCII is plain byte order (no table, width 0); the single-byte sequences have a 256-byte
// one-to-one table (width 1); the multinational sequence has no one-byte table (width 4: its
// levels are the transform vh_standard_collation(5)). A number outside 1-5 is an internal error.
void vhstdsq(int32_t number, const uint8_t** table, int32_t* width);
