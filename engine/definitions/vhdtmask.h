// Date masks the run set-up makes itself: the mask two datetime values have in common (to
// compare values written with different masks) and the value formatter of a mask.
#pragma once

#include <cstdint>

class GarbageCollectedMemoryAllocator;
struct DateMaskElement;
struct DateValueFormatter;

// The mask of the parts both masks have (a missing second mask: the first mask's parts), with
// the fraction digits of the mask that has more of them; see vh_date_mask_from_parts.
void vh_common_date_mask(int32_t fractionLength, GarbageCollectedMemoryAllocator* allocator,
                         const DateMaskElement* maskA, const DateMaskElement* maskB,
                         int32_t* outType, void** outFormat, int32_t* outLength);

// A mask of the date/time parts (the bits of vhgdtpc), in the order YEAR, MM0, DD0 (or the day
// of the year), the hour, MI0 and the seconds (a fraction element of `digits` digits, or SE0 for
// none), its elements from the allocator (the invocation's when null). *outFormat is a new
// datetime format node holding the mask and fractionLength, *outLength the mask's text length
// and *outType 15.
void vh_date_mask_from_parts(int32_t fractionLength, GarbageCollectedMemoryAllocator* allocator,
                             int32_t partFlags, int32_t digits, int32_t* outType,
                             void** outFormat, int32_t* outLength);

// A value formatter of a datetime format node (its mask); with localeFlag 1 the character-type
// locale is set first (warning 576 once when it is not available). The text and its length are
// the mask as written, kept for messages.
DateValueFormatter* vh_date_mask_value(const char* text, const void* mask, int32_t length,
                                       int32_t localeFlag);
