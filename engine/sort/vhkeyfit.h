// Retyping of key parts for the records of one memory load.
#pragma once

#include <cstdint>

struct KeyCompareContext;

// Retypes the key parts (hidden parts excepted) by whether each ends within the shortest record
// of the load: kinds 0 and 17 become 0 when it does and 17 when it does not; kind 18 becomes 26
// when it does. Does nothing in a multi-process role (MPP_TYPE set).
void vh_key_parts_fit_records(int32_t shortestRecord, KeyCompareContext* context);
