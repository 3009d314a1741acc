// The small descriptor a value list carries for its record procedure: seven words, all zero when
// made, and its own clone and delete callbacks. A value list embeds a copy of it.
#pragma once

#include <cstdint>

struct SmallValueListDescriptor;

using SmallValueListCloneProc = SmallValueListDescriptor* (*)(SmallValueListDescriptor*);
using SmallValueListDeleteProc = void (*)(SmallValueListDescriptor*);

struct SmallValueListDescriptor {
  int64_t words[7];
  SmallValueListCloneProc cloneProc;
  SmallValueListDeleteProc deleteProc;
};

// A new block of the general area: seven zero words and the callbacks below.
SmallValueListDescriptor* vh_new_small_value_list_descriptor();

// The copy of the block for the current clone set (made once per set).
SmallValueListDescriptor* vh_clone_small_value_list_descriptor(SmallValueListDescriptor* block);

// Frees the block when it is a copy in the current clone set.
void vh_delete_small_value_list_descriptor(SmallValueListDescriptor* block);
