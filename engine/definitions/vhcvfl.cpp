// Floating-point conversions; see vhcvfl.h. Built so far: the key forms and the conversions
// between single and double; the text writers end the run with message 1402.
#include "engine/definitions/vhcvfl.h"

#include <cmath>
#include <cstring>

#include "engine/api/vherrframe.h"

// Converts between floating-point values and keys that sort correctly when compared byte by byte,
// and between single and double precision. Values are held lowest byte first and keys highest byte
// first, so both key directions reverse the bytes as well as adjusting the sign. vh_float_to_key
// and vh_key_to_float undo each other except for minus zero, which comes back as plus zero.
// Narrowing to single can overflow or underflow and reports it through the status; widening cannot
// fail.
int vh_float_to_key(const void* source, int32_t sourceLength, void* target, int32_t,
                    ConversionStatus*) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  const int32_t n = sourceLength;
  // The work buffer limits the value to 16 bytes. Since the whole source is copied first, the
  // target may be the same storage.
  unsigned char bytes[16];
  std::memcpy(bytes, in, static_cast<size_t>(n));
  // The sign is the top bit of the last byte, because the highest byte is stored last.
  if ((bytes[n - 1] & 0x80) != 0) {
    // Minus zero has only the sign bit set. It gets the key of plus zero, 80 00 00 00 for a float,
    // so that two equal values do not sort apart.
    bool minusZero = bytes[n - 1] == 0x80;
    for (int32_t i = 0; i < n - 1 && minusZero; ++i) minusZero = bytes[i] == 0;
    if (minusZero) {
      std::memset(bytes, 0, static_cast<size_t>(n));
      bytes[n - 1] = 0x80;
    } else {
      // A larger magnitude must sort lower among negatives, so all bits are inverted. -1.0f, BF 80
      // 00 00 from the top, becomes 40 7F FF FF, and -2.0f becomes 3F FF FF FF, which sorts before
      // it.
      for (int32_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(~bytes[i]);
    }
  } else {
    // Setting the sign bit lifts positives above the inverted negatives, whose top bit is now
    // clear: 1.0f, 3F 80 00 00, becomes BF 80 00 00.
    bytes[n - 1] |= 0x80;
  }
  for (int32_t i = 0; i < n; ++i) out[i] = bytes[n - 1 - i];
  return kConversionSuccess;
}

int vh_key_to_float(const void* source, int32_t sourceLength, void* target, int32_t,
                    ConversionStatus*) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  const int32_t n = sourceLength;
  unsigned char bytes[16];
  std::memcpy(bytes, in, static_cast<size_t>(n));
  // In a key a set top bit means zero or positive, the opposite of the stored sign. BF 80 00 00
  // therefore loses that bit and gives 1.0f, while 40 7F FF FF is inverted back to -1.0f.
  if ((bytes[0] & 0x80) != 0) {
    bytes[0] &= 0x7F;
  } else {
    for (int32_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(~bytes[i]);
  }
  for (int32_t i = 0; i < n; ++i) out[i] = bytes[n - 1 - i];
  return kConversionSuccess;
}

// Undoes vh_signed_integer_to_key: the first key byte holds the flipped sign bit and becomes the
// last byte of the integer. The key 7F FE turns into FE FF in storage, which is -2. There is no
// work copy here, so source and target must not overlap.
int vh_key_to_signed_integer(const void* source, int32_t sourceLength, void* target, int32_t,
                             ConversionStatus*) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  for (int32_t i = 0; i < sourceLength; ++i) {
    unsigned char b = in[i];
    if (i == 0) b ^= 0x80;
    out[sourceLength - 1 - i] = b;
  }
  return kConversionSuccess;
}

// Reads eight bytes and writes four whatever lengths are passed. The target is filled before the
// result code is reported, so a caller finds a usable value there after an overflow or underflow
// too.
int vh_double_to_float(const void* source, int32_t, void* target, int32_t,
                       ConversionStatus* status) {
  double value;
  std::memcpy(&value, source, 8);
  float single;
  int code = kConversionSuccess;
  double magnitude = std::fabs(value);
  // Infinity has to be caught before the magnitude test, which would otherwise cut it down to the
  // largest finite float and report an overflow. Infinity and NaN pass through as a success.
  if (std::isinf(value) || std::isnan(value)) {
    single = static_cast<float>(value);
  } else if (magnitude > 3.4028234663852886e38) {
    // A finite value beyond the float range is held at the limit on its own side: 1e39 gives
    // 3.4028235e38 and -1e39 the negative of it.
    single = value < 0 ? -3.4028235e38f : 3.4028235e38f;
    code = kConversionFloatOverflow;
  } else if (magnitude > 0 && magnitude < 1.1754943508222875e-38) {
    // A nonzero value smaller than the smallest normal float becomes plus zero even if it was
    // negative, so -1e-40 gives 0 with the underflow code. An exact zero skips this branch and
    // keeps its sign.
    single = 0.0f;
    code = kConversionUnderflow;
  } else {
    single = static_cast<float>(value);
  }
  std::memcpy(target, &single, 4);
  return vh_conversion_result(code, status);
}

// A finite float has an exact double equivalent, so there is nothing to report and the status is
// ignored. The byte copies let source and target lie at any alignment.
int vh_float_to_double(const void* source, int32_t, void* target, int32_t, ConversionStatus*) {
  float single;
  std::memcpy(&single, source, 4);
  double value = single;
  std::memcpy(target, &value, 8);
  return kConversionSuccess;
}

int vhcflen(const void*, int32_t, void*, int32_t, ConversionStatus*) { vh_raise_not_built(); }
int vhcflls(const void*, int32_t, void*, int32_t, ConversionStatus*) { vh_raise_not_built(); }
int vhcfsn(const void*, int32_t, void*, int32_t, ConversionStatus*) { vh_raise_not_built(); }
int vh_convert_float_via_en(int32_t, const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_float_numeric_text(const void*, int32_t, char*, int32_t*, char**, int32_t*,
                          ConversionStatus*) {
  vh_raise_not_built();
}

// From here to the end, a call to a routine is an internal error carrying that routine's name in
// capitals, so the report shows which conversion was chosen. The signature matches the working
// conversions above.
int vhcashf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCASHF", 1); }
int vhchfas(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCHFAS", 1); }
int vhcdfgf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCDFGF", 1); }
int vhcdfhf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCDFHF", 1); }
int vhcgfdf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCGFDF", 1); }
int vhcgfhf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCGFHF", 1); }
int vhcgfff(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCGFFF", 1); }
int vhchfdf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCHFDF", 1); }
int vhchfgf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCHFGF", 1); }
int vhchfff(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCHFFF", 1); }
int vhcffgf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCFFGF", 1); }
int vhcffhf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCFFHF", 1); }
int vhcdfsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCDFSF", 1); }
int vhcdftf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCDFTF", 1); }
int vhcgfsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCGFSF", 1); }
int vhcgftf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCGFTF", 1); }
int vhchfsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCHFSF", 1); }
int vhcffsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCFFSF", 1); }
int vhcfftf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCFFTF", 1); }
int vhcsbsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSBSF", 1); }
int vhcsbtf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSBTF", 1); }
int vhcubsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCUBSF", 1); }
int vhcubtf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCUBTF", 1); }
int vhcsfdf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSFDF", 1); }
int vhcsfgf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSFGF", 1); }
int vhcsfhf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSFHF", 1); }
int vhcsfff(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSFFF", 1); }
int vhctfdf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCTFDF", 1); }
int vhctfgf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCTFGF", 1); }
int vhctfhf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCTFHF", 1); }
int vhctfff(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCTFFF", 1); }
int vhctfsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCTFSF", 1); }
int vhcafen(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCAFEN", 1); }
int vhchftf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCHFTF", 1); }
int vhcsftf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSFTF", 1); }
int vhcswsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSWSF", 1); }
int vhcswtf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSWTF", 1); }
int vhcslsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSLSF", 1); }
int vhcsltf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSLTF", 1); }
int vhcuwsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCUWSF", 1); }
int vhcuwtf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCUWTF", 1); }
int vhculsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCULSF", 1); }
int vhcultf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCULTF", 1); }
