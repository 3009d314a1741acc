// Field encoding routines; see vhfldenc.h.
#include "engine/definitions/vhfldenc.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/definitions/vhcvbi.h"
#include "engine/definitions/vhcvfl.h"

namespace {

// Without a translation record the bytes keep their order, so null is a valid argument for the
// routines below.
bool reverses(const void* translation) {
  const auto* record = static_cast<const ByteOrderRecord*>(translation);
  return record != nullptr && record->fieldOrder != record->producedOrder;
}

// Copies length bytes, reversed when asked; source and target may be the same.
void orderBytes(const void* source, void* target, int32_t length, bool reverse) {
  // The bytes go through a local copy because a reversal straight into the same buffer would
  // overwrite bytes not yet read. Reversed, 01 02 03 04 becomes 04 03 02 01.
  unsigned char bytes[8];
  // Must come before the copy, which would otherwise run past the 8-byte buffer.
  if (length > 8) vhinterr("VHFLDENC", 1);
  std::memcpy(bytes, source, static_cast<size_t>(length));
  auto* out = static_cast<unsigned char*>(target);
  for (int32_t i = 0; i < length; ++i) out[i] = bytes[reverse ? length - 1 - i : i];
}

}  // namespace

int vh_encode_byte_order(const void* source, int32_t sourceLength, void* target, int32_t,
                         const void* translation, ConversionStatus*) {
  // The target length is not looked at: the target must have room for sourceLength bytes.
  orderBytes(source, target, sourceLength, reverses(translation));
  return kConversionSuccess;
}

int vh_encode_key_to_signed(const void* source, int32_t sourceLength, void* target,
                            int32_t targetLength, const void* translation,
                            ConversionStatus* status) {
  int code = vh_key_to_signed_integer(source, sourceLength, target, targetLength, status);
  // The conversion leaves a native integer in the target, which is then put into the produced
  // order in place. It covers sourceLength bytes, so the integer is taken to be as long as its
  // key.
  orderBytes(target, target, sourceLength, reverses(translation));
  return code;
}

int vh_encode_key_to_unsigned(const void* source, int32_t sourceLength, void* target,
                              int32_t targetLength, const void* translation,
                              ConversionStatus* status) {
  // The same routine serves both directions of the unsigned key form; only the place of the
  // byte-order step differs between this function and vh_encode_unsigned_to_key.
  int code = vh_unsigned_integer_key(source, sourceLength, target, targetLength, status);
  orderBytes(target, target, sourceLength, reverses(translation));
  return code;
}

int vh_encode_signed_to_key(const void* source, int32_t sourceLength, void* target,
                            int32_t targetLength, const void* translation,
                            ConversionStatus* status) {
  // The key routine needs native byte order and the source is const, so the reordered value goes
  // into a local buffer. Its 8 bytes match the limit that orderBytes enforces.
  unsigned char native[8];
  orderBytes(source, native, sourceLength, reverses(translation));
  return vh_signed_integer_to_key(native, sourceLength, target, targetLength, status);
}

int vh_encode_unsigned_to_key(const void* source, int32_t sourceLength, void* target,
                              int32_t targetLength, const void* translation,
                              ConversionStatus* status) {
  // As in the signed form, the byte order is settled before the key is made; reversing the
  // finished key would spoil its order.
  unsigned char native[8];
  orderBytes(source, native, sourceLength, reverses(translation));
  return vh_unsigned_integer_key(native, sourceLength, target, targetLength, status);
}
