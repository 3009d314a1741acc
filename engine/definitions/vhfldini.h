// Small steps of the field initialisation.
#pragma once

#include <cstdint>

struct PositionPart;

// 1 when a delimited part starts and ends in one delimited field with an end offset and the same
// blank handling at both ends; *length is then endOffset - max(startOffset, 1) + 1. 0 otherwise.
int vh_delimited_fixed_length(const PositionPart* part, int32_t* length);
