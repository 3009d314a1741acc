// Date-format value nodes: the format settings of a datetime field or value, made from a parsed
// date mask.
#pragma once

#include <cstdint>

struct DateMaskRecord;
struct TokenLocation;

// Sets *outType to 15 and stores a new date-format node {mask, 0, 0} (permanent area) in
// *outNode. Returns 1 when the engine supports the mask; otherwise message 976 at the location
// (severity 32, only while reportFlag is set) and 0; the node stays either way.
int vh_new_date_format_value(std::int32_t* outType, void** outNode, DateMaskRecord* mask,
                             int reportFlag, const TokenLocation* location);
