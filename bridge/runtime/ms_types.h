// The runtime's portable field types. Messages carry these between systems of different kinds,
// so their widths are fixed whatever the platform: a "long" here is 32 bits, and the unsigned
// 64-bit value is two 32-bit words, the low word first (see ms_64bit.h for its arithmetic).
#pragma once

#include <cstdint>

extern "C" {
typedef char char_vr;
typedef unsigned char uchar_vr;
typedef int16_t short_vr;
typedef uint16_t ushort_vr;
typedef int32_t long_vr;
typedef uint32_t ulong_vr;
typedef double double_vr;

// An unsigned 64-bit value: low + high x 2^32. On this little-endian target its bytes are those of
// an unsigned 64-bit little-endian integer.
struct vlong_vr {
  ulong_vr low;
  ulong_vr high;
};
}
