// Looking up an input file before a run.
#pragma once

#include <cstdint>

// What the lookup found.
struct InputFileLookup {
  int32_t exists;      // 1 the file exists
  int32_t readable;    // 1 it can be read
  int32_t onDemand;    // 1 a file of a kind that is made when it is opened (none here)
};

// Looks a local file up by name (not NUL-terminated). Returns 1 when the name could be looked
// up (the answers in *found), 0 when it is not a valid file name (empty, or with a NUL byte).
int vh_lookup_input_file(const char* name, int32_t length, InputFileLookup* found);
