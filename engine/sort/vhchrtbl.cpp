// The invocation's character flag table; see vhchrtbl.h. Every invocation flags the same two
// bytes, so one constant table serves them all.
#include "engine/sort/vhchrtbl.h"

namespace {

struct CharTable {
  unsigned char flags[256];
  constexpr CharTable() : flags{} {
    flags[static_cast<unsigned char>(' ')] = 1;
    flags[static_cast<unsigned char>('\t')] = 1;
  }
};

constexpr CharTable kCharTable;

}  // namespace

const unsigned char* vh_get_char_table() { return kCharTable.flags; }
