// Entering the name of a layout field in the symbol table at its level.
#pragma once

#include <cstdint>

struct SymbolEntry;
struct TokenLocation;

// Enters the name (symbol kind 0) at *level. When the table gives the field its siblings' level
// instead: with forbidChange 1 that is an internal error; in the VS COBOL dialect the caller's
// level is kept and given to the siblings defined before it (those at level 49 or less, with
// their fields' position parts); otherwise warning 469 and *level becomes the siblings' level.
SymbolEntry* vhrnfld(const char* name, const TokenLocation* nameLocation, int32_t nameLength,
                     int32_t* level, int forbidChange);
