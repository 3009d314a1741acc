// Field attributes: the combined type information of two values of one type, the length a
// value needs after conversion, and the type of a negated value.
#pragma once

#include <cstdint>

// The combined type information of two values of one data type: character encodings by the
// combination table (a new descriptor), native byte order for binary integers (else internal
// errors "VHCOMBFG" 2 and 1), datetime masks combined; other types have none. A type outside
// these is internal error "VHCOMBFG" 3.
void* vhcombfg(int32_t dataType, const void* first, const void* second);

// Positions a value of the source type, length and scale needs in the target type; *exact 0 when
// the count may fall short (texts of open length).
int32_t vhcvdtl(int32_t sourceType, const void* sourceInformation, int32_t sourceLength,
                int32_t sourceScale, int32_t targetType, int32_t targetScale, int32_t* exact);

// The type of a negated value; a type without one is internal error "vhgtngdt" 1.
int32_t vhgtngdt(int32_t dataType);
