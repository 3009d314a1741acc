// Separators inside a value that spans several delimited fields, replaced by another separator:
// the output reformat writes such a value with its target's separator, a report line with its
// own. The value's extraction information tells how its fields are separated (a separator
// string, or runs of blanks) and which enclosing characters the record uses; a separator inside
// an enclosed part is no separator. Both operations keep no state and allocate nothing.
#pragma once

#include <cstdint>

struct ExtractedValueInfo;

// The value's length once every separator in it is replaced by one of newSeparatorLength bytes.
void replaceDelimitersLength(const unsigned char* value, std::int32_t length,
                             const ExtractedValueInfo* information,
                             std::int32_t newSeparatorLength, std::int32_t* outLength);

// Rewrites the value in buffer in place with every separator replaced by the new one. *room is
// the buffer's size on entry and the new length on return: the new total length, cut at the
// room (a longer separator pushes bytes beyond the room out, which are lost).
void replaceDelimiters(unsigned char* buffer, std::int32_t length,
                       const ExtractedValueInfo* information, const unsigned char* newSeparator,
                       std::int32_t newSeparatorLength, std::int32_t* room);
