// Value lists and reformat step holders: descriptors a record procedure keeps per source (one value
// per source of a merged reformat) or per output (the steps of a merged reformat), each with clone
// and delete callbacks so that every worker evaluates its own copy.
#pragma once

#include <cstdint>

#include "engine/definitions/vhvlsml.h"

struct ProcessingDescriptor;
struct ReformatStep;
struct ValueListDescriptor;
struct ReformatArrayHolder;

using ValueListCloneProc = ValueListDescriptor* (*)(ValueListDescriptor*);
using ValueListDeleteProc = void (*)(ValueListDescriptor*);

// One value per source. A worker's copy has its own array and its own copy of every value (a
// value shared by several sources stays shared in the copy).
struct ValueListDescriptor {
  int64_t largestLength;               // the two words: largest and smallest value length
  int64_t smallestLength;
  int32_t count;
  int32_t allFixed;                    // 1 when every value has a fixed length
  ProcessingDescriptor** values;       // count entries, a general-area block
  SmallValueListDescriptor procedure;  // embedded copy of the record procedure's descriptor
  void* evaluationMap;                 // repeated-evaluation map; none
  ValueListCloneProc cloneProc;
  ValueListDeleteProc deleteProc;
};

// A list of count empty value slots with the two words set and the small descriptor embedded
// (the block made for it is freed once copied in).
ValueListDescriptor* vh_new_value_list_descriptor(int32_t count, int64_t largestLength,
                                                  int64_t smallestLength);
ValueListDescriptor* vh_clone_value_list_descriptor(ValueListDescriptor* list);
void vh_delete_value_list_descriptor(ValueListDescriptor* list);

// The value list of a reformat merged over several sources: slot i holds values[i] (the source's
// value for the item); a source without one (none in values) shares one constant descriptor of the
// default value's bytes, made once. The list records the largest and smallest value lengths and
// whether every value is fixed (fixed[i] set for a value of fixed length; the default is fixed).
ValueListDescriptor* vh_new_source_value_list(ProcessingDescriptor* const* values,
                                              const int32_t* fixed, int32_t count,
                                              const void* defaultBytes, int32_t defaultLength);

using ReformatHolderCloneProc = ReformatArrayHolder* (*)(ReformatArrayHolder*);
using ReformatHolderDeleteProc = void (*)(ReformatArrayHolder*);

// The step array of a merged reformat. A worker's copy has its own array, its own nested step
// arrays and its own copy of each computed step's value descriptor.
struct ReformatArrayHolder {
  int32_t count;
  ReformatStep* steps;   // a general-area block of count steps
  int32_t mode;          // 1 when made
  ReformatHolderCloneProc cloneProc;
  ReformatHolderDeleteProc deleteProc;
};

ReformatArrayHolder* vh_new_reformat_array_holder(int32_t count, ReformatStep* steps);
ReformatArrayHolder* vh_clone_reformat_array_holder(ReformatArrayHolder* holder);
void vh_delete_reformat_array_holder(ReformatArrayHolder* holder);
