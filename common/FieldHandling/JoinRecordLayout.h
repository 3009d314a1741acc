// The layout of a joined record as the join's record descriptor gives it: a 6-byte header (the
// right side's offset, then the side indicator) in front of the sides' records.
#pragma once

#include <cstdint>

// The length of the join-side value a condition reads: the header's side indicator, a signed
// 16-bit integer (1 left side only, 2 right side only, 3 both sides).
int32_t vh_join_record_length();
