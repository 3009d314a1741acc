// Value conversion across byte orders; see vhgvconv.h.
#include "engine/conversions/vhgvconv.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhfdspec.h"
#include "engine/conversions/vhfldenc.h"

namespace {

constexpr int kReading = 1;
constexpr int kWriting = 0;

}  // namespace

// The value moves from source to nativeSource, then to nativeResult, then to target. A side
// without a descriptor is still copied through its native buffer, so the caller has to supply both
// buffers in every case.
int vhgvconv(const void* source, int32_t sourceLength, int32_t sourceType,
             const FieldEncodingDescriptor* sourceDescriptor, void* nativeSource, void* target,
             int32_t targetLength, int32_t targetType,
             const FieldEncodingDescriptor* targetDescriptor, void* nativeResult) {
  if (sourceDescriptor != nullptr) {
    if (sourceType != 8 && sourceType != 9) vhinterr("VHGVCONV", 2);
    void* record = vhfdspec(sourceType, sourceDescriptor, kReading);
    // Type and length are the same on both sides of this lookup, so the step changes only how the
    // value is encoded and leaves its size alone.
    FieldEncodingRoutine routine =
        vh_field_encoding_routine(sourceType, sourceLength, sourceType, sourceLength);
    if (routine == nullptr) vhinterr("VHGVCONV", 1);
    routine(source, sourceLength, nativeSource, sourceLength, record, nullptr);
  } else {
    std::memmove(nativeSource, source, static_cast<size_t>(sourceLength));
  }
  ConversionRoutine convert = vhcvfix(sourceType, sourceLength, targetType, targetLength);
  // Without a routine the target stays unwritten and the result is still 42. The return value
  // cannot tell the two cases apart; vh_value_converter makes the same lookup beforehand, and
  // convertOnce in vhicvdt.cpp gives up when it yields null.
  if (convert == nullptr) return 42;
  convert(nativeSource, sourceLength, nativeResult, targetLength, nullptr);
  if (targetDescriptor != nullptr) {
    if (targetType != 8 && targetType != 9) vhinterr("VHGVCONV", 4);
    void* record = vhfdspec(targetType, targetDescriptor, kWriting);
    FieldEncodingRoutine routine =
        vh_field_encoding_routine(targetType, targetLength, targetType, targetLength);
    if (routine == nullptr) vhinterr("VHGVCONV", 3);
    routine(nativeResult, targetLength, target, targetLength, record, nullptr);
  } else {
    std::memmove(target, nativeResult, static_cast<size_t>(targetLength));
  }
  return 42;
}

ValueConverter vh_value_converter(int32_t sourceType, const FieldEncodingDescriptor*,
                                  int32_t sourceLength, int32_t targetType,
                                  const FieldEncodingDescriptor*, int32_t targetLength) {
  // Only types and lengths decide here. The descriptors are ignored, so a non-null result does not
  // rule out the internal errors vhgvconv raises for a descriptor on an unsuitable type.
  return vhcvfix(sourceType, sourceLength, targetType, targetLength) != nullptr ? vhgvconv
                                                                                 : nullptr;
}
